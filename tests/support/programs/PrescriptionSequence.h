#pragma once
// Sequences of a billing program's calls about a few prescriptions, run against one or more programs on
// one program folder with the fake service (fakes/HeldPrescriptions.h), and compared at their end with
// the billing program's last word answered 0 for each prescription. That word is kept here by a small
// model of its own, apart from the program's code: the program must make the service end with exactly
// it (docs/prescription-life.md).
//
// A step is a check of a prescription in a version (a set of drugs), a cancellation, a renumbering, a
// resend, the service going down or coming up, a restart, a kill during a resend, or a file beside the
// store spoiled or given back; a call step may run while another process holds the program's database
// for less or for more than the program's wait, while a resend (of its program or another) has a word
// on its way that the service takes late, or while the service holds back the call's answer and
// another program's resend begins.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "automation/AutomationObject.h"
#include "automation/client/ClientSession.h"
#include "tests/support/fakes/HeldPrescriptions.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace tvxtest {

// A program that serves the billing program's calls in a sequence. Its calls run on the caller's thread.
class LifeProgram {
 public:
  virtual ~LifeProgram() = default;
  // Makes an object of the program's QuvaDur classes.
  virtual automation::HRESULT Create(std::u16string_view progId, automation::ObjectRef& object) = 0;
  // The program starts afresh: nothing it held in memory (unsent mode) stays. Without `institution`, its
  // folder has no institution code saved (Sched.ini [SyncDB] AdminCode empty) and none is set.
  virtual void Restart(bool institution = true) = 0;
  // The kept words are sent, as the resend timer or the tray command would have them sent; returns once
  // the run has ended. `serviceUp` says whether the service answers now.
  virtual void Resend(bool serviceUp) = 0;
  // Starts a resend as the tray command does and returns at once; false when none started.
  virtual bool BeginResend() = 0;
  // Lets the program do its work for a moment; whether the resend it began still runs.
  virtual bool ResendRuns() = 0;
  // The program ends at once, as SIGKILL ends it (what its resend has on its way stays so), and starts
  // again.
  virtual void Kill() = 0;
  // Starts a resend as the tray command does, called from another thread while a call of the billing
  // program is under way in another program; false when none started (or this program cannot: its
  // calls and its resend share the caller's thread).
  virtual bool BeginResendAside() { return false; }
};

// The real program on a private bus as a LifeProgram. A restart ends unsent mode by the client's
// CancelUnrptResultsMode, or, with `realRestart`, ends the program and starts it again.
class RunningLifeProgram : public LifeProgram {
 public:
  // `folder` is the program's folder.
  RunningLifeProgram(RunningTarvenix& program, std::string folder, bool realRestart);
  // Connects a session with a client object to the started program.
  bool Connect();

  automation::HRESULT Create(std::u16string_view progId, automation::ObjectRef& object) override;
  void Restart(bool institution = true) override;
  void Resend(bool serviceUp) override;
  bool BeginResend() override;
  bool ResendRuns() override;
  void Kill() override;
  bool BeginResendAside() override;

 private:
  // Whether the folder's resend lock is free (no run of any program goes on).
  bool ResendLockFree() const;

  RunningTarvenix& m_program;
  std::string m_folder;
  bool m_realRestart;
  std::shared_ptr<quvadur::ClientSession> m_session;
  automation::ObjectRef m_client;
};

struct LifeStep {
  enum class Kind {
    Check,
    Cancel,
    Renumber,
    Resend,
    ServiceDown,
    ServiceUp,
    Restart,
    NotesUnreadable,  // the notes file beside the store cannot be read (`spoil`: Busy, Damaged, Folder)
    NotesBack,        // it reads again (the file as it was, or none)
    KeyUnusable,      // the resident number key file cannot be used (`spoil`: Cut, Folder, Missing)
    KeyBack,          // it can again (the key as it was, unless a new one was made meanwhile)
    Kill              // the program's resend hands the word of `prescription`, which the service takes
                      // `lagMs` late, and the program is killed as soon as the word has arrived, and
                      // starts again
  };
  enum class Spoil {
    Busy,     // another process holds it
    Damaged,  // other bytes in its place
    Folder,   // a folder in its place
    Cut,      // cut to 5 bytes
    Missing   // moved away
  };
  enum class Hold {
    None,
    Short,  // released well within the programs' wait
    Long    // held for the whole call
  };
  Kind kind = Kind::Check;
  int program = 0;       // the program that serves it
  int prescription = 0;  // which prescription (it keeps its patient; a renumbering gives it a new number)
  unsigned drugs = 1;    // Check: the version, one bit per drug of three
  Hold hold = Hold::None;
  bool exclusive = true;  // held whole, else held for writing only
  // Check, Cancel, Renumber: > 0: the call comes while a resend (by `resendBy`) has a word on its way,
  // which the service takes this many milliseconds late. Kill: the lag of the word on its way.
  int lagMs = 0;
  // Check, Cancel, Renumber: > 0: the service takes the call's message at once and answers it this many
  // milliseconds late; meanwhile program `resendBy` begins a resend.
  int answerLagMs = 0;
  int resendBy = -1;          // the program whose resend runs meanwhile; -1: the call's own
  bool refused = false;       // ServiceDown: connects are refused (else the service answers '3')
  bool institution = true;    // Restart: false: no institution code saved or set
  Spoil spoil = Spoil::Busy;  // NotesUnreadable, KeyUnusable

  std::string Describe() const;
};

// `step` comes while the program's resend has a word on its way that the service takes `lagMs` late.
inline LifeStep Overtaking(LifeStep step, int lagMs) {
  step.lagMs = lagMs;
  return step;
}

// `step` comes while program `resendBy`'s resend has a word on its way that the service takes `lagMs`
// late.
inline LifeStep OvertakingOf(LifeStep step, int resendBy, int lagMs) {
  step.lagMs = lagMs;
  step.resendBy = resendBy;
  return step;
}

// The service takes `step`'s message at once and answers it `lagMs` late; meanwhile program
// `resendBy` begins a resend.
inline LifeStep AnsweredLate(LifeStep step, int resendBy, int lagMs) {
  step.answerLagMs = lagMs;
  step.resendBy = resendBy;
  return step;
}

// Program `program`'s resend hands a word the service takes `lagMs` late; the program is killed as soon
// as it has arrived, and starts again.
inline LifeStep KilledDuringResend(int program, int lagMs) {
  LifeStep step;
  step.kind = LifeStep::Kind::Kill;
  step.program = program;
  step.lagMs = lagMs;
  return step;
}

// A step of `kind` (NotesUnreadable, KeyUnusable) that spoils the file as `spoil` says.
inline LifeStep Spoiled(LifeStep::Kind kind, LifeStep::Spoil spoil) {
  LifeStep step;
  step.kind = kind;
  step.spoil = spoil;
  return step;
}

// The words kept for the service in the program folder's "tarvenix.db" (checks and cancellations),
// those of one grant number when it is given.
int KeptWordsIn(const std::string& storePath, const std::string& grantNo = {});

class StoreHold;

class LifeSequence {
 public:
  // `programs` serve the steps; `storePath` is their "tarvenix.db"; `waitMs` their wait for it inside
  // a call.
  LifeSequence(std::vector<LifeProgram*> programs, HeldPrescriptions& service, std::string storePath,
               int waitMs);
  ~LifeSequence();
  LifeSequence(const LifeSequence&) = delete;
  LifeSequence& operator=(const LifeSequence&) = delete;

  // Runs `steps` from an empty store and a service that holds nothing and is up, then has every kept
  // word sent with the service up. Empty when the service ends with the last word answered 0 of every
  // prescription; otherwise the differences, after the steps with their answers.
  std::string Run(const std::vector<LifeStep>& steps);
  // Done to the store after the programs' restart at the start of every sequence, before its steps.
  void PrepareStoreWith(std::function<void(const std::string& storePath)> prepare) {
    m_prepare = std::move(prepare);
  }
  // The service whose port refuses connects for a ServiceDown step with `refused`.
  void RefuseThrough(FakeService& service) { m_listener = &service; }
  // The words a killed program had on its way end at their bound ([Server] TimeOut_Connect + TimeOut,
  // which the settings keep at 8 s or more): each kill costs that long. With this they end instead the
  // moment the service has taken the word, as if their bound had passed just then.
  void EndKilledWordsWhenTaken() { m_endKilledWordsWhenTaken = true; }

  // A sequence of about `length` steps over `programs` programs, the same for the same seed, that draws
  // the faults it knows two at a time (the pair by the seed, so that consecutive seeds go through every
  // pair), both at work around one call: the notes file unreadable, the key file unusable, the store
  // held, a resend's word that the service takes late, the service down, a restart or a kill during a
  // resend, a second program's resend while the call is under way. Only the first program is
  // restarted; either may be killed.
  static std::vector<LifeStep> Random(uint64_t seed, int programs, int length);

 private:
  int CheckVersion(LifeProgram& program, int prescription, unsigned drugs);
  // The prescription as the service names it now (its patient, its grant number).
  HeldPrescriptions::Prescription PrescriptionNamed(int prescription) const;
  // The call of a Check, Cancel or Renumber step; its answer.
  int Call(const LifeStep& step, LifeProgram& program,
           std::map<HeldPrescriptions::Prescription, HeldPrescriptions::Held>& words);
  // The notes file and the key file spoiled, and put back (NotesBack, KeyBack, and before every
  // sequence).
  void SpoilNotes(LifeStep::Spoil spoil);
  void NotesBack();
  void SpoilKey(LifeStep::Spoil spoil);
  void KeyBack();
  void SetServiceDown(bool down, bool refused);
  // A client object of the program, kept for the sequence.
  automation::ObjectRef Client(LifeProgram& program);
  // Ends the words the killed program had on its way once the service has taken the word (by
  // `m_ending`, on a thread of its own); WaitForKilledWords waits for that.
  void EndKilledWordsOnceTaken();
  void WaitForKilledWords();

  // The objects the billing program keeps of each program's prescription (-1: the client of cancellations
  // and renumberings), and the grant number the prescription object holds.
  struct Objects {
    automation::ObjectRef client, prescription, results;
    std::string grant;
  };
  std::map<std::pair<LifeProgram*, int>, Objects> m_objects;

  std::vector<LifeProgram*> m_programs;
  HeldPrescriptions& m_service;
  std::string m_storePath;
  int m_waitMs;
  std::function<void(const std::string&)> m_prepare;
  FakeService* m_listener = nullptr;
  std::unique_ptr<StoreHold> m_notesHold;  // Busy: a transaction of another process on the notes
  bool m_endKilledWordsWhenTaken = false;
  std::thread m_ending;
  std::vector<std::string> m_grants;  // each prescription's grant number now
  int m_nextGrant = 0;
};

}  // namespace tvxtest
