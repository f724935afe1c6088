// The main frame on virtual time: what its creation arms and starts, what each timer and message does,
// and the order in which it closes.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/store/UnsentStore.h"
#include "core/store/WithdrawnChecks.h"
#include "net/certificates/CertAccess.h"
#include "net/program/ShellServices.h"
#include "platform/install/Autostart.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"
#include "platform/threads/Event.h"
#include "platform/threads/TimerSet.h"
#include "platform/threads/WorkerThread.h"
#include "shell/background/NoticeFetch.h"
#include "shell/frame/MainFrame.h"
#include "tests/shell/support/RecordingFrameParts.h"
#include "tests/support/fakes/FakeCert.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/WidgetApp.h"

namespace {

using namespace shell;
namespace fs = std::filesystem;

// A worker that posts a completion to the frame once the test lets it; its posts carry a ticket that
// Abandon revokes, as the program's workers do.
class PostingWorker : public plat::WorkerThread {
 public:
  static constexpr unsigned kPostLater = plat::WM_USER + 0x300;
  PostingWorker(const plat::WorkerKey& key, plat::MessageTarget& owner)
      : plat::WorkerThread(key), m_owner(owner) {}
  void Abandon() { m_ticket.Revoke(); }

  plat::Event go{true, false};
  std::atomic<bool> posted{false};

 protected:
  void OnThreadMessage(unsigned id, plat::WParam, plat::LParam lParam) override {
    if (id != kPostLater)
      return;
    go.Wait(plat::WorkerThread::kJoinBoundMs);
    m_owner.Post(plat::WM_DUR_COMPLETE, plat::CompletionToWParam(&PostingWorker::Completed), lParam,
                 m_ticket);
    posted = true;
  }

 private:
  static void Completed(plat::LParam argument) { ++*reinterpret_cast<int*>(argument); }

  plat::MessageTarget& m_owner;
  const plat::PostTicket m_ticket = plat::PostTicket::Issue();
};

class MainFrameTest : public ::testing::Test, tvxtest::WithWidgetApp {
 protected:
  MainFrameTest() {
    core::g_durLogger.SetSink(m_sink);
    net::SetCertAccess(&m_cert);
    Configure("", "");
  }
  ~MainFrameTest() override {
    m_frame.reset();
    net::SetCertAccess(nullptr);
    core::g_durLogger.SetSink(nullptr);
  }

  // Writes tarvenix.ini and Sched.ini and loads them.
  void Configure(const std::string& ini, const std::string& sched) {
    m_home.write("tarvenix.ini", ini);
    m_home.write("Sched.ini", sched);
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    core::g_cfgDur->CreateFolders();
  }

  // Settings as the settings window publishes them, also outside what the files may hold.
  template <class Change>
  void Edit(Change edit) {
    core::CDurCfg cfg = *core::g_cfgDur.Get();
    edit(cfg);
    core::g_cfgDur.Publish(std::move(cfg));
  }

  CMainFrame& Make(const FrameParts& parts) {
    CMainFrame::Services services;
    services.timers = &m_timers;
    services.random = &m_random;
    services.parts = parts;
    services.updateTarvenix = [this] {
      return m_update;
    };
    services.endLoop = [this] {
      m_events.Add("endLoop");
    };
    services.appCommand = [this](unsigned id) {
      m_events.Add("app " + std::to_string(id));
    };
    m_frame.reset();  // one frame at a time
    m_frame = std::make_unique<CMainFrame>(std::move(services));
    return *m_frame;
  }
  CMainFrame& Loaded(const FrameParts& parts) {
    CMainFrame& frame = Make(parts);
    EXPECT_TRUE(frame.LoadFrame());
    return frame;
  }
  CMainFrame& Loaded() { return Loaded(m_parts.All()); }

  void Post(unsigned id, plat::WParam wParam = 0, plat::LParam lParam = 0) {
    m_frame->Window()->Post(id, wParam, lParam);
    QCoreApplication::processEvents();
  }

  bool Logged(const std::string& message, int level, int code = 0) {
    std::lock_guard lock(m_sink->mutex);
    for (const core::SLogEntry& e : m_sink->entries)
      if (e.message == message && e.level == level && e.code == code)
        return true;
    return false;
  }

  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_sink = std::make_shared<tvxtest::RecordingSink>();
  tvxtest::FakeCert m_cert;
  plat::FakeTimerSet m_timers;
  std::mt19937 m_random{20261212};
  tvxtest::FrameEvents m_events;
  tvxtest::RecordingFrameParts m_parts{m_events};
  int m_update = 0;
  std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(MainFrameTest, LoadFrameCreatesThePiecesAndArmsTheStartTimers) {
  struct Case {
    const char* sched;
    bool alimi;
  } cases[] = {{"[Alimi]\r\nUseAlimi=1\r\nAlimiWinTimeout=3\r\n", true},
               {"[Alimi]\r\nUseAlimi=0\r\nAlimiWinTimeout=3\r\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sched);
    Configure("", c.sched);
    m_events.events.clear();
    m_timers.SetTimer(TIMER_PERIOD_ALIMI, 1);  // left by an earlier frame: killed when notices are off
    CMainFrame& frame = Loaded();
    EXPECT_EQ(frame.CreateResult(), 0);
    EXPECT_EQ(m_timers.Remaining(TIMER_START_CERT), 5000);
    EXPECT_EQ(m_timers.Remaining(TIMER_PERIOD_ALIMI), c.alimi ? 180000 : -1);
    EXPECT_EQ(m_timers.Remaining(TIMER_PERIOD_DURCFG), 3600000);
    EXPECT_EQ(m_timers.Remaining(TIMER_PERIOD_ALIVECHK), 7200000);
    for (unsigned id : {TIMER_TIMEOUT_SYNC, TIMER_TIMEOUT_RETR, TIMER_TIMEOUT_RETR_START, TIMER_SCHEDULE_SYNC,
                        TIMER_PERIOD_RETR, TIMER_TIMEOUT_ALIVECHK})
      EXPECT_FALSE(m_timers.IsSet(id)) << id;
    // The stored checks are counted by the start's work on the store, which comes later (PrepareStore).
    const std::vector<std::string> expected = {"tray.Create", "scheduler.Start", "notifier.Create",
                                               "notifier.StayTime 180000", "menu.Load 4"};
    EXPECT_EQ(m_events.events, expected);
    EXPECT_EQ(g_pMainFrame, &frame);
    EXPECT_EQ(net::g_hMainWnd.load(), frame.Window());
    EXPECT_EQ(net::GetShellServices(), &frame);
    EXPECT_FALSE(Logged("tray Icon create failed", core::LOG_ERROR));
    m_frame.reset();
    EXPECT_EQ(g_pMainFrame, nullptr);
    EXPECT_EQ(net::g_hMainWnd.load(), nullptr);
    EXPECT_EQ(net::GetShellServices(), nullptr);
  }
}

TEST_F(MainFrameTest, WithoutANotificationAreaTheFrameLogsAndGoesOn) {
  m_parts.tray.available = false;
  CMainFrame& frame = Loaded();
  EXPECT_EQ(frame.CreateResult(), 0);
  EXPECT_TRUE(Logged("tray Icon create failed", core::LOG_ERROR));
  EXPECT_TRUE(m_events.Has("scheduler.Start"));
  EXPECT_EQ(g_pMainFrame, &frame);
  // No piece at all: the frame still runs, every start of work answers that it cannot start.
  Make({});
  ASSERT_TRUE(m_frame->LoadFrame());
  EXPECT_EQ(m_frame->StartSyncUser("청구"), 12007);
  EXPECT_EQ(m_frame->StartRetransmit("청구"), 12007);
  EXPECT_EQ(m_frame->TransmitAlimi(), 12007);
  EXPECT_EQ(m_frame->ResendQuota(), 0);
}

// The stored checks counted at the start are those the scheduled resend counts later: one withdrawn
// (sent, or cancelled while the store was held) is not among them, or the resend would take it for sent.
TEST_F(MainFrameTest, TheStartCountsTheStoredChecksTheResendWillCount) {
  std::vector<std::string> keys;
  {
    core::CDurDb db;
    ASSERT_TRUE(db.Open());
    for (int n = 1; n <= 3; ++n) {
      core::C점검일반 header;
      header.PRSC_CPMD_CL_TP_CD = "M";
      header.patient.PAT_JUMIN_NO = plat::FormatC("8001011%06d", n);
      header.patient.PAT_SERIAL = "1";
      header.prescription.PRSC_DD = "20261212";
      header.prescription.PRSC_GRANT_NO = plat::FormatC("20261212%05d", n);
      std::vector<core::CDurRow> results;
      ASSERT_TRUE(core::StoreUnsentCheck(db, header, {}, results, {"12001", "20261212090000"}));
      keys.push_back(header.PRSC_KEY);
    }
  }
  core::Note sent;
  sent.kind = core::Note::Kind::Sent;
  sent.prscKey = keys[1];
  ASSERT_TRUE(core::WriteNote(core::g_cfgDur->m_strLocalDbPathUtf8, sent, 1000));
  EXPECT_TRUE(Loaded().PrepareStore(0));
  EXPECT_TRUE(m_events.Has("resend.Quota 2"));
}

// Another process holds the store or its notes when the program starts: the start's work on the store
// (the tables, the count of the stored checks) does not keep the start from its end (the bus name); once
// the start has ended, the log says what it waits for, once, and the work is tried again, with the wait
// of a call, until it is done.
TEST_F(MainFrameTest, TheStartsWorkOnAHeldStoreWaitsForItAndIsDoneOnceItIsFree) {
  for (const bool notes : {false, true}) {
    SCOPED_TRACE(notes ? "the notes held" : "the store held");
    const std::string store = core::g_cfgDur->m_strLocalDbPathUtf8;
    {
      core::CDurDb db;
      ASSERT_TRUE(db.Open());
      core::C점검일반 header;
      header.PRSC_CPMD_CL_TP_CD = "M";
      header.patient.PAT_JUMIN_NO = notes ? "8001011000002" : "8001011000001";
      header.patient.PAT_SERIAL = "1";
      header.prescription.PRSC_DD = "20261212";
      header.prescription.PRSC_GRANT_NO = "2026121200001";
      std::vector<core::CDurRow> results;
      ASSERT_TRUE(core::StoreUnsentCheck(db, header, {}, results, {"12001", "20261212090000"}));
    }
    // A note about a word that is not kept: the file is there and withdraws nothing.
    ASSERT_TRUE(core::WriteNote(store, core::Note::Sent("999999"), 1000));
    const std::string held = notes ? core::WithdrawnChecksPath(store) : store;
    const std::string waiting = "the start waits for " + held + ", which another process holds";
    core::CDurDb::SetCallWaitMs(50);
    auto holder = std::make_unique<core::CppSQLite3DB>();
    holder->open(held);
    holder->execDML("BEGIN EXCLUSIVE");

    m_events.events.clear();
    m_sink->entries.clear();
    CMainFrame& frame = Loaded();
    EXPECT_FALSE(frame.PrepareStore(0));
    frame.OnStartComplete(false);
    // Looked at again after 10 s, 20 s, 40 s, ... and then every 5 minutes.
    for (const unsigned after : {10000u, 20000u, 40000u, 80000u, 160000u, 300000u, 300000u}) {
      EXPECT_EQ(m_timers.Remaining(TIMER_PREPARE_STORE), static_cast<int64_t>(after));
      m_timers.Advance(after);
    }
    EXPECT_FALSE(m_events.Has("resend.Quota 1")) << "counted while held";
    EXPECT_TRUE(Logged(waiting +
                           " (a backup, a database browser, another session's tarvenix): the local tables "
                           "and the count of the words kept for the service are made once it is free, "
                           "looked at again within 5 minutes; billing programs are served meanwhile, as "
                           "while it is held",
                       core::LOG_INFO));

    holder.reset();
    m_timers.Advance(CMainFrame::kStoreRetryMaxMs);
    EXPECT_TRUE(m_events.Has("resend.Quota 1"));
    EXPECT_EQ(frame.UnsentAtStart(), 1);
    EXPECT_TRUE(Logged(
        "the start's work on the store is done, " + held + " being free again: 1 words kept for the service",
        core::LOG_INFO));
    EXPECT_FALSE(m_timers.IsSet(TIMER_PREPARE_STORE));
    size_t waits = 0;
    for (const core::SLogEntry& e : m_sink->entries)
      waits += e.message.starts_with(waiting) ? 1 : 0;
    EXPECT_EQ(waits, 1u) << "logged once";
    core::CDurDb::SetCallWaitMs(core::CDurDb::kCallWaitMs);
    m_frame.reset();
    std::filesystem::remove(store);
    std::filesystem::remove(core::WithdrawnChecksPath(store));
  }
}

// A start from the menu or the log-in on a desktop without a notification area opens the menu window
// once, a few seconds after the start; a billing program's or a self-update's start, a notification
// area that is there by then, or a window shown already by a second start open nothing.
TEST_F(MainFrameTest, WithoutANotificationAreaTheMenuWindowOpensOnceAfterAStartFromTheMenu) {
  struct Case {
    const char* name;
    bool byUser;
    bool trayAtStart;
    bool trayWithinTheWait;
    bool shownBySecondStart;
    bool opens;
  } cases[] = {
      {"from the menu, no notification area", true, false, false, false, true},
      {"for automation or a self-update", false, false, false, false, false},
      {"a notification area at the start", true, true, true, false, false},
      {"a notification area within the wait", true, false, true, false, false},
      {"the area gone within the wait", true, true, false, false, true},
      {"shown by a second start meanwhile", true, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_events.events.clear();
    m_parts.menuWindow.shown = false;
    m_parts.tray.available = c.trayAtStart;
    CMainFrame& frame = Loaded();
    frame.OnStartComplete(c.byUser);
    EXPECT_EQ(m_timers.Remaining(TIMER_LOOK_FOR_TRAY),
              c.byUser ? static_cast<int64_t>(CMainFrame::kTrayWaitMs) : -1);
    m_timers.Advance(CMainFrame::kTrayWaitMs - 1000);
    m_parts.tray.available = c.trayWithinTheWait;
    if (c.shownBySecondStart) {
      EXPECT_TRUE(frame.ShowMenuWindow());
    }
    m_events.events.clear();
    m_timers.Advance(1000);
    EXPECT_EQ(m_events.Has("menuWindow.Show"), c.opens);
    // Once: nothing opens it again by itself.
    m_events.events.clear();
    m_timers.Advance(60 * 60 * 1000);
    EXPECT_FALSE(m_events.Has("menuWindow.Show"));
    m_frame.reset();
  }
  // A program without the window (no display) arms nothing, and a second start learns it shows none.
  m_parts.tray.available = false;
  FrameParts parts = m_parts.All();
  parts.menuWindow = nullptr;
  CMainFrame& withoutWindow = Loaded(parts);
  withoutWindow.OnStartComplete(true);
  EXPECT_FALSE(m_timers.IsSet(TIMER_LOOK_FOR_TRAY));
  EXPECT_FALSE(withoutWindow.ShowMenuWindow());
}

TEST_F(MainFrameTest, ACreationThatFailsStartsNothing) {
  struct Case {
    const char* name;
    std::string ini;
    int update;
    bool removeLogFolder;
  } cases[] = {
      {"a self-update was applied", "", -1, false},
      {"the debug log cannot be made", "[Log]\r\nDebug=1\r\n", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(c.ini, "");
    if (c.removeLogFolder)
      fs::remove_all(m_home.file("log"));
    m_update = c.update;
    m_events.events.clear();
    CMainFrame& frame = Make(m_parts.All());
    EXPECT_FALSE(frame.LoadFrame());
    EXPECT_EQ(frame.CreateResult(), kCreateFailed);
    EXPECT_TRUE(m_events.events.empty());
    EXPECT_FALSE(m_timers.IsSet(TIMER_START_CERT));
    EXPECT_FALSE(m_timers.IsSet(TIMER_PERIOD_ALIVECHK));
    EXPECT_EQ(g_pMainFrame, nullptr);
    m_frame.reset();
  }
}

TEST_F(MainFrameTest, WithoutTheLocalDatabaseTheFrameExistsButSkipsItsLastStep) {
  fs::create_directories(m_home.file("tarvenix.db"));
  CMainFrame& frame = Loaded();
  EXPECT_EQ(frame.CreateResult(), core::rc::kLocalDbError);
  EXPECT_FALSE(m_timers.IsSet(TIMER_PERIOD_ALIVECHK));
  EXPECT_FALSE(m_events.Has("menu.Load 4"));
  EXPECT_TRUE(m_events.Has("notifier.Create"));
  EXPECT_EQ(m_timers.Remaining(TIMER_START_CERT), 5000);
  EXPECT_EQ(g_pMainFrame, &frame);
}

TEST_F(MainFrameTest, TheStartTimerLogsInAndSchedulesTheFirstSync) {
  struct Case {
    bool startCert;
    bool startRun;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.startCert) + std::to_string(c.startRun));
    Configure("[Option]\r\nStart_Cert=" + std::to_string(c.startCert) +
                  "\r\nWindows_Start_Run=" + std::to_string(c.startRun) + "\r\n",
              "");
    m_cert.logins = 0;
    m_events.events.clear();
    Loaded();
    std::mt19937 same = m_random;
    const unsigned minute = static_cast<unsigned>(same() % 479) + 1;
    m_timers.SetTimer(TIMER_SCHEDULE_SYNC, 1000000);  // an earlier schedule: replaced or killed
    m_timers.Advance(5000);
    EXPECT_FALSE(m_timers.IsSet(TIMER_START_CERT)) << "it fires once";
    EXPECT_TRUE(Logged("(nIDEvent == TIMER_START_CERT) start", core::LOG_INFO));
    EXPECT_EQ(m_cert.logins, c.startCert ? 1 : 0);
    if (c.startRun) {
      EXPECT_EQ(m_timers.Remaining(TIMER_SCHEDULE_SYNC), static_cast<int64_t>(minute) * 60000);
      EXPECT_TRUE(Logged("SYNC db start", core::LOG_INFO, static_cast<int>(minute)));
      EXPECT_FALSE(m_events.Has("sync.Start 스케줄러"));
      // The scheduled sync comes when its minute is up, with the results of the last run forgotten.
      m_timers.Advance(static_cast<uint64_t>(minute) * 60000);
      EXPECT_LT(m_events.IndexOf("sync.Reset"), m_events.IndexOf("sync.Start 스케줄러"));
      EXPECT_GE(m_events.IndexOf("sync.Reset"), 0);
    } else {
      EXPECT_FALSE(m_timers.IsSet(TIMER_SCHEDULE_SYNC));
      EXPECT_TRUE(m_events.Has("sync.Start 스케줄러"));
      EXPECT_FALSE(m_events.Has("sync.Reset"));
    }
    EXPECT_FALSE(m_timers.IsSet(TIMER_SCHEDULE_SYNC)) << "it does not repeat by itself";
    m_frame.reset();
  }
}

TEST_F(MainFrameTest, EachTimerIsKilledWhenItFiresAndRunsItsWork) {
  Configure("", "[Alimi]\r\nRetryCycle=61\r\n");
  struct Case {
    unsigned id;
    const char* event;
    int64_t rearmed;  // -1: not armed again
  } cases[] = {
      {TIMER_TIMEOUT_SYNC, "sync.Timeout", -1},
      {TIMER_TIMEOUT_RETR, "resend.Timer 100002", -1},
      {TIMER_TIMEOUT_RETR_START, "resend.Timer 100003", -1},
      {TIMER_PERIOD_RETR, "resend.Timer 100005", -1},
      {TIMER_PERIOD_ALIMI, "notices.Transmit", 3660000},
      {TIMER_PERIOD_DURCFG, "report.Timer 100008", -1},
      {TIMER_PERIOD_ALIVECHK, "report.Timer 100009", -1},
      {TIMER_TIMEOUT_ALIVECHK, "report.Timer 100010", -1},
  };
  Loaded();
  for (unsigned id : {TIMER_START_CERT, TIMER_PERIOD_ALIMI, TIMER_PERIOD_DURCFG, TIMER_PERIOD_ALIVECHK})
    m_timers.KillTimer(id);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    m_events.events.clear();
    m_timers.SetTimer(c.id, 10);
    m_timers.Advance(10);
    EXPECT_EQ(m_events.events, std::vector<std::string>{c.event});
    EXPECT_EQ(m_timers.Remaining(c.id), c.rearmed);
    m_timers.KillTimer(c.id);
  }
  // A notice period of 0 stops the fetch after this one.
  Edit([](core::CDurCfg& cfg) { cfg.m_alimi.RetryCycle = 0; });
  m_timers.SetTimer(TIMER_PERIOD_ALIMI, 10);
  m_timers.Advance(10);
  EXPECT_FALSE(m_timers.IsSet(TIMER_PERIOD_ALIMI));
  // Without the pieces, their timers do nothing.
  Make({});
  ASSERT_TRUE(m_frame->LoadFrame());
  m_events.events.clear();
  for (unsigned id : {TIMER_TIMEOUT_SYNC, TIMER_TIMEOUT_RETR, TIMER_PERIOD_DURCFG, TIMER_PERIOD_ALIMI})
    m_timers.SetTimer(id, 10);
  m_timers.Advance(10);
  EXPECT_TRUE(m_events.events.empty());
}

TEST_F(MainFrameTest, TheSettingsWindowsMessagesApplyTheNewSettings) {
  Loaded();
  // Saved settings: the start at login follows the option, and the settings window goes.
  for (int run : {1, 0}) {
    Configure("[Option]\r\nWindows_Start_Run=" + std::to_string(run) + "\r\n", "");
    m_events.events.clear();
    Post(plat::WM_CONFIG_APPLIED);
    EXPECT_EQ(fs::exists(plat::AutostartEntryPath("tarvenix")), run == 1);
    EXPECT_EQ(m_events.events, std::vector<std::string>{"windows.CloseSettings"});
  }
  EXPECT_EQ(plat::AutostartEntryPath("tarvenix"), m_home.path() + "/config/autostart/tarvenix.desktop");

  struct Case {
    unsigned message;
    unsigned timer;
    uint32_t minutes;
    int64_t period;
  } cases[] = {
      {plat::WM_RETRYCYCLE_CHANGED, TIMER_PERIOD_RETR, 5, 300000},
      {plat::WM_RETRYCYCLE_CHANGED, TIMER_PERIOD_RETR, 0, -1},
      {plat::WM_ALIMICYCLE_CHANGED, TIMER_PERIOD_ALIMI, 70, 4200000},
      {plat::WM_ALIMICYCLE_CHANGED, TIMER_PERIOD_ALIMI, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::MessageName(c.message) + std::to_string(c.minutes));
    Edit([&](core::CDurCfg& cfg) {
      (c.message == plat::WM_RETRYCYCLE_CHANGED ? cfg.m_sendDur.RetryCycle : cfg.m_alimi.RetryCycle) =
          c.minutes;
    });
    m_timers.SetTimer(c.timer, 1234);
    Post(c.message);
    EXPECT_EQ(m_timers.Remaining(c.timer), c.period);
  }
  EXPECT_EQ(CMainFrame::MinutesToMs(0xFFFFFFFFu), 0x7FFFFFFFu) << "as long as a timer can run";
}

// The resend's answer goes to the resend, which re-arms the request's bound with its run's own
// time-outs: the frame does not take a bound from the settings for it.
TEST_F(MainFrameTest, WorkerRepliesTouchTheirTimeOutsOnlyWhileTheirWorkerExists) {
  Configure("[Server]\r\nTimeOut=4000\r\nTimeOut_Connect=6000\r\n", "");
  CMainFrame& frame = Loaded();
  struct Case {
    unsigned message;
    unsigned timer;
    WorkerSlot& (CMainFrame::*slot)();
    int64_t withWorker;  // the timer afterwards when the slot is taken (-1: killed)
    const char* event;   // what the piece is told when the slot is taken, or null
  } cases[] = {
      {plat::WM_DUR_REPLY, TIMER_TIMEOUT_RETR, &CMainFrame::DurThread, 77, "resend.DurReply"},
      {plat::WM_DUR_PINGDONE, TIMER_TIMEOUT_RETR, &CMainFrame::DurThread, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::MessageName(c.message));
    m_events.events.clear();
    m_timers.SetTimer(c.timer, 77);
    Post(c.message);
    EXPECT_EQ(m_timers.Remaining(c.timer), 77) << "no worker: nothing happens";
    EXPECT_TRUE(m_events.events.empty());
    WorkerSlot& slot = (frame.*c.slot)();
    slot.Set(std::make_unique<plat::Worker<PostingWorker>>(*frame.Window()));
    Post(c.message);
    EXPECT_EQ(m_timers.Remaining(c.timer), c.withWorker);
    EXPECT_EQ(m_events.events, c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{});
    slot.Quit();
    m_timers.KillTimer(c.timer);
  }
  EXPECT_TRUE(frame.JoinWorkers());
  // The sync step's and the keep-alive's answers go to their pieces, which keep their own time-outs.
  Post(plat::WM_DB_REPLY);
  Post(plat::WM_ALIVE_REPLY);
  Post(plat::WM_ALIVE_COMPLETE);
  EXPECT_TRUE(m_events.Has("sync.DbReply"));
  EXPECT_TRUE(m_events.Has("report.AliveReply"));
  EXPECT_TRUE(m_events.Has("report.AliveComplete"));
}

TEST_F(MainFrameTest, CompletionsRunTheirCallbackWithItsArgument) {
  Loaded();
  static int calls = 0;
  static plat::LParam seen = 0;
  calls = 0;
  const plat::CompletionFn callback = [](plat::LParam argument) {
    ++calls;
    seen = argument;
  };
  Post(plat::WM_DUR_COMPLETE, plat::CompletionToWParam(callback), 4242);
  Post(plat::WM_DUR_COMPLETE, 0, 1);  // no callback: nothing
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, 4242);
}

TEST_F(MainFrameTest, AComponentUpdateNoticeAsksForARestartByHand) {
  tvxtest::RecordingMessageSink messages;
  tvxtest::ScopedMessageSink installed(messages);
  Loaded();
  for (plat::LParam which : {1, 2, 3, 0})
    Post(plat::WM_COMPONENT_UPDATED, 0, which);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(
      messages.shown[0].text,
      u"Tarvenix 프로그램 최신 버전이 다운로드 됐습니다.\n Tarvenix 프로그램의 정상적인 운용을 위해서는 "
      u"Tarvenix을 수동으로 재시작해 주십시오.");
  EXPECT_EQ(
      messages.shown[1].text,
      u"KSign 라이브러리 최신 버전이 다운로드 됐습니다.\n Tarvenix e 프로그램의 정상적인 운용을 위해서는 "
      u"Tarvenix를 수동으로 재시작해 주십시오.");
  for (const auto& shown : messages.shown) {
    EXPECT_FALSE(shown.common);
    EXPECT_EQ(shown.flags, ui::MB_OK);
  }
}

TEST_F(MainFrameTest, WhatTheCheckPathAsksOfTheShellGoesToItsPieces) {
  tvxtest::RecordingMessageSink messages;
  tvxtest::ScopedMessageSink installed(messages);
  CMainFrame& frame = Loaded();
  net::ShellServices& shell = net::Shell();
  ASSERT_EQ(&shell, &frame);
  m_events.events.clear();
  EXPECT_EQ(shell.StartSyncUser("청구"), 16000);
  EXPECT_EQ(shell.StartRetransmit("청구"), 0);
  EXPECT_EQ(shell.TransmitAlimi(), 0);
  EXPECT_TRUE(shell.OpenPortalPage("M001"));
  EXPECT_TRUE(shell.OpenHelpTopic("/opt/t/help/index.htm"));
  const std::vector<std::string> expected = {"sync.Start 청구", "resend.Start 청구", "notices.Transmit",
                                             "pages.Portal M001", "pages.Help /opt/t/help/index.htm"};
  EXPECT_EQ(m_events.events, expected);
  shell.SetResendTimer(600000);
  EXPECT_EQ(m_timers.Remaining(TIMER_PERIOD_RETR), 600000);
  EXPECT_EQ(TIMER_PERIOD_RETR, net::ShellServices::kResendTimerId);
  shell.ShowMessage("요양기관코드 설정이 안되었습니다.");
  // Without the pages: the portal is not ready, and no topic shows.
  Make({});
  ASSERT_TRUE(m_frame->LoadFrame());
  EXPECT_FALSE(m_frame->OpenPortalPage("M001"));
  EXPECT_FALSE(m_frame->OpenHelpTopic("/opt/t/help/index.htm"));
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_TRUE(messages.shown[0].common);
  EXPECT_EQ(messages.shown[0].text, u"요양기관코드 설정이 안되었습니다.");
  EXPECT_TRUE(messages.shown[1].common);
  EXPECT_EQ(messages.shown[1].text, u"서비스를 준비중 입니다.");
}

TEST_F(MainFrameTest, CommandsGoToTheApplicationOrToTheirPiece) {
  Loaded();
  const struct {
    unsigned id;
    const char* event;
  } cases[] = {
      {ID_APP_ABOUT, "app 57664"},
      {ID_APP_EXIT, "app 57665"},
      {CMainFrame::kCmdSyncNow, "sync.Start 트레이"},
      {CMainFrame::kCmdRetransmitNow, "resend.Start 트레이"},
      {CMainFrame::kCmdSyncDrugDb, "sync.DrugDb"},
  };
  for (const auto& c : cases) {
    Post(plat::WM_COMMAND, c.id);
    EXPECT_EQ(m_events.events.back(), c.event) << c.id;
  }
  EXPECT_FALSE(m_events.Has("app 32789"));
}

TEST_F(MainFrameTest, ClosingEndsTheBackgroundWorkInOrderAndTakesNothingAfterwards) {
  CMainFrame& frame = Loaded();
  int completions = 0;
  auto alive = std::make_unique<plat::Worker<PostingWorker>>(*frame.Window());
  auto db = std::make_unique<plat::Worker<PostingWorker>>(*frame.Window());
  auto dur = std::make_unique<plat::Worker<PostingWorker>>(*frame.Window());
  PostingWorker* late = dur.get();
  for (PostingWorker* w : {alive.get(), db.get(), dur.get()})
    ASSERT_TRUE(w->Resume());
  // The resend worker is in the middle of a job whose completion comes after the close.
  late->PostThreadMessage(PostingWorker::kPostLater, 0, reinterpret_cast<plat::LParam>(&completions));
  frame.AliveThread().Set(std::move(alive));
  frame.DbThread().Set(std::move(db));
  frame.DurThread().Set(std::move(dur));
  m_events.events.clear();

  Post(plat::WM_CLOSE);
  const std::vector<std::string> expected = {"scheduler.Stop", "windows.CloseForShutdown", "menu.Save",
                                             "endLoop"};
  EXPECT_EQ(m_events.events, expected);
  EXPECT_TRUE(frame.IsClosed());
  EXPECT_FALSE(frame.AliveThread().IsSet());
  EXPECT_FALSE(frame.DbThread().IsSet());
  EXPECT_FALSE(frame.DurThread().IsSet());
  for (unsigned id = TIMER_TIMEOUT_SYNC; id <= TIMER_TIMEOUT_ALIVECHK; ++id)
    EXPECT_FALSE(m_timers.IsSet(id)) << id;

  // The late completion is dropped, and nothing else reaches the closed frame.
  late->go.Set();
  EXPECT_TRUE(frame.JoinWorkers());
  QCoreApplication::processEvents();
  Post(plat::WM_CLOSE);
  Post(plat::WM_ALIVE_COMPLETE);
  m_timers.Advance(10000000);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(m_events.events, expected);
  m_frame.reset();
}

TEST_F(MainFrameTest, ACompletionPostedWhileTheFrameIsDestroyedNeverRuns) {
  CMainFrame& frame = Loaded();
  int completions = 0;
  auto worker = std::make_unique<plat::Worker<PostingWorker>>(*frame.Window());
  PostingWorker* raw = worker.get();
  ASSERT_TRUE(raw->Resume());
  raw->PostThreadMessage(PostingWorker::kPostLater, 0, reinterpret_cast<plat::LParam>(&completions));
  frame.DurThread().Set(std::move(worker));
  raw->go.Set();
  // The frame goes while the worker may be posting: the destructor ends and joins it before the
  // window goes, and what it posted is dropped.
  m_frame.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(completions, 0);
}

// The frame is what the notice fetch works on: its background send slot, its notice list, its notifier
// and its message box.
TEST_F(MainFrameTest, TheNoticeFetchWorksOnTheFramesSlotListNotifierAndBox) {
  Configure("", "[Alimi]\r\nExitMsg=1\r\n");
  tvxtest::RecordingMessageSink messages;
  tvxtest::ScopedMessageSink installed(messages);
  CNoticeFetch notices(plat::SystemClock());
  FrameParts parts = m_parts.All();
  parts.notices = &notices;
  CMainFrame& frame = Loaded(parts);

  // While a resend or a settings report holds the slot, the fetch refuses and asks nothing.
  auto dur = std::make_unique<plat::Worker<PostingWorker>>(*frame.Window());
  ASSERT_TRUE(dur->Resume());
  frame.DurThread().Set(std::move(dur));
  EXPECT_TRUE(frame.HasBackgroundSendThread());
  EXPECT_EQ(frame.TransmitAlimi(), 12006);
  EXPECT_TRUE(messages.shown.empty());
  frame.DurThread().Quit();
  EXPECT_FALSE(frame.HasBackgroundSendThread());
  // Then it runs: without an institution code it says so in the frame's box.
  EXPECT_EQ(frame.TransmitAlimi(), 13001);
  EXPECT_EQ(messages.Texts(), std::vector<std::u16string>{u"요양기관코드 설정이 안되었습니다."});

  // A notice goes to the frame's notifier; a frame without one shows nothing and takes it all the same.
  m_events.events.clear();
  frame.Notifier().Show(u"점검");
  EXPECT_EQ(m_events.events, std::vector<std::string>{"notifier.Show 점검"});
  parts.notifier = nullptr;
  CMainFrame& bare = Loaded(parts);
  m_events.events.clear();
  bare.Notifier().Hide();
  bare.Notifier().Show(u"점검");
  EXPECT_TRUE(m_events.events.empty());
}

}  // namespace
