// The result windows' update check as a state machine on virtual time: both window kinds, a recording
// view and worker, the sync outcome table and the institution code as the process holds them.
#include "results/updatecheck/UpdateCheckMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/DurCfg.h"
#include "net/updates/DbThread.h"
#include "results/worker/PopupMessages.h"
#include "results/worker/SyncSnapshot.h"
#include "tests/ui/support/RecordingMessageSink.h"

using results::ResultWindowFlavour;
using results::UpdateCheckMachine;
using M = results::UpdateCheckMachine;

namespace {

// The timer ids the machine arms. The tests ask m_timers whether each is pending and how much time
// it has left, so they can see when the time-out and the periodic tick are armed.
constexpr unsigned kTimeout = M::TIMER_TIMEOUT_UPDATE;
constexpr unsigned kTick = M::TIMER_UPDATE_TICK;

// The status-line texts the machine is expected to write to the view, compared by value. Any
// change to the machine's wording has to be made here too.
const std::u16string kChecking = u"버전 체크 작업중입니다..";
const std::u16string kNeverChecked = u"아직 Update check가 수행되지 않았습니다.  --> Update check";
const std::u16string kTimedOutText = u"Update Timeout. 네트워크에 문제가 있습니다.";
const std::u16string kNotStarted = u"Update 에 실패했습니다. 네트워크에 문제가 있습니다";
const std::u16string kWaiting = u"업데이트 서버결과 기다리는중..";

// The text expected after an install, with the offered version spliced in. For example,
// Updated(u"1.10") is what the case that installs 1.10 over 1.9 expects.
std::u16string Updated(const std::u16string& v) {
  return u"최신버전(" + v + u")으로 업데이트 했습니다. 재시작 하여 주십시오.";
}
// The text expected when the current version is already the latest, built from the current
// version. Current(u"") is expected verbatim when no current version is stored.
std::u16string Current(const std::u16string& v) {
  return u"현재 버전은 " + v + u", 최신 버전입니다.";
}

// Records every status write in order. This lets a test check the first text a press writes, the
// last one, and how many writes a tick made.
class FakeView : public results::UpdateCheckView {
 public:
  void SetStatusText(const std::u16string& text) override { status.push_back(text); }
  void EnableUpdateButton(bool enable) override { buttonEnabled = enable; }
  bool HasResults() const override { return hasResults; }
  void RunOpeningWork() override { ++openingWork; }

  // Returns an empty string when nothing was written, so size is checked separately to tell "wrote
  // an empty text" from "wrote nothing".
  std::u16string Last() const { return status.empty() ? u"" : status.back(); }

  std::vector<std::u16string> status;
  bool buttonEnabled = false;
  // True by default, so a press is refused for lack of results only in the case that clears it.
  bool hasResults = true;
  int openingWork = 0;
};

// Start keeps the callback the machine hands over and succeeds or fails as startWorks says. Stop
// counts only the stopping of a running worker, so repeated Shutdown calls do not raise stops.
class FakeWorker : public results::UpdateWorker {
 public:
  bool Start(plat::CompletionFn cb) override {
    ++starts;
    callback = cb;
    // A failed start leaves the worker not running, as in the "worker not started" case.
    running = startWorks;
    return startWorks;
  }
  void Stop() override {
    if (running)
      ++stops;
    running = false;
  }
  bool IsRunning() const override { return running; }
  // The code the machine reads after the not-started report. The tests set it to decide whether a
  // busy message box appears.
  int StartCode() const override { return startCode; }

  int starts = 0;
  int stops = 0;
  bool running = false;
  bool startWorks = true;
  int startCode = 0;
  plat::CompletionFn callback = nullptr;
};

// One program-component result as the sync writes it: a status code, the installed version and the
// offered version. A status of -1 is what a press leaves behind and what the never-synced cases
// use.
struct Outcome {
  int status;
  std::u16string current;
  std::u16string offered;
};

void SetProgramOutcome(const Outcome& o) {
  // Resetting first keeps components and statuses from an earlier case out of the next one.
  net::g_syncResult.Reset();
  net::g_syncResult.SetStatus(core::CDurCfg::kProgram, o.status);
  net::g_syncResult.SetComponent(core::CDurCfg::kProgram, u"TARVENIX", o.current);
  net::g_syncResult.SetComponentNewVersion(core::CDurCfg::kProgram, o.offered);
}

// Each test runs once per window flavour. The machine is wired to virtual timers, the recording
// view and the recording worker, and every timer that fires is routed back into OnTimer.
class UpdateCheckTest : public ::testing::TestWithParam<ResultWindowFlavour> {
 protected:
  void SetUp() override {
    // The sync result, the update request and the institution code are process-wide, so they are
    // set again before every test and the code is cleared in TearDown.
    net::g_syncResult.Reset();
    results::g_updateRequest.Start(u"TARVENIX", 1);
    core::g_strAdminCodeA.Set("12345678");
    // Every timer that fires must be claimed by the machine; an id it does not own fails the test
    // here.
    m_timers.SetHandler([this](unsigned id) { EXPECT_TRUE(m_machine.OnTimer(id)); });
  }
  void TearDown() override {
    // Stops any running worker and disarms both timers, so no tick or completion carries over into
    // the next test.
    m_machine.Shutdown();
    core::g_strAdminCodeA.Set("");
  }

  ResultWindowFlavour Flavour() const { return GetParam(); }
  // The first tick comes 100 ms after Open in the standard window and 50 ms after it in the older
  // one.
  unsigned FirstTick() const { return Flavour() == ResultWindowFlavour::kStandard ? 100 : 50; }

  // Opens the window and runs its first tick.
  void OpenAndSettle() {
    // Open only arms the first tick. The status line is written when that tick fires, which also
    // leaves the machine idle.
    m_machine.Open();
    m_timers.Advance(FirstTick());
    ASSERT_EQ(m_machine.State(), M::kIdle);
  }
  // A started check: pressed, worker running.
  void StartCheck() {
    OpenAndSettle();
    m_machine.OnUpdateCheck();
    ASSERT_EQ(m_machine.State(), M::kRequested);
    ASSERT_TRUE(m_worker.running);
  }
  // The sync thread's completion as the window receives it.
  void Complete(int code) {
    // Delivers the completion as the posted message carries it: the callback the worker received
    // goes in wParam and the result code in lParam. The machine uses wParam to tell whether the
    // completion belongs to its own flavour.
    ASSERT_TRUE(m_machine.OnMessage(plat::WM_DB_COMPLETE, plat::CompletionToWParam(m_worker.callback), code));
  }

  plat::FakeTimerSet m_timers;
  FakeView m_view;
  FakeWorker m_worker;
  tvxtest::RecordingMessageSink m_messages;
  tvxtest::ScopedMessageSink m_scopedMessages{m_messages};
  // Declared last, so it is built after the timers, view and worker it takes, and destroyed before
  // them.
  UpdateCheckMachine m_machine{GetParam(), m_timers, m_view, m_worker};
};

// Instantiates every TEST_P for both flavours; the name generator adds the suffixes Standard and
// Older.
INSTANTIATE_TEST_SUITE_P(BothWindows, UpdateCheckTest,
                         ::testing::Values(ResultWindowFlavour::kStandard, ResultWindowFlavour::kOlder),
                         [](const auto& instance) {
                           return instance.param == ResultWindowFlavour::kStandard ? "Standard" : "Older";
                         });

TEST_P(UpdateCheckTest, OpeningShowsTheLastSyncOfTheProgramAtTheFirstTick) {
  // The two flavours differ on this table in two ways: trimming of the current version, and
  // whether the opening work runs.
  const bool standard = Flavour() == ResultWindowFlavour::kStandard;
  // Each case pairs a stored outcome with what the first tick must show. Version order is numeric
  // per group: with status 1000, 1.10 offered over 1.9 reads as installed, while the reverse
  // ("offered is older") falls back to the current-version text.
  struct Case {
    const char* name;
    Outcome outcome;
    std::u16string text;  // empty: the status line is not written
    bool enabled;
  } cases[] = {
      {"installed 2.0 over 1.9", {1000, u"1.9", u"2.0"}, Updated(u"2.0"), false},
      {"installed 1.10 over 1.9", {1000, u"1.9", u"1.10"}, Updated(u"1.10"), false},
      {"installed six digits", {1000, u"030000", u"030100"}, Updated(u"030100"), false},
      {"failed", {1003, u"030000", u"030100"}, u"업데이트 작업이 실패했습니다.", true},
      {"newer offered, no outcome", {-1, u"030000", u"030100"}, u"", true},
      {"never synced", {-1, u"", u""}, kNeverChecked, true},
      {"same version", {1004, u"030100", u""}, Current(u"030100"), true},
      {"same version, no current", {1004, u"", u""}, Current(u""), true},
      {"offered is older", {1000, u"1.10", u"1.9"}, Current(u"1.10"), true},
      {"offered without current", {1000, u"", u"030100"}, kNeverChecked, true},
      {"trimmed", {1004, u" 030100 \t", u""}, Current(standard ? u"030100" : u" 030100"), true},
  };
  // One machine is reopened for each case. The Shutdown at the end of each iteration clears its
  // tick, so the next Open starts from nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetProgramOutcome(c.outcome);
    // A fresh view per case, so status counts and the button state start over.
    m_view = FakeView();
    m_machine.Open();
    EXPECT_EQ(m_machine.State(), M::kOpened);
    // One millisecond short of the first tick nothing is written; the next millisecond writes the
    // case's text.
    m_timers.Advance(FirstTick() - 1);
    EXPECT_TRUE(m_view.status.empty());
    m_timers.Advance(1);
    // For the "trimmed" case, the standard window strips the blanks on both sides of " 030100 \t",
    // while the older one keeps the leading blank.
    EXPECT_EQ(m_view.Last(), c.text);
    // A case with an empty expected text must produce no write at all, not a write of an empty
    // string.
    EXPECT_EQ(m_view.status.size(), c.text.empty() ? 0u : 1u);
    EXPECT_EQ(m_view.buttonEnabled, c.enabled);
    EXPECT_EQ(m_machine.State(), M::kIdle);
    // The opening tick fires once and is not re-armed.
    EXPECT_FALSE(m_timers.IsSet(kTick));
    // Only the standard window runs its opening work, and it runs it on the first tick.
    EXPECT_EQ(m_view.openingWork, standard ? 1 : 0);
    // In this table ShowLastUpdateResult returns 8 exactly where the button ends enabled, and 7
    // where an installed version keeps it disabled.
    EXPECT_EQ(m_machine.ShowLastUpdateResult(), c.enabled ? 8 : 7);
    m_machine.Shutdown();
  }
}

TEST_P(UpdateCheckTest, APressIsRefusedOrStartsTheWorker) {
  struct Case {
    const char* name;
    bool hasResults;
    const char* adminCode;
    bool startWorks;
    std::u16string text;
    int state;
    bool timeoutArmed;
    bool tickArmed;
  } cases[] = {
      {"no results", false, "12345678", true, u"기관번호정보가 없습니다(점검정보필요).", M::kIdle, false,
       false},
      {"test institution", true, "11111111", true, u"요양기관 기호번호가 올바르지 않습니다!!", M::kIdle,
       false, false},
      {"worker not started", true, "12345678", false, u"스레드생성 오류입니다.", M::kDone, false, true},
      {"started", true, "12345678", true, kChecking, M::kRequested, true, true},
  };
  // The view and the worker are replaced per case, so start counts and the stored callback do not
  // carry over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_view = FakeView();
    m_worker = FakeWorker();
    m_worker.startWorks = c.startWorks;
    m_view.hasResults = c.hasResults;
    core::g_strAdminCodeA.Set(c.adminCode);
    // A same-version outcome is stored before opening, so the test can see that the press erases
    // it.
    SetProgramOutcome({1004, u"030000", u""});
    OpenAndSettle();
    // Clearing the status lets front() be the first text the press itself writes.
    m_view.status.clear();

    m_machine.OnUpdateCheck();
    // Every press, refused or not, first writes the checking text; a refusal or a failed start
    // then overwrites it.
    EXPECT_EQ(m_view.status.front(), kChecking);
    EXPECT_EQ(m_view.Last(), c.text);
    EXPECT_EQ(m_machine.State(), c.state);
    EXPECT_FALSE(m_view.buttonEnabled);
    EXPECT_EQ(m_timers.IsSet(kTimeout), c.timeoutArmed);
    EXPECT_EQ(m_timers.IsSet(kTick), c.tickArmed);
    // The worker is started only when results exist and the institution code is not the refused
    // one; both refusals return before Start.
    EXPECT_EQ(m_worker.starts, c.hasResults && std::string(c.adminCode) != "11111111" ? 1 : 0);
    // The press forgets the last outcome before anything else.
    EXPECT_EQ(net::g_syncResult.Get(core::CDurCfg::kProgram).status, -1);
    if (c.timeoutArmed) {
      // Right after a successful press, the time-out has its full 100000 ms and the tick its full
      // 1000 ms.
      EXPECT_EQ(m_timers.Remaining(kTimeout), 100000);
      EXPECT_EQ(m_timers.Remaining(kTick), 1000);
      // The worker receives the flavour's static callback, which is how a completion later finds
      // the open window of its kind.
      EXPECT_EQ(m_worker.callback, M::UpdateFinishedCallback(Flavour()));
    }
    // A refused check leaves 1097 disabled for good; a worker that did not start frees it two ticks on.
    m_timers.Advance(1000);
    EXPECT_FALSE(m_view.buttonEnabled);
    m_timers.Advance(1000);
    EXPECT_EQ(m_view.buttonEnabled, !c.startWorks);
    m_machine.Shutdown();
  }
}

TEST_P(UpdateCheckTest, TheSameVersionEndsWithTheCurrentVersionAndAFreeButton) {
  SetProgramOutcome({1004, u"030000", u""});
  StartCheck();
  // At 99 s into the 100 s window, a progress message re-arms the time-out to a full 100000 ms, so
  // silence is measured from the last sign of life.
  m_timers.Advance(99000);
  EXPECT_TRUE(m_machine.OnMessage(plat::WM_DB_PROGRESS, 0, 0));  // the version answer
  EXPECT_EQ(m_timers.Remaining(kTimeout), 100000);
  // The sync thread writes the outcome, then completes.
  SetProgramOutcome({1004, u"030000", u""});
  EXPECT_EQ(results::g_updateRequest.Get().finished, 0);
  Complete(0);
  EXPECT_EQ(m_machine.State(), M::kFinished);
  // The shared request's finished count moves from 0 to 1 only when the completion is handled.
  EXPECT_EQ(results::g_updateRequest.Get().finished, 1);
  EXPECT_FALSE(m_timers.IsSet(kTimeout));
  // Completion stops the worker exactly once and disarms the time-out while the tick goes on.
  EXPECT_EQ(m_worker.stops, 1);
  EXPECT_FALSE(m_worker.running);

  // Three ticks follow the completion: the first writes the current-version text and moves to
  // done, the second goes idle, and the third frees the button and stops the tick.
  m_timers.Advance(1000);
  EXPECT_EQ(m_view.Last(), Current(u"030000"));
  EXPECT_EQ(m_machine.State(), M::kDone);
  m_timers.Advance(1000);
  EXPECT_EQ(m_machine.State(), M::kIdle);
  EXPECT_FALSE(m_view.buttonEnabled);
  m_timers.Advance(1000);
  EXPECT_TRUE(m_view.buttonEnabled);
  EXPECT_FALSE(m_timers.IsSet(kTick));
}

TEST_P(UpdateCheckTest, AnInstalledVersionAsksForARestartAndKeepsTheButtonDisabled) {
  StartCheck();
  // An alive message during a requested check moves it to downloading; the next tick writes the
  // download text.
  EXPECT_TRUE(m_machine.OnMessage(plat::WM_DB_ALIVE, 0, 0));  // the download begins
  EXPECT_EQ(m_machine.State(), M::kDownloading);
  m_timers.Advance(1000);
  EXPECT_EQ(m_view.Last(), u"프로그램 파일 다운로드 중입니다");
  SetProgramOutcome({1000, u"1.9", u"1.10"});
  // The outcome offers 1.10 over 1.9 with status 1000, which reads as installed.
  Complete(0);
  m_timers.Advance(1000);
  EXPECT_EQ(m_view.Last(), Updated(u"1.10"));
  EXPECT_EQ(m_machine.State(), M::kInstalled);
  // After installed the machine goes idle and stops ticking. The button then stays disabled for
  // good, as the 10 s advance shows.
  m_timers.Advance(1000);
  EXPECT_EQ(m_machine.State(), M::kIdle);
  EXPECT_FALSE(m_timers.IsSet(kTick));
  m_timers.Advance(10000);
  EXPECT_FALSE(m_view.buttonEnabled);
}

TEST_P(UpdateCheckTest, ACompletionWithoutAVersionWaitsTickByTick) {
  StartCheck();
  // The press left the program status at -1. Until a status appears, each tick only writes the
  // waiting text and the machine stays finished.
  Complete(16003);
  for (int i = 0; i < 3; ++i) {
    m_timers.Advance(1000);
    EXPECT_EQ(m_view.Last(), kWaiting);
    EXPECT_EQ(m_machine.State(), M::kFinished);
  }
  // Once a status appears, the next tick writes the failure text for 1003 and the check is done.
  SetProgramOutcome({1003, u"030000", u"030100"});
  m_timers.Advance(1000);
  EXPECT_EQ(m_view.Last(), u"Update - 실패/업데이트 실패.");
  EXPECT_EQ(m_machine.State(), M::kDone);
}

TEST_P(UpdateCheckTest, SilenceForTheTimeOutEndsTheCheckAndFreesTheButtonTwoTicksLater) {
  StartCheck();
  // The alive message arrives at 50.5 s, half-way between ticks, and the time-out re-arms from
  // there to 150.5 s.
  m_timers.Advance(50500);  // between two ticks
  m_machine.OnMessage(plat::WM_DB_ALIVE, 0, 0);
  // 99999 ms after the alive message the worker still runs; the deadline counts from the last
  // message, not from the press.
  m_timers.Advance(99999);
  EXPECT_TRUE(m_worker.running);
  m_timers.Advance(1);
  EXPECT_EQ(m_view.Last(), kTimedOutText);
  EXPECT_EQ(m_machine.State(), M::kTimedOut);
  EXPECT_FALSE(m_worker.running);
  EXPECT_FALSE(m_timers.IsSet(kTimeout));
  // The tick keeps its 1000 ms rhythm from the press: the first tick after the time-out goes idle, the
  // second frees the button.
  m_timers.Advance(m_timers.Remaining(kTick));
  EXPECT_EQ(m_machine.State(), M::kIdle);
  EXPECT_FALSE(m_view.buttonEnabled);
  m_timers.Advance(1000);
  EXPECT_TRUE(m_view.buttonEnabled);
  m_machine.OnUpdateCheck();
  // After a time-out a new press starts the worker again, so the count reaches 2.
  EXPECT_EQ(m_worker.starts, 2);
}

TEST_P(UpdateCheckTest, AWorkerThatCouldNotStartTheSyncEndsTheCheck) {
  struct Case {
    int code;
    bool busyMessage;
  } cases[] = {{12001, false}, {13001, false}, {12007, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Each iteration starts from a shut machine and an empty message list, so the busy box is
    // counted per start code.
    m_machine.Shutdown();
    m_messages.shown.clear();
    m_worker = FakeWorker();
    // In this table only start code 12007 brings the busy box; 12001 and 13001 end the check
    // silently.
    m_worker.startCode = c.code;
    StartCheck();
    // The not-started report comes as a popup work-done message that carries the update id. The
    // machine claims it, stops the worker, disarms the time-out and goes idle at once.
    EXPECT_TRUE(m_machine.OnMessage(results::WM_POPUP_WORKDONE, results::kWorkDoneUpdate,
                                    results::kUpdateNotStarted));
    EXPECT_EQ(m_view.Last(), kNotStarted);
    EXPECT_EQ(m_machine.State(), M::kIdle);
    EXPECT_FALSE(m_timers.IsSet(kTimeout));
    EXPECT_FALSE(m_worker.running);
    ASSERT_EQ(m_messages.shown.size(), c.busyMessage ? 1u : 0u);
    if (c.busyMessage) {
      EXPECT_EQ(m_messages.shown[0].text, u"이미 다른 Update작업이 진행중입니다.");
      EXPECT_EQ(m_messages.shown[0].flags, ui::MB_OK);
    }
    // Here a single tick frees the button, unlike the failed start in the press table, which
    // needed two.
    m_timers.Advance(1000);
    EXPECT_TRUE(m_view.buttonEnabled);
    m_machine.OnUpdateCheck();
    EXPECT_EQ(m_worker.starts, 2);
  }
}

TEST_P(UpdateCheckTest, MessagesOutsideACheckChangeNothing) {
  OpenAndSettle();
  // Alive and progress messages are claimed even when idle, but they change neither the state nor
  // the time-out.
  EXPECT_TRUE(m_machine.OnMessage(plat::WM_DB_ALIVE, 0, 0));
  EXPECT_TRUE(m_machine.OnMessage(plat::WM_DB_PROGRESS, 0, 0));
  EXPECT_EQ(m_machine.State(), M::kIdle);
  EXPECT_FALSE(m_timers.IsSet(kTimeout));
  // The reason worker's report and other messages are not the check's.
  EXPECT_FALSE(
      m_machine.OnMessage(results::WM_POPUP_WORKDONE, results::kWorkDoneReasons, results::kReasonsBuilt));
  // A false return means the machine does not claim the message or timer; the reasons worker's
  // report, the DUR completion and an unknown timer id all come back false.
  EXPECT_FALSE(m_machine.OnMessage(plat::WM_DUR_COMPLETE, 0, 0));
  EXPECT_FALSE(m_machine.OnTimer(100001));
}

TEST_P(UpdateCheckTest, ASecondPressDuringACheckStartsNothing) {
  StartCheck();
  // Presses while a check is requested start nothing more and keep the state as it is.
  m_machine.OnUpdateCheck();
  m_machine.OnUpdateCheck();
  EXPECT_EQ(m_worker.starts, 1);
  EXPECT_EQ(m_machine.State(), M::kRequested);
}

TEST_P(UpdateCheckTest, EndingTheWindowDuringACheckLeavesNothingBehind) {
  StartCheck();
  // The alive message puts the check in downloading, the state it is left in after Shutdown.
  m_machine.OnMessage(plat::WM_DB_ALIVE, 0, 0);
  // The callback is kept so it can be called after the window has ended.
  const plat::CompletionFn callback = m_worker.callback;
  m_machine.Shutdown();
  EXPECT_FALSE(m_worker.running);
  EXPECT_EQ(m_worker.stops, 1);
  EXPECT_FALSE(m_timers.IsSet(kTimeout));
  EXPECT_FALSE(m_timers.IsSet(kTick));
  // The window is no longer the open one: its callback finds nothing to finish.
  callback(0);
  EXPECT_EQ(m_worker.stops, 1);
  // With both timers disarmed, 200 s of virtual time changes nothing, so the state is still
  // downloading. TearDown shuts the machine down once more and finds nothing running.
  m_timers.Advance(200000);
  EXPECT_EQ(m_machine.State(), M::kDownloading);
  m_machine.Shutdown();
}

// Two machines share one timer set and one view. Each flavour's static callback stops only the
// worker of the open window of that flavour.
TEST(UpdateCheckMachine, TheCallbackFinishesTheOpenWindowOfItsKindOnly) {
  plat::FakeTimerSet timers;
  FakeView view;
  FakeWorker standardWorker, olderWorker;
  UpdateCheckMachine standard(ResultWindowFlavour::kStandard, timers, view, standardWorker);
  UpdateCheckMachine older(ResultWindowFlavour::kOlder, timers, view, olderWorker);
  standard.Open();
  older.Open();
  // Both workers are marked running by hand, since neither was started by a press.
  standardWorker.running = olderWorker.running = true;
  M::UpdateFinishedCallback(ResultWindowFlavour::kOlder)(0);
  EXPECT_TRUE(standardWorker.running);
  EXPECT_FALSE(olderWorker.running);
  M::UpdateFinishedCallback(ResultWindowFlavour::kStandard)(0);
  EXPECT_FALSE(standardWorker.running);
}

}  // namespace

#include "net/updates/VersionOrder.h"

namespace {

// Groups of digits compare by value, so 1.9 < 1.10 and 9 < 10. The 20- and 21-digit pair exceeds
// any 64-bit integer yet still orders by value. A version that is a prefix of another sorts first
// (1.2 < 1.2.0, "" < "1"), and equal values order 01 before 1.
TEST(VersionOrder, DigitGroupsCompareAsNumbersAndAnythingElseByCodeUnit) {
  struct Case {
    std::u16string a, b;
    bool less;
  } cases[] = {
      {u"1.9", u"1.10", true},
      {u"1.10", u"1.9", false},
      {u"1.9", u"2.0", true},
      {u"030000", u"030100", true},
      {u"030100", u"030000", false},
      {u"030000", u"030000", false},
      {u"1.2", u"1.2.0", true},
      {u"1.2.0", u"1.2", false},
      {u"01", u"1", true},
      {u"1", u"01", false},
      {u"9", u"10", true},
      {u"99999999999999999999", u"100000000000000000000", true},
      {u"", u"1", true},
      {u"1", u"", false},
      {u"", u"", false},
      {u"1.9a", u"1.10", false},
      {u"1..9", u"1..10", false},
      {u"2.0", u"1.10", false},
      {u"1.", u"1.0", true},
  };
  for (const Case& c : cases) {
    // Each UTF-16 code unit is narrowed to a char, which is enough for these ASCII version
    // strings.
    SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " < " + std::string(c.b.begin(), c.b.end()));
    EXPECT_EQ(net::VersionLess(c.a, c.b), c.less);
  }
}

}  // namespace
