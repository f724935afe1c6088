// The settings report ("N1700") and the keep-alive check ("N1100") against the fake check server.
#include "shell/background/ReportAndAliveCheck.h"

#include "core/records/EnvInfo.h"
#include "net/transport/AliveThread.h"
#include "shell/frame/MainFrame.h"
#include "tests/shell/support/BackgroundFixture.h"
#include "tests/support/fakes/FakeCertPeer.h"

using shell::ReportAndAliveCheck;
using tvxtest::Reply;
using tvxtest::WireTable;

namespace {

// Drops the keep-alive's completion, as a worker whose completion never comes.
class LosesCompletions : public plat::MessageTarget {
 public:
  // Only a reference to the wrapped target is kept, so that target must outlive this object; here
  // the test's watch does.
  explicit LosesCompletions(plat::MessageTarget& next) : m_next(next) {}
  using plat::MessageTarget::Post;
  bool Post(unsigned id, plat::WParam w, plat::LParam l, plat::PostTicket ticket) override {
    // A completion is answered as posted but never forwarded, so Route never sees it; every other
    // message goes on to the wrapped target and its result is returned.
    return id == plat::WM_ALIVE_COMPLETE || m_next.Post(id, w, l, std::move(ticket));
  }

 private:
  plat::MessageTarget& m_next;
};

class ReportAndAliveCheckTest : public shelltest::BackgroundTest {
 protected:
  void SetUp() override {
    BackgroundTest::SetUp();
    // Any request without its own script gets a certificate-sealed success, while the keep-alive
    // "N1100" gets a plain, unsealed success.
    m_service.Script().SetDefault(tvxtest::FakeCertPeer::Sealed(Reply::Status('0')));
    m_service.Script().On("N1100", Reply::Status('0'));
    // Starting the login at the fake clock's current tick makes the report's freshness test pass
    // unless a case changes it.
    m_login.loginTick = m_clock.TickCount();
  }

  // The two keep-alive messages reach m_report first, and then every message still goes to the
  // base route, so the base's own handling is kept.
  plat::LParam Route(unsigned id, plat::WParam w, plat::LParam l) override {
    if (id == plat::WM_ALIVE_REPLY)
      m_report.OnAliveReply();
    if (id == plat::WM_ALIVE_COMPLETE)
      m_report.AliveCheckComplete();
    return BackgroundTest::Route(id, w, l);
  }
  void OnTimer(unsigned id) override { m_report.OnTimer(id); }

  // Runs the keep-alive period's timer and waits until that check has ended.
  void RunCheck() {
    // A one-millisecond period that is advanced by one fires the check at once, without waiting a
    // real period.
    m_timers.SetTimer(shell::TIMER_PERIOD_ALIVECHK, 1);
    m_timers.Advance(1);
    // An empty worker slot is what marks the check as ended, whatever its outcome.
    ASSERT_TRUE(RunUntil([&] { return !m_aliveThread.IsSet(); }));
  }

  plat::FakeClock m_clock;
  std::vector<unsigned> m_icons;
  // Members are built in declaration order, so m_clock and m_icons already exist here; the
  // callback records each icon so tests compare the whole sequence shown.
  ReportAndAliveCheck m_report{m_timers, m_aliveThread, m_durThread, m_clock, [this](unsigned icon) {
                                 m_icons.push_back(icon);
                               }};
};

TEST_F(ReportAndAliveCheckTest, TheReportCarriesTheSixtyFieldsInOrder) {
  Ini("tarvenix.ini", "Option", "SyncDB_Clock", "5");
  Ini("tarvenix.ini", "Option", "Cert_Time", "30");
  Ini("Sched.ini", "Alimi", "UserType", "P");
  Ini("Version.ini", "TARVENIX", "Version", "041000");
  Ini("Version.ini", "ORBALITH", "Version", "7");
  m_home.write("orbalith", "service");
  Reload();
  EXPECT_EQ(m_report.TransmitDurCfgIni(), 0);
  const auto reports = m_service.Script().FirstRows("N1700");
  ASSERT_EQ(reports.size(), 1u);
  const std::vector<std::string>& row = reports[0];
  ASSERT_EQ(row.size(), 60u);
  core::C환경정보 expected;
  expected.FillFromSettings(*core::g_cfgDur.Get());
  // The whole row must equal a record filled from the same settings, and the spots below then pin
  // chosen fields; their numbers are 1-based, hence the minus one in the loop.
  EXPECT_EQ(row, std::vector<std::string>(expected.m_fields.begin(), expected.m_fields.end()));
  const struct {
    int field;
    std::string value;
  } spots[] = {{1, "11111111"}, {2, "C"},         {3, "127.0.0.1"}, {7, "3000"},
               {9, "1800000"},  {13, "5"},        {14, "0"},        {23, m_home.path()},
               {24, ""},        {28, "11111111"}, {32, "1"},        {37, "P"},
               {52, "041000"},  {58, "7"},        {59, "1"},        {60, ""}};
  for (const auto& s : spots)
    EXPECT_EQ(row[static_cast<size_t>(s.field - 1)], s.value) << "field " << s.field;
  // The last request that arrived must have been opened as certificate-sealed.
  EXPECT_TRUE(m_service.Script().Received().back().opened) << "protected with the certificate";
}

TEST_F(ReportAndAliveCheckTest, TheReportNeedsAFreshLogin) {
  // Moving the clock forward first keeps now - 1800001 from wrapping below zero in the unsigned
  // tick.
  m_clock.Advance(100000000);
  const uint64_t now = m_clock.TickCount();
  const struct {
    const char* name;
    bool isSigned;
    uint64_t loginTick;
    const char* certTime;
    bool broker;
    int result;
  } cases[] = {
      {"fresh", true, now - 1800000, "30", false, 0},
      {"one millisecond too old", true, now - 1800001, "30", false, 12002},
      {"never logged in", true, 0, "30", false, 12002},
      {"not signed", false, now, "30", false, 12002},
      {"Cert_Time 0", true, now, "0", false, 12002},
      {"a login from the future", true, now + 5, "30", false, 12002},
      {"broker without login", false, 0, "0", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ini("tarvenix.ini", "Option", "Cert_Time", c.certTime);
    Ini("tarvenix.ini", "Broker", "Broker", c.broker ? "1" : "0");
    Ini("tarvenix.ini", "Broker", "BRO_Host1", "127.0.0.1");
    Ini("tarvenix.ini", "Broker", "BRO_Port1", std::to_string(m_service.Port()));
    Reload();
    m_login.signedIn = c.isSigned;
    // The cases show the boundary is inclusive: with Cert_Time 30 a login exactly 1800000 ms old
    // is sent, and one 1 ms older gets 12002.
    m_login.loginTick = c.loginTick;
    // A broker is answered unsealed; every other case expects the sealed reply.
    m_service.Script().SetDefault(c.broker ? Reply::Status('0')
                                           : tvxtest::FakeCertPeer::Sealed(Reply::Status('0')));
    const size_t before = m_service.Script().FirstRows("N1700").size();
    EXPECT_EQ(m_report.TransmitDurCfgIni(), c.result);
    // The bool converts to 1 or 0, so exactly one new row must appear on success and none on
    // refusal.
    EXPECT_EQ(m_service.Script().FirstRows("N1700").size(), before + (c.result == 0));
  }
}

TEST_F(ReportAndAliveCheckTest, TheReportRefusesAndTriesOnceMoreThreeHoursLater) {
  core::g_strAdminCodeA.Set("");
  Ini("Sched.ini", "SyncDB", "AdminCode", "");
  // Firing the report timer with an empty admin code refuses the report, flags a retry and arms
  // the timer again for 10800000 ms.
  m_timers.SetTimer(shell::TIMER_PERIOD_DURCFG, ReportAndAliveCheck::kReportMs);
  m_timers.Advance(ReportAndAliveCheck::kReportMs);
  EXPECT_TRUE(m_report.DurCfgRetried());
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_PERIOD_DURCFG), 10800000);
  // Now with a code that is not eight digits: refused after the login test.
  core::g_strAdminCodeA.Set("1234567A");
  Ini("Sched.ini", "SyncDB", "AdminCode", "1234567A");
  // A code that is not eight digits passes the login test and is then refused with 13001.
  EXPECT_EQ(m_report.TransmitDurCfgIni(), 13001);
  m_timers.Advance(10800000);
  // After the second firing the timer stays off, so a refused report is retried only once.
  EXPECT_FALSE(m_timers.IsSet(shell::TIMER_PERIOD_DURCFG)) << "never a third time";
  EXPECT_TRUE(m_service.Script().FirstRows("N1700").empty());

  // The background worker slot taken: refused as busy.
  m_durThread.Set(std::make_unique<plat::Worker<net::CAliveThread>>());
  EXPECT_EQ(m_report.TransmitDurCfgIni(), 12006);
}

TEST_F(ReportAndAliveCheckTest, TheReportThatGoesOutLeavesTheTimerOff) {
  m_timers.SetTimer(shell::TIMER_PERIOD_DURCFG, ReportAndAliveCheck::kReportMs);
  m_timers.Advance(ReportAndAliveCheck::kReportMs);
  EXPECT_EQ(m_service.Script().FirstRows("N1700").size(), 1u);
  EXPECT_FALSE(m_report.DurCfgRetried());
  EXPECT_FALSE(m_timers.IsSet(shell::TIMER_PERIOD_DURCFG));

  // A send that fails reports the failure's code.
  m_service.Script().On("N1700", Reply::Failure("32999", "no"));
  // The failure's code string "32999" comes back as the integer return value.
  EXPECT_EQ(m_report.TransmitDurCfgIni(), 32999);
}

TEST_F(ReportAndAliveCheckTest, TheKeepAliveShowsTheOutcomeOnTheTrayIcon) {
  const struct {
    const char* name;
    Reply reply;
    unsigned icon;
  } cases[] = {
      {"answered", Reply::Status('0'), 128},
      {"refused by the server", Reply::Failure("32006", "refused"), 396},
      {"service unavailable", Reply::Status('3'), 395},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_icons.clear();
    m_service.Script().On("N1100", c.reply);
    // Whatever the outcome, each check must end with the period armed again for 7200000 ms and the
    // time-out timer cleared.
    RunCheck();
    EXPECT_EQ(m_icons, std::vector<unsigned>{c.icon});
    EXPECT_EQ(m_timers.Remaining(shell::TIMER_PERIOD_ALIVECHK), 7200000);
    EXPECT_FALSE(m_timers.IsSet(shell::TIMER_TIMEOUT_ALIVECHK));
  }
  // One request per case, so three in all.
  EXPECT_EQ(m_service.Script().Received("N1100").size(), 3u);

  // No check server to connect to.
  m_icons.clear();
  // Pointing Port2 at port 1 makes the connect fail, so no worker starts; the icon is the same as
  // for an unavailable service, and the period is still armed again.
  Ini("tarvenix.ini", "Server", "Port2", "1");
  Reload();
  m_timers.SetTimer(shell::TIMER_PERIOD_ALIVECHK, 1);
  m_timers.Advance(1);
  EXPECT_EQ(m_icons, std::vector<unsigned>{395});
  EXPECT_FALSE(m_aliveThread.IsSet());
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_PERIOD_ALIVECHK), 7200000);
  EXPECT_TRUE(Logged("Retransmit - 연결이 불량/끊김", core::LOG_INFO));
}

TEST_F(ReportAndAliveCheckTest, AnAnswerAfterTheTimeOutIsIgnored) {
  m_service.Script().On("N1100", Reply::Status('0'));
  m_timers.SetTimer(shell::TIMER_PERIOD_ALIVECHK, 1);
  m_timers.Advance(1);
  // The completion is posted but not yet delivered, so the time-out fires first.
  ASSERT_TRUE(m_watch.WaitFor(plat::WM_ALIVE_COMPLETE, 1));
  m_timers.Advance(kTimeOut);
  EXPECT_EQ(m_icons, std::vector<unsigned>{396});
  EXPECT_FALSE(m_aliveThread.IsSet());
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_PERIOD_ALIVECHK), 7200000);
  // The late completion now arrives and must add no icon.
  Deliver();
  EXPECT_EQ(m_icons, std::vector<unsigned>{396}) << "the icon stays until the next check";
}

TEST_F(ReportAndAliveCheckTest, AHungCompletionDoesNotStopLaterChecks) {
  LosesCompletions lossy(m_watch);
  // Routing posts through the lossy target means this check's completion never arrives.
  net::g_hMainWnd = &lossy;
  m_service.Script().On("N1100", Reply::Status('0'));
  m_timers.SetTimer(shell::TIMER_PERIOD_ALIVECHK, 1);
  m_timers.Advance(1);
  // Stopping one millisecond short of the time-out leaves the check running when the reply comes.
  m_timers.Advance(kTimeOut - 1);
  ASSERT_TRUE(RunUntil([&] { return m_watch.Count(plat::WM_ALIVE_REPLY) == 1; }));
  Deliver();
  // Delivering the reply restarts the time-out at its full length.
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_TIMEOUT_ALIVECHK), kTimeOut)
      << "the answer starts the time-out over";
  // The period comes round while the check still waits: it keeps running.
  m_timers.SetTimer(shell::TIMER_PERIOD_ALIVECHK, 1);
  m_timers.Advance(1);
  // A period that fires while a check still waits is armed again but sends no second request.
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_PERIOD_ALIVECHK), 7200000);
  EXPECT_EQ(m_service.Script().Received("N1100").size(), 1u);
  m_timers.Advance(kTimeOut);
  // Only the time-out ends the hung check: it clears the worker slot and shows 396.
  EXPECT_FALSE(m_aliveThread.IsSet());
  EXPECT_EQ(m_icons, std::vector<unsigned>{396});
  EXPECT_TRUE(Logged("******OnTimer::TIMER_TIMEOUT_ALIVECHK - 연결이 불량", core::LOG_INFO));

  // With the normal target restored, the next period's check completes as usual and adds 128 after
  // 396.
  net::g_hMainWnd = &m_watch;
  m_timers.Advance(7200000);
  ASSERT_TRUE(RunUntil([&] { return !m_aliveThread.IsSet(); }));
  EXPECT_EQ(m_service.Script().Received("N1100").size(), 2u);
  EXPECT_EQ(m_icons, (std::vector<unsigned>{396, 128}));
}

}  // namespace
