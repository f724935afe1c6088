#pragma once
// What is on its way to the service about a prescription (docs/prescription-life.md), as every program
// on the folder and every later start knows it:
// - a kept word the resend has handed to its worker, from then until the service has answered it (or
//   it turned out never sent); without an answer, until the bound of its exchange ([Server]
//   TimeOut_Connect + TimeOut from the moment it was handed) has passed, also when the program that
//   handed it was killed, crashed or ended meanwhile: the service may still take the word until then;
// - a call's message about a prescription, from the moment the call has waited for the kept words of
//   it until the call has taken its answer (while its program lives; after its end, until the bound).
// A call's message waits for the kept words of its prescription on their way (a newer word must not
// overtake an older one), and the resend hands a kept word only while nothing about its prescription
// is on its way (an older word must not overtake a call's).
//
// They are recorded in the folder's file "tarvenix-onway.lock" beside tarvenix.db, one line each, read
// and changed under its lock (shared to read, exclusive to change), which every holder keeps for the
// moment a look or a change takes. The record lies apart from the store, so a store another process
// holds never hides a word on its way, and it outlives the program that wrote it. A folder whose
// resend never handed a word and whose calls never had a key to name a prescription by has no such
// file, and a look then costs one failed open.
//
// A prescription is named there by a digest of its resident number, scrambled with the installation's
// resident number key (ResidentScramble.h), and its grant number. Without the key, any kept word on
// its way may be one of the prescription.
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/records/ResidentScramble.h"
#include "platform/time/Clock.h"

namespace core {

class WordsOnTheirWay {
 public:
  // A prescription as the billing program names it: resident number (clear), grant number.
  using Prescription = std::pair<std::string, std::string>;

  // The file beside the store at `storePath` (UTF-8).
  static std::string RecordPath(const std::string& storePath);

  // One kept word handed to the resend's worker.
  class Word {
   public:
    explicit Word(std::string key) : m_key(std::move(key)) {}
    // The service has answered the word, whatever it answered, or the word was never sent: it is no
    // longer on its way. The worker calls this the moment it knows, on its own thread; a call of this
    // program that waits for the word goes on at once.
    void Answered();
    const std::string& Key() const { return m_key; }

   private:
    std::string m_key;
    std::atomic<bool> m_answered{false};
  };

  // The resend hands the word kept under `key` for `prescription`; its exchange is bounded by
  // `boundMs`. Nothing (logged) when something about the prescription is on its way, in this program,
  // another program on the folder or a run that ended, or when the record cannot be written: the word
  // must not go now. A word without an answer stays marked until its bound has passed, also when the
  // resend gives it up.
  static std::shared_ptr<Word> Hand(const std::string& key, const Prescription& prescription,
                                    const CResidentScramble& scramble, int boundMs);

  // A call's message about prescriptions, marked while this lives (or until its program ends).
  class Telling {
   public:
    Telling() = default;
    ~Telling();
    Telling(const Telling&) = delete;
    Telling& operator=(const Telling&) = delete;
    // The call has taken its answer: nothing of it is on its way any more.
    void Done();

   private:
    friend class WordsOnTheirWay;
    std::string m_id;  // its line in the record; empty when nothing is marked
  };

  // Before a call tells the service about `prescriptions` (a renumbering names both numbers): waits at
  // most `waitMs` until no kept word of any of them is on its way, then marks the call's message in
  // `telling`, bounded by `boundMs` after the call's program has ended. Named with `scramble`; without a
  // key (nullptr) every kept word on its way is waited for, and nothing is marked, since no kept word
  // could be named. 0; 12006 when a kept word of them is still on its way after the wait; 11003 when
  // the record cannot be read or written (logged).
  static int BeforeTelling(const std::vector<Prescription>& prescriptions, const CResidentScramble* scramble,
                           int waitMs, int boundMs, Telling& telling);

  // The clock the marks are timed by: a monotonic millisecond count that every process of the machine
  // shares. Tests pass their own; nullptr gives the system's back.
  static void UseClock(plat::Clock* clock);
};

}  // namespace core
