// The pop-up worker: the reason codes from a reference database fixture, the start of the update check
// against the fake sync server on loopback, and every way a check ends (with the window's update
// machine on virtual timers and a real window queue).
#include "results/worker/PopupThread.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/updates/SyncClaim.h"
#include "platform/text/Text.h"
#include "results/updatecheck/PopupUpdateWorker.h"
#include "results/updatecheck/UpdateCheckMachine.h"
#include "results/worker/SyncSnapshot.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/ui/support/RecordingMessageSink.h"

using namespace results;
// The guard only keeps a broken case from hanging.
static bool RunUntil(const std::function<bool()>& done) {
  // Bounded at 20000 ms.
  return tvxtest::RunUntil(done, 20000);
}
using tvxtest::Reply;

namespace {

// Delivers everything already posted to the UI thread.
void Drain() {
  // Posted events are delivered first, then anything else pending, so posts made before Drain
  // reach the window.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// One message as the window received it.
struct Posted {
  unsigned id;
  plat::WParam w;
  plat::LParam l;
};

// The window: records what reaches it (delivered on the UI thread) and hands it on.
class RecordingWindow {
 public:
  // `onMessage` runs after the message is recorded; the check's fixture uses it to feed the update
  // machine.
  explicit RecordingWindow(std::function<void(const Posted&)> onMessage = {})
      : m_onMessage(std::move(onMessage)) {}
  // Workers post through the spy, so each message is seen both when posted and when delivered.
  plat::MessageTarget& Target() { return m_spy; }
  std::vector<unsigned> Ids() const {
    std::vector<unsigned> ids;
    for (const Posted& p : delivered)
      ids.push_back(p.id);
    return ids;
  }
  // Sees delivered messages only, that is, only after the Qt loop has run.
  bool Got(unsigned id) const {
    return std::any_of(delivered.begin(), delivered.end(), [&](const Posted& p) { return p.id == id; });
  }
  // Waits (any thread's posts, bounded) until `id` has been posted, without delivering it.
  bool WaitPosted(unsigned id) {
    // Reads the spy's list of posts, so it succeeds before the UI thread delivers anything. It
    // returns false after 20 seconds.
    std::unique_lock lock(m_spy.mu);
    return m_spy.cv.wait_for(lock, std::chrono::seconds(20), [&] {
      return std::find(m_spy.posted.begin(), m_spy.posted.end(), id) != m_spy.posted.end();
    });
  }

  // Appended only on the UI thread, where the tests also read it, so it has no lock.
  std::vector<Posted> delivered;

 private:
  // Sees every post as it is made (on the posting thread), then queues it for the UI thread.
  struct Spy : plat::MessageTarget {
    explicit Spy(plat::UiWindow& w) : window(w) {}
    using plat::MessageTarget::Post;
    // The post is counted before it is forwarded, so a message the window later drops still shows
    // as posted. The last test relies on this.
    bool Post(unsigned id, plat::WParam w, plat::LParam l, plat::PostTicket ticket) override {
      {
        std::lock_guard lock(mu);
        posted.push_back(id);
      }
      cv.notify_all();
      return window.Post(id, w, l, std::move(ticket));
    }
    plat::UiWindow& window;
    std::mutex mu;
    std::condition_variable cv;
    std::vector<unsigned> posted;
  };

  std::function<void(const Posted&)> m_onMessage;
  // m_window is declared after m_onMessage and before m_spy, which holds a reference to it.
  // Reordering these members would hand the spy an unbuilt window.
  plat::UiWindow m_window{[this](unsigned id, plat::WParam w, plat::LParam l) -> plat::LParam {
    delivered.push_back({id, w, l});
    if (m_onMessage)
      m_onMessage(delivered.back());
    return 0;
  }};
  Spy m_spy{m_window};
};

// ---------------------------------------------------------------- reason codes

class ReasonCodesTest : public ::testing::Test {
 protected:
  // Builds the reference table with six group-3 codes, of which C has a null text, plus one
  // group-2 row E. E appears in no expected list.
  void SetUp() override {
    tvxtest::EnsureQtApp();
    tvxtest::ReferenceDbFixture ref(m_path);
    ref.Exec("CREATE TABLE TBDUD201 (GRP_LVL TEXT, CZ_ITEM_CD TEXT, TXT TEXT)");
    for (const char* code : {"T", "R", "D", "C", "B", "A"})
      ref.Insert("TBDUD201", {{"GRP_LVL", "3"}, {"CZ_ITEM_CD", code}, {"TXT", std::string("사유 ") + code}});
    // C's null text comes back as an empty string in the code lists.
    ref.Exec("UPDATE TBDUD201 SET TXT = NULL WHERE CZ_ITEM_CD = 'C'");
    ref.Insert("TBDUD201", {{"GRP_LVL", "2"}, {"CZ_ITEM_CD", "E"}, {"TXT", "묶음"}});
  }

  // The leading true marks the row as having a finding. An empty ReasonFillRowInput{} has none.
  static ReasonFillRowInput Row(const char* kind, const char* grade, const char* type = "M", int codeR = 0) {
    return ReasonFillRowInput{true, kind, grade, type, codeR};
  }
  ReasonFillRequest Request(std::vector<ReasonFillRowInput> rows, int prscClass, bool noReasons = false,
                            bool applyR = false) {
    return ReasonFillRequest{std::move(rows), prscClass, noReasons, applyR, m_path};
  }

  tvxtest::TempHome m_home;
  // Built after m_home by declaration order, so the path lies under the temporary home.
  std::string m_path = m_home.file("m.db");
};

std::vector<std::u16string> Codes(const ReasonFillRowOutput& row) {
  std::vector<std::u16string> codes;
  for (const ReasonCodeItem& item : row.reasonCodes)
    codes.push_back(item.code);
  return codes;
}

// Kind 41, grade B, class 12 gives D, R and the text item, while class 2 drops R. Kind 08 adds A,
// B and C. Kind 05 grade D offers only the text item, with code T chosen.
TEST_F(ReasonCodesTest, EachRowGetsTheCodesOfItsKindGradeAndClass) {
  const std::u16string T = kTextEntryItem;
  using Opt = std::optional<std::u16string>;
  struct Case {
    const char* name;
    ReasonFillRowInput row;
    int prscClass;
    bool noReasons;
    bool applyR;
    std::vector<std::u16string> codes;
    int needsReason;
    int codeR;
    Opt rsCd, rsTxt;
  } cases[] = {
      {"41 inpatient (Q1)", Row("41", "B"), 12, false, false, {u"D", u"R", T}, 1, 0, {}, {}},
      {"41 outpatient (Q3)", Row("41", "B"), 2, false, false, {u"D", T}, 1, 0, {}, {}},
      {"07 grade D inpatient", Row("07", "D"), 1, false, false, {u"D", u"R", T}, 1, 0, {}, {}},
      {"08 inpatient (Q2)",
       Row("08", "B"),
       12,
       false,
       false,
       {u"A", u"B", u"C", u"D", u"R", T},
       1,
       0,
       {},
       {}},
      {"08 outpatient (Q4)", Row("08", "D"), 3, false, false, {u"A", u"B", u"C", u"D", T}, 1, 0, {}, {}},
      {"05 grade D: text only", Row("05", "D"), 2, false, false, {T}, 1, 0, u"T", {}},
      {"grade A", Row("41", "A"), 2, false, false, {}, 0, 0, {}, {}},
      {"grade C", Row("41", "C"), 12, false, false, {}, 0, 0, {}, {}},
      {"no reasons", Row("41", "B"), 2, true, false, {}, 0, 0, {}, {}},
      {"no finding", ReasonFillRowInput{}, 2, false, false, {}, 1, 0, {}, {}},
      {"R applied", Row("41", "B", "M", 1), 12, false, true, {u"R", T}, 1, 1, u"R", u"사유 R"},
      {"R applied, grade A", Row("02", "A", "P", 1), 1, false, true, {u"R", T}, 1, 1, u"R", u"사유 R"},
      {"R box clear", Row("41", "B", "M", 1), 12, false, false, {T}, 1, 0, u"T", u""},
      {"R flag, grade C", Row("41", "C", "M", 1), 12, false, true, {T}, 1, 1, u"T", {}},
      {"R flag on a local finding", Row("41", "B", "L", 1), 12, false, true, {u"D", u"R", T}, 1, 1, {}, {}},
      {"R flag outpatient", Row("41", "B", "M", 1), 2, false, true, {u"D", T}, 1, 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReasonFillResult result = BuildReasonCodes(Request({c.row}, c.prscClass, c.noReasons, c.applyR));
    ASSERT_EQ(result.rows.size(), 1u);
    const ReasonFillRowOutput& out = result.rows[0];
    EXPECT_EQ(Codes(out), c.codes);
    EXPECT_EQ(out.needsReason, c.needsReason);
    EXPECT_EQ(out.reasonCodeR, c.codeR);
    EXPECT_EQ(out.rsCd, c.rsCd);
    EXPECT_EQ(out.rsTxt, c.rsTxt);
  }
}

// The codes carry their database texts in table order, and the text item comes last with no text.
TEST_F(ReasonCodesTest, TextsComeWithTheirCodesAndAMissingDatabaseOffersTextOnly) {
  ReasonFillResult result = BuildReasonCodes(Request({Row("08", "B")}, 2));
  const std::vector<ReasonCodeItem> expected = {
      {u"A", u"사유 A"}, {u"B", u"사유 B"}, {u"C", u""}, {u"D", u"사유 D"}, {kTextEntryItem, u""}};
  EXPECT_EQ(result.rows[0].reasonCodes, expected);

  // A recording sink takes the log while the missing database is opened and is detached
  // afterwards.
  auto log = std::make_shared<tvxtest::RecordingSink>();
  core::g_durLogger.SetSink(log);
  ReasonFillRequest broken = Request({Row("41", "B")}, 2);
  broken.refDbPath = m_home.file("none.db");
  result = BuildReasonCodes(broken);
  core::g_durLogger.SetSink(nullptr);
  // With no database only the text item is offered, and T is chosen.
  EXPECT_EQ(Codes(result.rows[0]), std::vector<std::u16string>{kTextEntryItem});
  EXPECT_EQ(result.rows[0].rsCd, std::optional<std::u16string>(u"T"));
}

// Three findings are built with RS_CD "X", plus one row with no finding. The worker fills the
// codes off the UI thread, reports, and ends by itself. ApplyReasonFill then writes the result
// into the rows and, where a code is chosen, back into the finding.
TEST_F(ReasonCodesTest, TheWorkerBuildsFromTheSnapshotReportsAndEnds) {
  // Findings as a window holds them; the rows point at them.
  std::vector<check::C점검결과> findings(3);
  const char* kinds[] = {"41", "05", "41"};
  const char* grades[] = {"B", "D", "A"};
  for (size_t i = 0; i < findings.size(); ++i) {
    findings[i].check.EXM_KND_CD = kinds[i];
    findings[i].check.EXM_RST_GRD = grades[i];
    findings[i].check.EXM_TY = "M";
    findings[i].check.RS_CD = "X";
  }
  std::vector<ResultRow> rows;
  for (size_t i = 0; i < findings.size(); ++i)
    rows.push_back(MakeResultRow(static_cast<int32_t>(i), &findings[i]));
  rows.push_back(MakeResultRow(3, nullptr));

  RecordingWindow grid;
  auto worker = std::make_unique<plat::Worker<CPopupThread>>();
  // The owner is set before Resume, so the report has a target.
  worker->SetOwner(&grid.Target());
  worker->SetReasonRequest(MakeReasonFillRequest(rows, 12, false, false, m_path));
  ASSERT_TRUE(worker->Resume());
  worker->PostThreadMessage(TM_POPUP_FILLREASONS);
  ASSERT_TRUE(RunUntil([&] { return grid.Got(WM_POPUP_WORKDONE); }));
  // Index 0 shows the report is the first and only message delivered.
  EXPECT_EQ(grid.delivered[0].w, kWorkDoneReasons);
  EXPECT_EQ(grid.delivered[0].l, kReasonsBuilt);
  // The worker ends by itself after its report.
  EXPECT_TRUE(worker->Join(plat::WorkerThread::kJoinBoundMs));
  // The result is taken only after Join has seen the worker end.
  ApplyReasonFill(worker->TakeReasonResult(), rows);
  EndPopupThread(worker);
  // EndPopupThread also clears the caller's pointer.
  EXPECT_EQ(worker, nullptr);

  const std::vector<ReasonCodeItem> q1 = {{u"D", u"사유 D"}, {u"R", u"사유 R"}, {kTextEntryItem, u""}};
  EXPECT_EQ(rows[0].reasonCodes, q1);
  EXPECT_EQ(rows[0].reasonCodeSelectable, 1);
  EXPECT_EQ(rows[0].reasonTextEditable, 1);
  // Row 0 has several codes and none chosen, so its finding keeps "X". Row 1's only choice, T, is
  // written into its finding.
  EXPECT_EQ(findings[0].check.RS_CD, "X");
  EXPECT_EQ(rows[1].reasonCodes, (std::vector<ReasonCodeItem>{{kTextEntryItem, u""}}));
  EXPECT_EQ(findings[1].check.RS_CD, "T");
  EXPECT_TRUE(rows[2].reasonCodes.empty());
  EXPECT_EQ(rows[2].reasonCodeSelectable, 0);
  EXPECT_EQ(rows[2].reasonTextEditable, 0);
  // A row with no finding gets no codes but stays selectable.
  EXPECT_TRUE(rows[3].reasonCodes.empty());
  EXPECT_EQ(rows[3].reasonCodeSelectable, 1);
}

// ---------------------------------------------------------------- update check

constexpr char kAdmin[] = "12345678";

// Each case starts from an 8-character admin code, a fresh sync result, and a cleared update
// request. The config points at the fake service on loopback, the installed version is 030100, and
// the program file is 200 bytes.
class UpdateStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tvxtest::EnsureQtApp();
    core::g_durLogger.SetSink(m_log);
    core::g_strAdminCodeA.Set(kAdmin);
    net::g_syncResult.Reset();
    g_updateRequest.Start(u"", 0);
    Configure(m_service.Port());
    m_home.write("Version.ini", "[TARVENIX]\r\nVersion=030100\r\n");
    m_home.write("tarvenix", std::string(200, 'x'));
  }
  // The TearDown asserts that no sync claim is left, so any case that leaks the flag fails here.
  void TearDown() override {
    core::g_durLogger.SetSink(nullptr);
    core::g_strAdminCodeA.Set("");
    core::g_cfgDur.Publish(core::CDurCfg());
    ASSERT_FALSE(net::IsSyncRunning());
  }

  // Rewrites the ini file and re-initialises the global config. The ASSERT only returns from this
  // helper, not from the test.
  void Configure(int port) {
    m_home.write("tarvenix.ini", "[Server]\r\nHost1=127.0.0.1\r\nPort1=" + std::to_string(port) +
                                     "\r\nTimeOut_Connect=5000\r\n[Log]\r\nDebug=0\r\n");
    ASSERT_TRUE(core::g_cfgDur.Initialize());
  }

  // One update job on a bare worker; returns its start code once the worker reported or the check runs.
  int StartJob(RecordingWindow& window, std::unique_ptr<plat::Worker<CPopupThread>>& worker) {
    worker = std::make_unique<plat::Worker<CPopupThread>>();
    worker->SetOwner(&window.Target(), nullptr);
    EXPECT_TRUE(worker->Resume());
    worker->PostThreadMessage(TM_POPUP_UPDATE);
    EXPECT_TRUE(RunUntil([&] { return window.Got(WM_POPUP_WORKDONE) || window.Got(plat::WM_DB_COMPLETE); }));
    return worker->StartCode();
  }

  // The worker logs from its own thread, so entries are read under the sink's mutex. Only exact
  // error-level matches count.
  int ErrorLines(const std::string& text) {
    std::lock_guard lock(m_log->mutex);
    return static_cast<int>(std::count_if(
        m_log->entries.begin(), m_log->entries.end(),
        [&](const core::SLogEntry& e) { return e.message == text && e.level == core::LOG_ERROR; }));
  }

  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
  tvxtest::FakeService m_service;
};

// Each failed start reports kUpdateNotStarted with its own code. Another holder's claim gives
// 12007, a 7-character institution code gives 13001, and a refused connect gives 12001.
TEST_F(UpdateStartTest, AStartThatFailsReportsReleasesItsClaimAndLeavesAnothersAlone) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int code;
  } cases[] = {
      {"another holds the flag", [] {}, 12007},
      {"7-character institution code", [] { core::g_strAdminCodeA.Set("1234567"); }, 13001},
      {"connect refused",
       [this] {
         // The port comes from a service that is destroyed when the block ends, so nothing listens
         // on it.
         int port = 0;
         {
           tvxtest::FakeService closed;
           port = closed.Port();
         }
         Configure(port);  // the service is gone when the worker connects
       },
       12001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset on every case, because the previous case's arrange may have changed the code or the
    // port.
    core::g_strAdminCodeA.Set(kAdmin);
    Configure(m_service.Port());
    c.arrange();
    // Empty unless the case takes the claim first.
    net::SyncClaim other;
    if (c.code == 12007)
      other = net::SyncClaim::TryTake();
    RecordingWindow window;
    std::unique_ptr<plat::Worker<CPopupThread>> worker;
    EXPECT_EQ(StartJob(window, worker), c.code);
    EXPECT_EQ(window.Ids(), std::vector<unsigned>{WM_POPUP_WORKDONE});
    EXPECT_EQ(window.delivered[0].w, kWorkDoneUpdate);
    EXPECT_EQ(window.delivered[0].l, kUpdateNotStarted);
    // Another's flag stays set; the job's own is released.
    EXPECT_EQ(net::IsSyncRunning(), c.code == 12007);
    EXPECT_EQ(other.IsHeld(), c.code == 12007);
    // The request key and index are set even when the start fails.
    EXPECT_EQ(g_updateRequest.Get().key, u"TARVENIX");
    EXPECT_EQ(g_updateRequest.Get().index, 1);
    EndPopupThread(worker);
    // Ending the worker releases only its own claim, never another holder's.
    EXPECT_EQ(other.IsHeld(), c.code == 12007);
  }
  // Across all three cases the error is logged once, by the 7-character case.
  EXPECT_EQ(ErrorLines("[ERR] - StartSyncFile: 기관명 설정이 안되어 있음"), 1);
  // No case got as far as asking the server for a version.
  EXPECT_TRUE(m_service.Script().VersionsAsked().empty());
}

// A program file over 100 bytes asks for the installed version 030100. One of 100 bytes or less,
// or no file, asks for 030000. The cases of 101 and 100 bytes mark the boundary.
TEST_F(UpdateStartTest, AShortOrMissingProgramFileAsksForTheWholePackage) {
  struct Case {
    const char* name;
    size_t bytes;  // 0: no file
    std::string asked;
  } cases[] = {{"200 bytes", 200, "TARVENIX:030100"},
               {"101 bytes", 101, "TARVENIX:030100"},
               {"100 bytes", 100, "TARVENIX:030000"},
               {"80 bytes", 80, "TARVENIX:030000"},
               {"missing", 0, "TARVENIX:030000"}};
  // The server answers the version request with status '0'.
  m_service.Script().On("N0700", Reply::Status('0'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(m_home.file("tarvenix").c_str());
    if (c.bytes)
      m_home.write("tarvenix", std::string(c.bytes, 'x'));
    const size_t before = m_service.Script().VersionsAsked().size();
    RecordingWindow window;
    std::unique_ptr<plat::Worker<CPopupThread>> worker;
    EXPECT_EQ(StartJob(window, worker), 0);
    EXPECT_TRUE(net::IsSyncRunning());  // the check holds the flag until its window lets it go
    ASSERT_EQ(m_service.Script().VersionsAsked().size(), before + 1);
    EXPECT_EQ(m_service.Script().VersionsAsked().back(), c.asked);
    EndPopupThread(worker);
    EXPECT_FALSE(net::IsSyncRunning());
  }
  // The last request carries the admin code, and "TARVENIX" in the third cell of the first row of
  // its first table.
  const auto received = m_service.Script().Received();
  EXPECT_EQ(received.back().adminCode, kAdmin);
  EXPECT_EQ(received.back().tables[0][0][2], "TARVENIX");
}

// The window of a real check: update machine on virtual timers, the pop-up worker, a window queue.
class UpdateCheckRunTest : public UpdateStartTest {
 protected:
  struct View : UpdateCheckView {
    void SetStatusText(const std::u16string& text) override { status = text; }
    void EnableUpdateButton(bool enable) override { button = enable; }
    bool HasResults() const override { return true; }
    std::u16string status;
    bool button = false;
  };

  // Opens the machine, moves the virtual clock 100 ms, then asks for a check. The worker must be
  // running afterwards.
  void Press() {
    m_machine.Open();
    m_timers.Advance(100);
    m_machine.OnUpdateCheck();
    ASSERT_TRUE(m_worker.IsRunning());
  }
  // No worker, a free flag, and nothing more of the check reaches the window.
  void ExpectNothingLeft() {
    EXPECT_FALSE(m_worker.IsRunning());
    EXPECT_FALSE(net::IsSyncRunning());
    const size_t seen = m_window.delivered.size();
    Drain();
    EXPECT_EQ(m_window.delivered.size(), seen);
  }

  plat::FakeTimerSet m_timers;
  View m_view;
  // The lambda uses m_machine, which is declared later, but it only runs on delivery, after every
  // member is built.
  RecordingWindow m_window{[this](const Posted& p) {
    m_machine.OnMessage(p.id, p.w, p.l);
  }};
  // The worker posts through the spy, so posts are recorded before delivery.
  PopupUpdateWorker m_worker{m_window.Target()};
  UpdateCheckMachine m_machine{ResultWindowFlavour::kStandard, m_timers, m_view, m_worker};
  tvxtest::RecordingMessageSink m_messages;
  // Catches the message boxes shown during a check, so they can be asserted.
  tvxtest::ScopedMessageSink m_scopedMessages{m_messages};

  void SetUp() override {
    UpdateStartTest::SetUp();
    // Virtual timers fire only when the test advances them; each firing goes to the machine.
    m_timers.SetHandler([this](unsigned id) { m_machine.OnTimer(id); });
  }
  void TearDown() override {
    // The machine is shut down before the base TearDown checks that no sync claim is left.
    m_machine.Shutdown();
    UpdateStartTest::TearDown();
  }
};

// The completion ends the workers and frees the flag, and sets finished to 1. Advancing the clock
// 1000 ms moves the machine from kFinished to kDone.
TEST_F(UpdateCheckRunTest, TheSameVersionOnTheServerEndsInStateSix) {
  m_service.Script().On("N0700", Reply::Status('0'));
  Press();
  ASSERT_TRUE(RunUntil([&] { return m_machine.State() == UpdateCheckMachine::kFinished; }));
  EXPECT_TRUE(m_window.Got(plat::WM_DB_PROGRESS));
  // The completion ended the check's workers and released its claim.
  EXPECT_FALSE(m_worker.IsRunning());
  EXPECT_FALSE(net::IsSyncRunning());
  EXPECT_EQ(g_updateRequest.Get().finished, 1);
  m_timers.Advance(1000);
  EXPECT_EQ(m_machine.State(), UpdateCheckMachine::kDone);
  EXPECT_EQ(m_view.status, u"현재 버전은 030100, 최신 버전입니다.");
  ExpectNothingLeft();
}

// Another holder's claim makes the start fail. The window shows a status text and one message box,
// and leaves the other claim held. It is released before ExpectNothingLeft, which needs a free
// flag.
TEST_F(UpdateCheckRunTest, AnotherRunningSyncIsToldByTheWindow) {
  net::SyncClaim other = net::SyncClaim::TryTake();
  Press();
  ASSERT_TRUE(RunUntil([&] { return m_window.Got(WM_POPUP_WORKDONE); }));
  EXPECT_EQ(m_view.status, u"Update 에 실패했습니다. 네트워크에 문제가 있습니다");
  ASSERT_EQ(m_messages.shown.size(), 1u);
  EXPECT_EQ(m_messages.shown[0].text, u"이미 다른 Update작업이 진행중입니다.");
  EXPECT_FALSE(m_worker.IsRunning());
  EXPECT_TRUE(other.IsHeld());
  other.Release();
  ExpectNothingLeft();
}

// For each case the check is ended either by the window's Shutdown or by advancing 100000 virtual
// ms. Either way no worker, claim or queued message may remain.
TEST_F(UpdateCheckRunTest, EveryEndDuringACheckLeavesNoWorkerAndAFreeFlag) {
  tvxtest::BlackHole hole;
  struct Case {
    const char* name;
    bool connectHangs;  // the server never accepts; else it accepts and stays silent
    bool timeOut;       // the check's time runs out; else the window ends
  } cases[] = {
      {"window ends while connecting", true, false},
      {"window ends while waiting", false, false},
      {"time-out while connecting", true, true},
      {"time-out while waiting", false, true},
  };
  // The server accepts the version request but never answers it.
  m_service.Script().On("N0700", Reply::Silent());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t asked = m_service.Script().VersionsAsked().size();
    // The black hole never accepts, so the check hangs in its connect.
    Configure(c.connectHangs ? hole.Port() : m_service.Port());
    Press();
    if (!c.connectHangs) {
      // Waits until the server holds the request, so the check is in its waiting phase.
      ASSERT_TRUE(m_service.Script().WaitForCount(asked + 1, 20000));
    }
    // The flag is asserted only once the server has the request; during a hanging connect it goes
    // unchecked.
    EXPECT_TRUE(net::IsSyncRunning() || c.connectHangs);
    if (c.timeOut)
      m_timers.Advance(100000);
    else
      m_machine.Shutdown();
    ExpectNothingLeft();
    if (c.timeOut) {
      // The tick due at the same moment has already moved the state on to idle.
      EXPECT_EQ(m_view.status, u"Update Timeout. 네트워크에 문제가 있습니다.");
    }
    // Shuts down again so the next case's Press starts from a closed machine.
    m_machine.Shutdown();
  }
}

// The sync thread's completion is posted but still queued when the time-out fires. It is then
// dropped, so finished stays 0 and the state returns to idle.
TEST_F(UpdateCheckRunTest, ACompletionThatArrivesAfterTheTimeOutIsDropped) {
  m_service.Script().On("N0700", Reply::Status('0'));
  Press();
  // The sync thread has completed and posted, but the window has not seen it yet when its time runs out.
  ASSERT_TRUE(m_window.WaitPosted(plat::WM_DB_COMPLETE));
  m_timers.Advance(100000);
  EXPECT_EQ(m_view.status, u"Update Timeout. 네트워크에 문제가 있습니다.");
  ExpectNothingLeft();
  EXPECT_FALSE(m_window.Got(plat::WM_DB_COMPLETE));
  EXPECT_EQ(g_updateRequest.Get().finished, 0);
  EXPECT_EQ(m_machine.State(), UpdateCheckMachine::kIdle);
}

}  // namespace
