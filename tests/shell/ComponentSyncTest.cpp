// The component sync run against the fake sync server: steps, results, history, retry and time-outs.
#include "shell/background/ComponentSync.h"

#include <filesystem>
#include <thread>

#include "net/updates/DbThread.h"
#include "net/updates/SyncClaim.h"
#include "shell/frame/MainFrame.h"
#include "tests/shell/support/BackgroundFixture.h"

using shell::ComponentSync;
using tvxtest::Reply;
using tvxtest::WireTable;

namespace {

// This fixture adds a ComponentSync to the background fixture's fake sync server, timers, database
// thread, message box and log. It routes the database replies and sync time-outs to that
// ComponentSync.
class ComponentSyncTest : public shelltest::BackgroundTest {
 protected:
  // The program's own version is 031200 and every other component's is 20260101, as the server is
  // asked below. Reload makes the settings in memory take the files.
  void SetUp() override {
    BackgroundTest::SetUp();
    for (const char* section : {"DURMASTERDB", "TARVENIX", "HELP", "CERT", "ORBALITH", "MEDIDB"})
      Ini("Version.ini", section, "Version", std::string(section) == "TARVENIX" ? "031200" : "20260101");
    Reload();
    // Every component installed, the companion service not.
    m_home.write("m.db", std::string(200, 'm'));
    m_home.write("tarvenix", std::string(200, 'x'));
    m_home.write("help/index.htm", std::string(200, 'h'));
    m_home.write("ViViru.der", std::string(200, 'c'));
    m_home.write("medi.db", std::string(200, 'd'));
    // -1 marks a slot that no step of this run has written, as the drug-database and
    // failed-connect tests expect.
    for (auto& e : net::g_syncErrors)
      e = -1;
    // Status '0' makes each step end as "성공/동일 버전" in the history.
    m_service.Script().SetDefault(Reply::Status('0'));  // every component is current
  }
  void TearDown() override {
    // The sync is destroyed first, so nothing reaches it during the base teardown. Route and
    // OnTimer skip a null m_sync.
    m_sync.reset();
    BackgroundTest::TearDown();
  }

  // WM_DB_REPLY is routed to the sync before the base fixture handles it. This is how an answer
  // restarts the time-out.
  plat::LParam Route(unsigned id, plat::WParam w, plat::LParam l) override {
    if (id == plat::WM_DB_REPLY && m_sync)
      m_sync->OnDbReply();
    return BackgroundTest::Route(id, w, l);
  }
  void OnTimer(unsigned id) override {
    if (id == shell::TIMER_TIMEOUT_SYNC && m_sync)
      m_sync->OnSyncTimeout();
  }

  // Each slot is an atomic, so each is loaded into a plain int for EXPECT_EQ.
  std::vector<int> Errors() {
    std::vector<int> out;
    for (auto& e : net::g_syncErrors)
      out.push_back(e.load());
    return out;
  }
  bool RunEnded() { return !net::IsSyncRunning(); }
  // Each record is read as "label|result|detail"; for example, "트레이|성공/동일 버전|CERT:20260101".
  std::vector<std::string> HistoryTexts() {
    std::vector<std::string> out;
    for (const auto& r : History(core::g_logSync))
      out.push_back(r.Label() + "|" + r.Result() + "|" + r.Detail());
    return out;
  }

  // This is built in a member initializer after the base fixture, whose m_timers and m_dbThread it
  // takes.
  std::unique_ptr<ComponentSync> m_sync = std::make_unique<ComponentSync>(m_timers, m_dbThread);
};

TEST_F(ComponentSyncTest, ARunSyncsEachInstalledComponentInTurn) {
  // The second pass writes the companion's file, so ORBALITH:20260101 joins the versions asked. A
  // new log path keeps each pass's history apart, and `before` cuts off the first pass's requests.
  for (bool companion : {false, true}) {
    SCOPED_TRACE(companion);
    if (companion)
      m_home.write("orbalith", std::string(200, 'o'));
    core::g_logSync.SetPath(plat::Utf8ToUtf16(m_home.file(companion ? "log/second" : "log/first")));
    const size_t before = m_service.Script().VersionsAsked().size();
    EXPECT_EQ(m_sync->StartSyncUser("트레이"), 16000);
    EXPECT_TRUE(net::IsSyncRunning());
    ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
    std::vector<std::string> expected = {"DURMASTERDB:20260101", "TARVENIX:031200", "HELP:20260101",
                                         "CERT:20260101"};
    if (companion)
      expected.push_back("ORBALITH:20260101");
    const auto asked = m_service.Script().VersionsAsked();
    EXPECT_EQ(std::vector<std::string>(asked.begin() + static_cast<long>(before), asked.end()), expected);
    EXPECT_EQ(Errors(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    std::vector<std::string> history;
    for (const auto& e : expected)
      history.push_back("트레이|성공/동일 버전|" + e);
    EXPECT_EQ(HistoryTexts(), history);
    // With every component current, no retry is armed and no database step is left set.
    EXPECT_FALSE(m_timers.IsSet(shell::TIMER_SCHEDULE_SYNC));
    EXPECT_FALSE(m_dbThread.IsSet());
  }
}

TEST_F(ComponentSyncTest, ASecondStartWhileARunGoesStartsNothing) {
  // A silent N0700 holds the first step open, so the run is still going when the second start
  // comes. That start returns 0 and opens no second connection.
  m_service.Script().On("N0700", Reply::Silent());
  ASSERT_EQ(m_sync->StartSyncUser("스케줄러"), 16000);
  ASSERT_TRUE(m_service.Script().WaitForCount(1, 5000));
  EXPECT_EQ(m_sync->StartSyncUser("트레이"), 0);
  // Another starter (a result window's update check) is refused as well while the run holds the flag.
  EXPECT_FALSE(net::SyncClaim::TryTake().IsHeld());
  EXPECT_EQ(m_service.Connections(), 1);
  EXPECT_EQ(m_sync->SyncIndex(), 0);
}

TEST_F(ComponentSyncTest, EveryStartNeedsAnEightCharacterInstitutionCode) {
  // An empty, a 7-character and a 9-character code are each refused with 13001 and the error log
  // line. No connection is made and no retry is armed.
  for (const char* code : {"", "1234567", "123456789"}) {
    SCOPED_TRACE(code);
    Ini("Sched.ini", "SyncDB", "AdminCode", code);
    core::g_strAdminCodeA.Set(code);
    m_log->entries.clear();
    EXPECT_EQ(m_sync->StartSyncUser("청구"), 13001);
    EXPECT_TRUE(Logged("[ERR] - StartSync: 기관명 설정이 안되어 있음", core::LOG_ERROR));
    EXPECT_FALSE(net::IsSyncRunning());
    EXPECT_FALSE(m_dbThread.IsSet());
  }
  EXPECT_EQ(m_service.Connections(), 0);
  EXPECT_FALSE(m_timers.IsSet(shell::TIMER_SCHEDULE_SYNC)) << "a refused start arms no retry";
}

// Each step reads the settings files again, and the headers take the institution code saved there
// while they have none (written by an earlier run, or since the start).
TEST_F(ComponentSyncTest, AStartTakesTheSavedInstitutionCodeWhileTheHeadersHaveNone) {
  // With empty headers, the start copies 22222222 from Sched.ini, and the first message sent to
  // the server carries it.
  m_service.Script().On("N0700", Reply::Silent());
  core::g_strAdminCodeA.Set("");
  Ini("Sched.ini", "SyncDB", "AdminCode", "22222222");
  ASSERT_EQ(m_sync->StartSyncUser("청구"), 16000);
  EXPECT_EQ(core::g_strAdminCodeA.Get(), "22222222");
  ASSERT_TRUE(m_service.Script().WaitForCount(1, 5000));
  EXPECT_EQ(m_service.Script().Received()[0].adminCode, "22222222");
}

TEST_F(ComponentSyncTest, AFailedComponentDoesNotStopTheRunButArmsTheRetry) {
  // HELP is the third component asked, so its 32010 lands in slot 2. The fourth step still runs,
  // and the retry is armed for 600000 ms.
  m_service.Script().OnEach("N0700", [](const tvxtest::ReceivedMessage& m) {
    return m.tables[0][0][2] == "HELP" ? Reply::Failure("32010", "없음") : Reply::Status('0');
  });
  ASSERT_EQ(m_sync->StartSyncUser("스케줄러"), 16000);
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_EQ(m_service.Script().VersionsAsked().size(), 4u);
  EXPECT_EQ(Errors(), (std::vector<int>{0, 0, 32010, 0, 0, 0}));
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_SCHEDULE_SYNC), 600000);
  EXPECT_TRUE(Logged("check end status(0) & start Schedule(0:0:32010:0:0)", core::LOG_INFO));
  EXPECT_EQ(History(core::g_logSync)[2].Result(), "실패/처리 실패");
}

TEST_F(ComponentSyncTest, AMissingOrTinyComponentFileAsksForTheWholePackage) {
  // DURMASTERDB and CERT ask for version "0", and the missing program asks for "030000". HELP at
  // 101 bytes keeps its version.
  m_home.write("m.db", std::string(100, 'm'));            // 100 bytes: missing
  m_home.write("help/index.htm", std::string(101, 'h'));  // 101 bytes: present
  std::filesystem::remove(m_home.file("tarvenix"));       // the program asks for "030000"
  std::filesystem::remove(m_home.file("ViViru.der"));
  ASSERT_EQ(m_sync->StartSyncUser("트레이"), 16000);
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_EQ(m_service.Script().VersionsAsked(),
            (std::vector<std::string>{"DURMASTERDB:0", "TARVENIX:030000", "HELP:20260101", "CERT:0"}));
  EXPECT_EQ(plat::GetProfileString(m_home.file("Version.ini"), "TARVENIX", "Version", ""), "031200")
      << "only the settings in memory change";
}

TEST_F(ComponentSyncTest, AFailedConnectEndsTheRunWithARetry) {
  // Port 1 has no listener, so the start itself fails with 12001. Only slot 0 is set to 1, and the
  // history holds "CONNECT fail" with no detail.
  Ini("tarvenix.ini", "Server", "Port1", "1");  // nothing listens there
  EXPECT_EQ(m_sync->StartSyncUser("스케줄러"), 12001);
  EXPECT_FALSE(net::IsSyncRunning());
  EXPECT_FALSE(m_dbThread.IsSet());
  EXPECT_EQ(Errors(), (std::vector<int>{1, -1, -1, -1, 0, 0}));
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_SCHEDULE_SYNC), 600000);
  EXPECT_TRUE(Logged("SyncFailed(12001) & start Schedule(1:-1:-1:-1:0)", core::LOG_INFO));
  EXPECT_EQ(HistoryTexts(), (std::vector<std::string>{"스케줄러|CONNECT fail|"}));
}

TEST_F(ComponentSyncTest, ALateCompletionAfterTheTimeOutStartsNothing) {
  // The first step answers at once, but its completion is still queued when the time-out fires.
  ASSERT_EQ(m_sync->StartSyncUser("스케줄러"), 16000);
  // The completion is posted but not yet delivered. The time-out then ends the run, and Deliver
  // hands over the late completion, which must leave SyncIndex at 0.
  ASSERT_TRUE(m_watch.WaitFor(plat::WM_DUR_COMPLETE, 1));
  m_timers.Advance(kTimeOut);
  EXPECT_FALSE(m_dbThread.IsSet());
  EXPECT_FALSE(net::IsSyncRunning());
  Deliver();
  EXPECT_EQ(m_sync->SyncIndex(), 0);
  EXPECT_FALSE(m_dbThread.IsSet()) << "the late completion started no next step";
  EXPECT_EQ(m_service.Connections(), 1);
  EXPECT_EQ(HistoryTexts(), (std::vector<std::string>{"스케줄러|실패/Sync Timeout|DURMASTERDB:20260101"}));
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_SCHEDULE_SYNC), 600000);
}

TEST_F(ComponentSyncTest, AStepThatAnswersOnceAndStallsTimesOutAfterItsLastAnswer) {
  // The version answer offers a package whose first chunk never comes.
  m_service.Script().On("N0700",
                        Reply::Status('2', {WireTable{{"DURMASTERDB", "m.zip", "20261212", "00", "100"}}}));
  m_service.Script().On("N0800", Reply::Silent());
  ASSERT_EQ(m_sync->StartSyncUser("스케줄러"), 16000);
  // The 2000 ms pass before the reply is delivered. After Deliver the full kTimeOut remains, so
  // the time-out counts from the last answer: kTimeOut - 1 later the step is still set, and 1 ms
  // after that it ends.
  m_timers.Advance(2000);
  ASSERT_TRUE(RunUntil([&] { return m_watch.Count(plat::WM_DB_REPLY) == 1; }));
  Deliver();
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_TIMEOUT_SYNC), kTimeOut) << "the answer starts the time-out over";
  m_timers.Advance(kTimeOut - 1);
  EXPECT_TRUE(m_dbThread.IsSet());
  m_timers.Advance(1);
  EXPECT_FALSE(m_dbThread.IsSet());
  EXPECT_FALSE(net::IsSyncRunning());
  EXPECT_EQ(HistoryTexts(), (std::vector<std::string>{"스케줄러|실패/Sync Timeout|DURMASTERDB:20260101"}));
}

TEST_F(ComponentSyncTest, TheDrugDatabaseRunsAloneAndLeavesTheOthersAlone) {
  // The last run left a failure and its retry pending.
  net::g_syncErrors[2] = 32010;
  m_timers.SetTimer(shell::TIMER_SCHEDULE_SYNC, 600000);
  m_timers.Advance(1000);
  m_service.Script().On("N0700", Reply::Failure("32010", "없음"));
  m_sync->OnSyncDrugDb();
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  EXPECT_EQ(m_service.Script().VersionsAsked(), (std::vector<std::string>{"MEDIDB:20260101"}));
  EXPECT_EQ(Errors(), (std::vector<int>{-1, -1, 32010, -1, -1, 32010}));
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_SCHEDULE_SYNC), 599000) << "the pending retry is kept";
  EXPECT_TRUE(m_messages.shown.empty());

  // The next ordinary run starts at index 0 again.
  m_service.Script().SetDefault(Reply::Status('0'));
  m_service.Script().On("N0700", Reply::Status('0'));
  ASSERT_EQ(m_sync->StartSyncUser("트레이"), 16000);
  ASSERT_TRUE(RunUntil([&] { return RunEnded(); }));
  // The size is cumulative: MEDIDB plus the four ordinary components makes 5. A run where every
  // component is current clears the pending retry.
  EXPECT_EQ(m_service.Script().VersionsAsked().size(), 5u);
  EXPECT_FALSE(m_timers.IsSet(shell::TIMER_SCHEDULE_SYNC));
}

TEST_F(ComponentSyncTest, TheDrugDatabaseCommandWhileARunGoesOnlySaysSo) {
  m_service.Script().On("N0700", Reply::Silent());
  ASSERT_EQ(m_sync->StartSyncUser("스케줄러"), 16000);
  // While a run goes, the command only shows this non-common message; SyncIndex stays 0. kTimeOut
  // then ends the silent run, so the next start is an ordinary one.
  m_sync->OnSyncDrugDb();
  ASSERT_EQ(m_messages.Texts(),
            (std::vector<std::u16string>{u"DB동기화 중입니다. 잠시 후 다시 시도 해주십시오."}));
  EXPECT_FALSE(m_messages.shown[0].common);
  EXPECT_EQ(m_sync->SyncIndex(), 0);
  // The run goes on as before; when it ends, the next run is an ordinary one.
  m_timers.Advance(kTimeOut);
  m_service.Script().On("N0700", Reply::Status('0'));
  ASSERT_EQ(m_sync->StartSyncUser("트레이"), 16000);
  EXPECT_EQ(m_sync->SyncIndex(), 0);
}

TEST_F(ComponentSyncTest, AStartFromAnotherThreadRunsOnTheInterfaceThread) {
  int result = -1;
  // A start from another thread returns 16000 without starting on that thread. The run then takes
  // place on the interface thread while RunUntil handles events.
  std::thread([&] { result = m_sync->StartSyncUser("복호화"); }).join();
  EXPECT_EQ(result, 16000);
  EXPECT_FALSE(net::IsSyncRunning()) << "nothing started on the calling thread";
  EXPECT_EQ(m_service.Connections(), 0);
  ASSERT_TRUE(RunUntil([&] { return m_service.Script().VersionsAsked().size() == 4 && RunEnded(); }));
  EXPECT_EQ(History(core::g_logSync).front().Label(), "복호화");

  // While a run goes, the other thread is told at once.
  m_service.Script().On("N0700", Reply::Silent());
  ASSERT_EQ(m_sync->StartSyncUser("트레이"), 16000);
  // During a run, the other thread gets 0 at once.
  std::thread([&] { result = m_sync->StartSyncUser("복호화"); }).join();
  EXPECT_EQ(result, 0);
}

}  // namespace
