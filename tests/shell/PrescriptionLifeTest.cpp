// One prescription's life over sequences of a billing program's calls (docs/prescription-life.md): the
// real client objects and the real store of this process, with the real resend on the frame's worker,
// and beside them the real program as a second program on the same folder, both with the fake service
// as their broker. After each sequence the service must hold exactly the billing program's last word
// answered 0 for every prescription; the model of those words is tests/support/programs/
// PrescriptionSequence, written apart from the program's code.
//
// The random sequences draw the faults they know two at a time, around one call (LifeSequence::Random),
// and are repeatable: a failure prints its seed, and TVX_LIFE_SEED=<seed> runs that one sequence alone
// (TVX_LIFE_SEQUENCES=<n> runs n of them, from that seed or the first). A sequence that ever failed is
// kept as a row of the table of known sequences.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "check/objects/QuvaDurClasses.h"
#include "core/store/DurDb.h"
#include "net/program/ShellServices.h"
#include "shell/background/UnsentResend.h"
#include "shell/frame/MainFrame.h"
#include "tests/shell/support/BackgroundFixture.h"
#include "tests/support/fakes/HeldPrescriptions.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/programs/PrescriptionSequence.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

using tvxtest::AnsweredLate;
using tvxtest::KilledDuringResend;
using tvxtest::LifeStep;
using tvxtest::Overtaking;
using tvxtest::OvertakingOf;
using tvxtest::Spoiled;
using Kind = LifeStep::Kind;

// The sequences test the order of what reaches the service, not the disk: their program folders lie in
// memory where there is such a folder, so that a few hundred sequences take well under a minute.
const bool kInMemory = [] {
  if (std::getenv("TMPDIR") == nullptr && ::access("/dev/shm", W_OK) == 0)
    ::setenv("TMPDIR", "/dev/shm", 1);
  return true;
}();

// The programs' wait for a held database inside a call: short, so that a sequence with a hold past it
// still takes a fraction of a second, and long enough that a hold released within it (after a quarter
// of it) is released within it also on a busy machine.
constexpr int kWaitMs = 150;

// The shell as the client objects see it: nothing is asked of it in these sequences but the resend
// timer, which the sequences replace by their resend steps.
class QuietShell : public net::ShellServices {
 public:
  int StartSyncUser(const std::string&) override { return 0; }
  void SetResendTimer(unsigned) override {}
  int StartRetransmit(const std::string&) override { return 0; }
  int TransmitAlimi() override { return 0; }
  bool OpenPortalPage(const std::string&) override { return false; }
  bool OpenHelpTopic(const std::string&) override { return false; }
  void ShowMessage(const std::string&) override {}
};

LifeStep Step(Kind kind, int prescription = 0, unsigned drugs = 1, int program = 0) {
  LifeStep step;
  step.kind = kind;
  step.prescription = prescription;
  step.drugs = drugs;
  step.program = program;
  return step;
}

LifeStep Held(LifeStep step, LifeStep::Hold hold, bool exclusive) {
  step.hold = hold;
  step.exclusive = exclusive;
  return step;
}

LifeStep Unreachable() {
  LifeStep step = Step(Kind::ServiceDown);
  step.refused = true;
  return step;
}

LifeStep RestartWithoutInstitution() {
  LifeStep step = Step(Kind::Restart);
  step.institution = false;
  return step;
}

// This process is the first program: its client objects, its store and its resend.
class PrescriptionLifeTest : public shelltest::BackgroundTest, public tvxtest::LifeProgram {
 protected:
  void SetUp() override {
    BackgroundTest::SetUp();
    // The marks of words on their way are shared with the second program, which times them by the
    // machine's clock.
    core::WordsOnTheirWay::UseClock(nullptr);
    // Short exchange bounds: a word a killed program's resend had on its way is waited for until its
    // bound.
    Ini("tarvenix.ini", "Server", "TimeOut", "1500");
    Ini("tarvenix.ini", "Server", "TimeOut_Connect", "500");
    m_other.UseBroker(m_service.Port(), "11111111");
    m_other.SetIni("tarvenix.ini", "Option", "Standard_Result_Window", "0");
    Reload();
    { tvxtest::ReferenceDbFixture reference(m_home.file("m.db")); }
    core::CDurDb::SetCallWaitMs(kWaitMs);
    m_other.Environment().insert(QStringLiteral("TARVENIX_STORE_WAIT_MS"), QString::number(kWaitMs));
    ASSERT_TRUE(m_other.Start()) << m_other.Failure();
    ASSERT_TRUE(m_otherProgram.Connect());
    check::RegisterQuvaDurClasses(m_classes);
    net::SetShellServices(&m_shell);
  }
  void TearDown() override {
    net::SetShellServices(nullptr);
    core::CDurDb::SetCallWaitMs(core::CDurDb::kCallWaitMs);
    EXPECT_EQ(m_other.Terminate(), 0);
    m_resend.reset();
    BackgroundTest::TearDown();
  }

  plat::LParam Route(unsigned id, plat::WParam w, plat::LParam l) override {
    // As the frame: an answer that begins starts the request's bound over, the keep-alive's end stops it.
    if (id == plat::WM_DUR_REPLY && m_durThread.IsSet() && m_resend)
      m_resend->OnDurReply();
    if (id == plat::WM_DUR_PINGDONE && m_durThread.IsSet())
      m_timers.KillTimer(shell::TIMER_TIMEOUT_RETR);
    const plat::LParam result = BackgroundTest::Route(id, w, l);
    if (id == plat::WM_DUR_COMPLETE)
      ++m_completions;
    return result;
  }
  void OnTimer(unsigned id) override {
    if (m_resend)
      m_resend->OnTimer(id);
  }

  automation::HRESULT Create(std::u16string_view progId, automation::ObjectRef& object) override {
    return m_classes.Create(progId, object);
  }
  void Restart(bool institution) override {
    net::g_bUnsentMode = false;
    Ini("Sched.ini", "SyncDB", "AdminCode", institution ? "11111111" : "");
    Reload();
    core::g_strAdminCodeA.Set(institution ? "11111111" : "");
    m_resend = std::make_unique<shell::UnsentResend>(m_timers, m_durThread);
  }
  void Resend(bool) override {
    const int before = m_completions;
    if (m_resend->StartRetransmit("트레이") != 0)
      return;
    // The run ends by itself once it has sent what it listed; a run with nothing to send, or whose
    // keep-alive was not answered, ends by its bound, which the virtual clock reaches at once.
    RunUntil([&] {
      return !m_durThread.IsSet() || (m_completions > before && m_resend->SendItems().GetCount() == 0);
    });
    if (m_durThread.IsSet())
      m_timers.Advance(kTimeOut);
    EXPECT_TRUE(RunUntil([&] { return !m_durThread.IsSet(); }));
  }

  bool BeginResend() override {
    m_resendBegan = m_completions;
    return m_resend->StartRetransmit("트레이") == 0;
  }
  void Kill() override {
    // As the program's end takes it: the worker lets go of the word on its way, and nothing of the run
    // stays in memory.
    m_resend.reset();
    Restart(true);
  }
  bool ResendRuns() override {
    RunUntil([] { return false; }, 5);
    // A run that has sent what it listed ends by its bound, which the virtual clock reaches at once.
    if (m_durThread.IsSet() && m_completions > m_resendBegan && m_resend->SendItems().GetCount() == 0) {
      m_timers.Advance(kTimeOut);
      RunUntil([&] { return !m_durThread.IsSet(); });
    }
    return m_durThread.IsSet();
  }

  // Runs `steps`; the differences found (empty when none).
  std::string Run(const std::vector<LifeStep>& steps) {
    tvxtest::LifeSequence sequence({this, &m_otherProgram}, m_held, m_home.file("tarvenix.db"), kWaitMs);
    sequence.RefuseThrough(m_service);
    sequence.EndKilledWordsWhenTaken();
    return sequence.Run(steps);
  }

  tvxtest::RunningTarvenix m_other{m_home};
  tvxtest::RunningLifeProgram m_otherProgram{m_other, m_home.path(), false};
  tvxtest::HeldPrescriptions m_held{m_service.Script()};
  automation::ClassRegistry m_classes;
  QuietShell m_shell;
  std::unique_ptr<shell::UnsentResend> m_resend;
  int m_completions = 0;
  int m_resendBegan = 0;
};

// Sequences that once left the service holding what the billing program had withdrawn or replaced.
TEST_F(PrescriptionLifeTest, KnownSequencesEndWithTheLastWordAnswered) {
  const struct {
    const char* name;
    std::vector<LifeStep> steps;
  } cases[] = {
      {"a cancellation in unsent mode of a prescription the service holds",
       {Step(Kind::Check, 0, 1), Step(Kind::ServiceDown), Step(Kind::Check, 0, 3), Step(Kind::Cancel),
        Step(Kind::ServiceUp), Step(Kind::Resend)}},
      {"a check again that fails while the store is held past the wait",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::Restart),
        Held(Step(Kind::Check, 0, 3), LifeStep::Hold::Long, true), Step(Kind::ServiceUp),
        Step(Kind::Resend)}},
      {"a renumbering of a prescription kept for later",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::ServiceUp), Step(Kind::Renumber),
        Step(Kind::Resend)}},
      // Random seed 6: the second program, not in unsent mode, cancels a prescription the first kept
      // while the service is down; the cancellation fails.
      {"a failed cancellation of a prescription another program kept",
       {Step(Kind::Check, 0, 5), Step(Kind::ServiceUp), Step(Kind::Cancel, 1, 1, 1), Step(Kind::ServiceUp),
        Step(Kind::Check, 0, 3), Step(Kind::ServiceDown), Step(Kind::Check, 1, 2), Step(Kind::Resend),
        Step(Kind::Cancel, 1, 1, 1), Held(Step(Kind::Resend), LifeStep::Hold::Short, true),
        Step(Kind::Cancel, 2), Step(Kind::Renumber, 0), Held(Step(Kind::Resend), LifeStep::Hold::Short, true),
        Held(Step(Kind::Resend), LifeStep::Hold::Short, true)}},
      // Random seed 1001: the service takes a check of a folder that has kept nothing yet (it has no
      // resident number key) while another process holds the store whole past the wait.
      {"a check the service took before anything was kept, the store held whole",
       {Held(Step(Kind::Check, 0, 1), LifeStep::Hold::Long, true)}},
      // A word the resend has handed over is still owed until the service has answered it.
      {"a check again while the resend's word of it is on its way",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::ServiceUp),
        Overtaking(Step(Kind::Check, 0, 3), 400)}},
      {"a cancellation while the resend's word of it is on its way",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::ServiceUp),
        Overtaking(Step(Kind::Cancel, 0), 1000)}},
      {"a renumbering while the resend's word of it is on its way",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::ServiceUp),
        Overtaking(Step(Kind::Renumber, 0), 400)}},
      {"a check again while the resend's cancellation of it is on its way",
       {Step(Kind::Check, 0, 1), Step(Kind::ServiceDown), Step(Kind::Check, 0, 3), Step(Kind::Cancel, 0),
        Step(Kind::ServiceUp), Overtaking(Step(Kind::Check, 0, 5), 400)}},
      // Notes written once the notes file reads again reach what was kept while it could not be read.
      {"a cancellation noted after the notes were held by another process",
       {Spoiled(Kind::NotesUnreadable, LifeStep::Spoil::Busy), Step(Kind::ServiceDown),
        Step(Kind::Check, 0, 3), Step(Kind::NotesBack), Step(Kind::Restart), Step(Kind::ServiceUp),
        Held(Step(Kind::Cancel, 0), LifeStep::Hold::Long, true), Step(Kind::Resend)}},
      {"a cancellation noted after a damaged notes file was put back",
       {Spoiled(Kind::NotesUnreadable, LifeStep::Spoil::Damaged), Step(Kind::ServiceDown),
        Step(Kind::Check, 0, 3), Step(Kind::NotesBack), Step(Kind::Restart), Step(Kind::ServiceUp),
        Held(Step(Kind::Cancel, 0), LifeStep::Hold::Long, true), Step(Kind::Resend)}},
      {"a check again and a renumbering noted after a folder in the notes' place was replaced",
       {Spoiled(Kind::NotesUnreadable, LifeStep::Spoil::Folder), Step(Kind::ServiceDown),
        Step(Kind::Check, 0, 1), Step(Kind::NotesBack), Step(Kind::Restart), Step(Kind::ServiceUp),
        Held(Step(Kind::Check, 0, 2), LifeStep::Hold::Long, true),
        Held(Step(Kind::Renumber, 0), LifeStep::Hold::Long, true), Step(Kind::Resend)}},
      {"notes that cannot be read again after a cancellation was noted in them",
       {Spoiled(Kind::NotesUnreadable, LifeStep::Spoil::Busy), Step(Kind::ServiceDown),
        Step(Kind::Check, 0, 3), Step(Kind::NotesBack), Step(Kind::Restart), Step(Kind::ServiceUp),
        Held(Step(Kind::Cancel, 0), LifeStep::Hold::Long, true),
        Spoiled(Kind::NotesUnreadable, LifeStep::Spoil::Busy), Step(Kind::Resend), Step(Kind::NotesBack)}},
      // While the notes cannot be read, what they may withdraw or move for a patient cannot be known: a
      // renumbering of a prescription whose kept word a noted check withdrew answers failure with
      // nothing sent, and the word is withdrawn once they read again.
      {"a renumbering while the notes are held by another process, of a prescription a noted check reached",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        Held(Step(Kind::Check, 0, 2), LifeStep::Hold::Long, true),
        Spoiled(Kind::NotesUnreadable, LifeStep::Spoil::Busy), Step(Kind::Renumber, 0), Step(Kind::NotesBack),
        Step(Kind::Resend)}},
      {"a renumbering while the notes are damaged, of a prescription a noted check reached",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        Held(Step(Kind::Check, 0, 2), LifeStep::Hold::Long, true),
        Spoiled(Kind::NotesUnreadable, LifeStep::Spoil::Damaged), Step(Kind::Renumber, 0),
        Step(Kind::NotesBack), Step(Kind::Resend)}},
      {"a renumbering while a folder is in the notes' place, of a prescription a noted check reached",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        Held(Step(Kind::Check, 0, 2), LifeStep::Hold::Long, true),
        Spoiled(Kind::NotesUnreadable, LifeStep::Spoil::Folder), Step(Kind::Renumber, 0),
        Step(Kind::NotesBack), Step(Kind::Resend)}},
      // A cancellation noted in unsent mode, then, with the notes held, a version kept in its place and a
      // check the service took: the noted cancellation is older than both and keeps nothing.
      {"a check again reached after a noted cancellation's word was replaced while the notes were held",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1),
        Held(Step(Kind::Cancel, 0), LifeStep::Hold::Long, false),
        Spoiled(Kind::NotesUnreadable, LifeStep::Spoil::Busy), Step(Kind::Check, 0, 3), Step(Kind::Restart),
        Step(Kind::ServiceUp), Step(Kind::Check, 0, 5), Step(Kind::NotesBack), Step(Kind::Check, 1, 1),
        Step(Kind::Resend)}},
      // A resident number key that cannot be used: with nothing kept the calls go on; with words kept a
      // call answers failure with nothing sent.
      {"a check with the key cut and nothing kept",
       {Spoiled(Kind::KeyUnusable, LifeStep::Spoil::Cut), Step(Kind::Check, 0, 1)}},
      {"a check and a cancellation with the key a folder and nothing kept",
       {Spoiled(Kind::KeyUnusable, LifeStep::Spoil::Folder), Step(Kind::Check, 0, 1), Step(Kind::Cancel, 1)}},
      {"a check with the key a folder while a word of another is kept",
       {Step(Kind::ServiceDown), Step(Kind::Check, 1, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        Spoiled(Kind::KeyUnusable, LifeStep::Spoil::Folder), Step(Kind::Check, 0, 3), Step(Kind::KeyBack),
        Step(Kind::Resend)}},
      {"a cancellation with the key cut while a word of another is kept",
       {Step(Kind::Check, 0, 1), Step(Kind::ServiceDown), Step(Kind::Check, 1, 2), Step(Kind::Restart),
        Step(Kind::ServiceUp), Spoiled(Kind::KeyUnusable, LifeStep::Spoil::Cut), Step(Kind::Cancel, 0),
        Step(Kind::KeyBack), Step(Kind::Resend)}},
      {"a check with the key missing while a word of another is kept",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        Spoiled(Kind::KeyUnusable, LifeStep::Spoil::Missing), Step(Kind::Check, 1, 2), Step(Kind::KeyBack),
        Step(Kind::Resend)}},
      // A folder without an institution code that starts while the service cannot be reached.
      // Random seed 1429: the only kept word is held back by a renumbering noted while the store was
      // held, and the program starts again without an institution code.
      {"a kept word a note holds back names the institution",
       {Step(Kind::ServiceDown), Step(Kind::Check, 2, 2), Step(Kind::ServiceUp),
        Held(Step(Kind::Renumber, 2), LifeStep::Hold::Long, true), RestartWithoutInstitution(),
        Step(Kind::Resend)}},
      {"checks kept by a program that started without an institution code in an outage",
       {RestartWithoutInstitution(), Unreachable(), Step(Kind::Check, 0, 1), Step(Kind::Check, 1, 2),
        Step(Kind::ServiceUp), Step(Kind::Resend)}},
      // Without the key file, whether a word is kept is known only from the store: while another process
      // holds it, nothing about a prescription is sent.
      {"a check again with the key missing while the store is held past the wait",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        Spoiled(Kind::KeyUnusable, LifeStep::Spoil::Missing),
        Held(Step(Kind::Check, 0, 3), LifeStep::Hold::Long, true), Step(Kind::KeyBack), Step(Kind::Resend)}},
      {"a renumbering with the key missing while the store is held past the wait",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        Spoiled(Kind::KeyUnusable, LifeStep::Spoil::Missing),
        Held(Step(Kind::Renumber, 0), LifeStep::Hold::Long, true), Step(Kind::KeyBack), Step(Kind::Resend)}},
      // Two programs on one folder: a word one program's resend has on its way is known to the other,
      // and a call's message under way in one keeps the other's resend from its prescription.
      {"a check again while the other program's resend has the word of it on its way",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1, 1), Step(Kind::Restart, 0, 1, 1),
        Step(Kind::ServiceUp), OvertakingOf(Step(Kind::Check, 0, 3, 1), 0, 400)}},
      {"a cancellation while the other program's resend has the word of it on its way",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1, 1), Step(Kind::Restart, 0, 1, 1),
        Step(Kind::ServiceUp), OvertakingOf(Step(Kind::Cancel, 0, 1, 1), 0, 400)}},
      {"a check again answered late while the other program's resend begins",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1, 1), Step(Kind::Restart, 0, 1, 1),
        Step(Kind::ServiceUp), AnsweredLate(Step(Kind::Check, 0, 3), 1, 400)}},
      // A word a killed program's resend had on its way is known to its next start and to the other
      // program.
      {"a check again after the program was killed while its resend's word was on its way",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        KilledDuringResend(0, 400), Step(Kind::Check, 0, 3)}},
      {"a cancellation after the other program was killed while its resend's word was on its way",
       {Step(Kind::ServiceDown), Step(Kind::Check, 0, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        KilledDuringResend(1, 400), Step(Kind::Cancel, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string differences = Run(c.steps);
    EXPECT_TRUE(differences.empty()) << differences;
  }
}

TEST_F(PrescriptionLifeTest, RandomSequencesEndWithTheLastWordAnswered) {
  const char* seedText = std::getenv("TVX_LIFE_SEED");
  const char* countText = std::getenv("TVX_LIFE_SEQUENCES");
  const uint64_t first = seedText ? std::strtoull(seedText, nullptr, 10) : 1;
  // Seven times each pair of faults.
  const int count = countText ? std::atoi(countText) : seedText ? 1 : 147;
  for (int i = 0; i < count; ++i) {
    const uint64_t seed = first + static_cast<uint64_t>(i);
    const auto steps = tvxtest::LifeSequence::Random(seed, 2, 8 + static_cast<int>(seed % 9));
    const std::string differences = Run(steps);
    if (!differences.empty()) {
      ADD_FAILURE() << "seed " << seed << " (TVX_LIFE_SEED=" << seed << "):\n" << differences;
      return;
    }
  }
}

}  // namespace
