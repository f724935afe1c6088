#pragma once
// Sequences of a billing program's calls about a few prescriptions, run against one or more programs on
// one program folder with the fake service (fakes/HeldPrescriptions.h), and compared at their end with
// the billing program's last word answered 0 for each prescription. That word is kept here by a small
// model of its own, apart from the program's code: the program must make the service end with exactly
// it (docs/prescription-life.md).
//
// A step is a check of a prescription in a version (a set of drugs), a cancellation, a renumbering, a
// resend, the service going down or coming up, or a restart; a call step may run while another process
// holds the program's database for less or for more than the program's wait.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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
    KeyBack           // it can again (the key as it was, unless a new one was made meanwhile)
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
  // Check, Cancel, Renumber: > 0: the call comes while a resend by the same program has a word on its
  // way, which the service takes this many milliseconds late.
  int lagMs = 0;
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

// A step of `kind` (NotesUnreadable, KeyUnusable) that spoils the file as `spoil` says.
inline LifeStep Spoiled(LifeStep::Kind kind, LifeStep::Spoil spoil) {
  LifeStep step;
  step.kind = kind;
  step.spoil = spoil;
  return step;
}

// The words kept for the service in the program folder's "tarvenix.db" (checks and cancellations).
int KeptWordsIn(const std::string& storePath);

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

  // A sequence of `length` steps over `programs` programs, the same for the same seed. Only the first
  // program is restarted.
  static std::vector<LifeStep> Random(uint64_t seed, int programs, int length);

 private:
  int CheckVersion(LifeProgram& program, int prescription, unsigned drugs);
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
  std::vector<std::string> m_grants;       // each prescription's grant number now
  int m_nextGrant = 0;
};

}  // namespace tvxtest
