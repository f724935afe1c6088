// The start-up and shutdown in this process, on a temporary program folder and the test's session bus:
// each step that can fail, a second instance, a self-update's start, the registration runs, the
// housekeeping and notice steps, the close order and the application's commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "core/codes/ResultCodes.h"
#include "core/settings/DurCfg.h"
#include "net/updates/SelfUpdate.h"
#include "platform/files/IniFile.h"
#include "platform/install/Autostart.h"
#include "platform/processes/InstanceLock.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "platform/threads/TimerSet.h"
#include "platform/time/Clock.h"
#include "shell/background/ComponentSync.h"
#include "shell/background/CronThread.h"
#include "shell/background/ReportAndAliveCheck.h"
#include "shell/background/UnsentResend.h"
#include "shell/boxes/AboutDlg.h"
#include "shell/frame/MainFrame.h"
#include "shell/startup/QuvaDurApp.h"
#include "shell/startup/SecondStart.h"
#include "shell/startup/StartupFiles.h"
#include "shell/startup/StartupServices.h"
#include "tests/shell/support/RecordingFrameParts.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/WidgetApp.h"

namespace {

using namespace shell;
namespace fs = std::filesystem;

// The services of a start in a test: a fake clock and pause, failing steps on demand, recording
// pieces, virtual-time timers and a bus name of its own.
class TestServices : public StartupServices {
 public:
  explicit TestServices(tvxtest::FrameEvents& events) : m_events(events), parts(events) {
    static int serial = 0;
    name = QStringLiteral("kr.quva.QuvaDurTest.p%1.n%2").arg(::getpid()).arg(++serial);
  }

  bool StopRequested() override { return stop && stop(); }
  plat::Clock& Clock() override { return clock; }
  void Sleep(unsigned ms) override {
    ++polls;
    clock.Advance(ms);
    if (polls == releaseAfter && holder)
      holder->Release();
  }
  bool InitializeFolders() override { return foldersOk && StartupServices::InitializeFolders(); }
  bool ReachBus() override { return busOk && StartupServices::ReachBus(); }
  QDBusConnection Bus() override { return QDBusConnection::sessionBus(); }
  QString ServiceName() override { return name; }
  bool ShowRunningProgram(uint32_t lockHolder) override {
    m_events.Add("showRunning");
    return StartupServices::ShowRunningProgram(lockHolder);
  }
  bool InitializeCertificates(const std::string& folder) override {
    m_events.Add("cert.Init " + folder);
    return certOk;
  }
  void ReleaseCertificates() override { m_events.Add("cert.Release"); }
  int UpdateTarvenix() override { return update; }
  void UpdateOrbalith() override { m_events.Add("update.Orbalith"); }
  plat::TimerSet& FrameTimers() override { return timers; }
  FrameParts Parts() override {
    FrameParts own = ownBackground ? StartupServices::Parts() : parts.All();
    if (ownBackground)
      own.tray = &parts.tray;
    if (!menuWindow)
      own.menuWindow = nullptr;
    return own;
  }
  void EndLoop() override { m_events.Add("endLoop"); }

  tvxtest::FrameEvents& m_events;
  tvxtest::RecordingFrameParts parts;
  plat::FakeClock clock{{2026, 12, 12, 9, 0, 0, 0, 6}, 1000};
  plat::FakeTimerSet timers;
  QString name;
  int polls = 0;
  int releaseAfter = -1;
  plat::InstanceLock* holder = nullptr;
  std::function<bool()> stop;  // whether a stop has been asked for by now
  bool foldersOk = true, busOk = true, certOk = true;
  bool ownBackground = false;  // the program's own sync, resend, report and scheduler
  bool menuWindow = true;      // false: a program without a display, as a bus activation starts it
  int update = 0;
};

// What the log files of the program folder hold, in one text.
std::string LogFiles(const tvxtest::TempHome& home) {
  std::string text;
  for (const auto& file : fs::directory_iterator(home.file("log")))
    text += home.read("log/" + file.path().filename().string());
  return text;
}

class QuvaDurAppTest : public ::testing::Test, tvxtest::WithWidgetApp {
 public:
  QuvaDurAppTest() {
    setenv("XDG_DATA_HOME", m_home.file("share").c_str(), 1);
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd))
      cwd_ = cwd;
  }
  ~QuvaDurAppTest() override {
    m_app.reset();
    unsetenv("XDG_DATA_HOME");
    if (!cwd_.empty()) [[maybe_unused]]
      int back = ::chdir(cwd_.c_str());
  }

  bool Start(QStringList switches = {}) {
    switches.prepend(QStringLiteral("tarvenix"));
    m_app = std::make_unique<CQuvaDurApp>(switches, m_services);
    return m_app->InitInstance();
  }

  bool NameClaimed() const {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(m_services.name).value();
  }
  std::optional<std::string> InstallPath() const {
    return plat::Registry(plat::RegistryStore::Volatile).GetString(kInstallKey, "path");
  }
  fs::path ServiceFile() const {
    return fs::path(m_home.file("share/dbus-1/services")) / (m_services.name.toStdString() + ".service");
  }
  bool Autostart() const { return fs::exists(plat::AutostartEntryPath("tarvenix")); }
  // What a second start on a connection of its own learns from the program named `name`, while this
  // thread serves the running program.
  RunningProgram AskAsASecondStart(const QString& name) {
    std::atomic<bool> answered{false};
    RunningProgram running;
    std::thread second([&] {
      QDBusConnection bus =
          QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
      running = AskRunningProgramToShowMenuWindow(bus, name);
      answered = true;
    });
    tvxtest::RunUntil([&] { return answered.load(); }, kAskTimeoutMs + 5000);
    second.join();
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
    return running;
  }

  tvxtest::TempHome m_home;
  std::string cwd_;
  tvxtest::FrameEvents m_events;
  TestServices m_services{m_events};
  tvxtest::RecordingMessageSink m_messages;
  tvxtest::ScopedMessageSink installed_{m_messages};
  std::unique_ptr<CQuvaDurApp> m_app;
};

TEST_F(QuvaDurAppTest, AStartMakesTheResidentProgramAndItsCloseUndoesItInOrder) {
  m_home.write("tarvenix.ini", "[Option]\r\nWindows_Start_Run=1\r\n");
  m_home.write("Tarvenix.2026-12-01_10-00-00_tarvenix", "old program");
  m_home.write("backup/Tarvenix.2026-12-01_10-00-00_tarvenix", "older copy");
  m_home.write("Sched.ini", "[SyncDB]\r\nAdminCode=12345678\r\n");
  core::g_strAdminCodeA.Set("");
  ASSERT_TRUE(Start({QStringLiteral("-Embedding")}));
  EXPECT_EQ(m_app->ExitCode(), 0);
  EXPECT_TRUE(m_app->HoldsInstanceLock());
  EXPECT_TRUE(m_app->StartedByCom());
  EXPECT_TRUE(net::g_bStartedForAutomation);
  EXPECT_TRUE(NameClaimed());
  EXPECT_EQ(InstallPath(), m_home.path());
  EXPECT_TRUE(fs::exists(ServiceFile()));
  EXPECT_TRUE(Autostart());
  EXPECT_TRUE(fs::is_directory(m_home.file("log")));
  EXPECT_TRUE(fs::is_directory(m_home.file("backup/unzip")));
  EXPECT_TRUE(fs::exists(m_home.file("tarvenix.db")));
  EXPECT_EQ(core::g_strAdminCodeA.Get(), "12345678") << "the last run's institution code, for the headers";
  EXPECT_FALSE(fs::exists(m_home.file("Tarvenix.2026-12-01_10-00-00_tarvenix")));
  EXPECT_EQ(m_home.read("backup/Tarvenix.2026-12-01_10-00-00_tarvenix"), "old program");
  EXPECT_EQ(fs::current_path(), fs::path(m_home.path()));
  ASSERT_NE(m_app->MainFrame(), nullptr);
  EXPECT_EQ(g_pMainFrame, m_app->MainFrame());
  EXPECT_TRUE(m_services.timers.IsSet(TIMER_START_CERT));
  EXPECT_EQ(m_events.IndexOf("cert.Init " + m_home.path()), 0);
  EXPECT_TRUE(m_events.Has("update.Orbalith"));
  // The classes served: every one the check layer registers.
  EXPECT_NE(m_app->Classes().Find(u"QuvaDur.Prescription"), nullptr);
  EXPECT_NE(m_app->Classes().Find(u"QuvaDur.ResultSet"), nullptr);

  // Closed by the tray's exit (or a signal): the frame's close, then the rest.
  m_events.events.clear();
  m_app->MainFrame()->Window()->Post(plat::WM_CLOSE, 0, 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(m_events.Has("endLoop"));
  EXPECT_EQ(m_app->ExitInstance(), 0);
  const std::vector<std::string> expected = {"scheduler.Stop", "windows.CloseForShutdown", "menu.Save",
                                             "endLoop",        "windows.DestroyAll",       "cert.Release"};
  EXPECT_EQ(m_events.events, expected);
  EXPECT_FALSE(NameClaimed());
  EXPECT_FALSE(m_app->HoldsInstanceLock());
  EXPECT_EQ(g_pMainFrame, nullptr);
  plat::InstanceLock next(CQuvaDurApp::kInstanceLockName);
  EXPECT_EQ(next.TryAcquire(), plat::InstanceLock::Result::Acquired);
}

TEST_F(QuvaDurAppTest, TheProgramRunsItsOwnBackgroundWorkOnTheFramesTimersAndSlots) {
  // A check server that refuses the keep-alive's connect.
  m_home.write("tarvenix.ini", "[Server]\r\nHost2=127.0.0.1\r\nPort2=1\r\n");
  m_services.ownBackground = true;
  ASSERT_TRUE(Start());
  CMainFrame& frame = *m_app->MainFrame();
  const FrameParts& parts = frame.Parts();
  ASSERT_NE(dynamic_cast<ComponentSync*>(parts.sync), nullptr);
  ASSERT_NE(dynamic_cast<UnsentResend*>(parts.resend), nullptr);
  ASSERT_NE(dynamic_cast<ReportAndAliveCheck*>(parts.report), nullptr);
  const auto* scheduler = dynamic_cast<CCronThread*>(parts.scheduler);
  ASSERT_NE(scheduler, nullptr);
  EXPECT_TRUE(scheduler->IsRunning()) << "started by the frame's creation";
  EXPECT_EQ(&frame.DbThread(), &m_services.Workers().db);
  EXPECT_EQ(&frame.DurThread(), &m_services.Workers().dur);
  EXPECT_EQ(&frame.AliveThread(), &m_services.Workers().alive);

  // Without an institution code the sync and the resend refuse through the frame.
  EXPECT_EQ(frame.StartSyncUser("청구"), core::rc::kBadAdminCode);
  EXPECT_EQ(frame.StartRetransmit("청구"), core::rc::kBadAdminCode);
  // The keep-alive runs on the frame's timer and shows its outcome on the frame's tray icon.
  m_services.timers.Advance(ReportAndAliveCheck::kAliveMs);
  EXPECT_TRUE(m_events.Has("tray.Icon 395"));
  EXPECT_FALSE(frame.AliveThread().IsSet());
  EXPECT_TRUE(m_services.timers.IsSet(TIMER_PERIOD_ALIVECHK));

  EXPECT_EQ(m_app->ExitInstance(), 0);
  EXPECT_FALSE(scheduler->IsRunning()) << "stopped by the frame's close";
}

struct FailingStep {
  const char* name;
  void (*arrange)(QuvaDurAppTest&);
  bool commonMessage;
  const char16_t* text;  // null: nothing shown
  bool installPath;      // written before the failing step
  bool registered;
  bool frame;  // the frame existed and was closed
};

class FailingStepTest : public QuvaDurAppTest, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(FailingStepTest, EndsTheStartWithItsMessageAndNothingLater) {
  const FailingStep& c = GetParam();
  c.arrange(*this);
  EXPECT_FALSE(Start());
  EXPECT_EQ(m_app->ExitCode(), 1);
  if (!c.text) {
    EXPECT_TRUE(m_messages.shown.empty());
  } else {
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].common, c.commonMessage);
    EXPECT_EQ(m_messages.shown[0].text, c.text);
  }
  EXPECT_EQ(InstallPath().has_value(), c.installPath);
  EXPECT_EQ(fs::exists(ServiceFile()), c.registered);
  EXPECT_EQ(m_events.Has("endLoop"), c.frame);
  EXPECT_EQ(m_events.Has("scheduler.Stop"), c.frame);
  EXPECT_FALSE(NameClaimed());
  EXPECT_FALSE(m_events.Has("update.Orbalith"));
  EXPECT_FALSE(m_events.Has("notices.LoadArchive"));
  EXPECT_FALSE(Autostart());
  EXPECT_FALSE(fs::exists(m_home.file("Sched.ini")));  // the notice step did not run
  m_app->ExitInstance();
  EXPECT_FALSE(m_app->HoldsInstanceLock());
  EXPECT_EQ(g_pMainFrame, nullptr);
  // The certificate layer is released exactly when its set-up was tried.
  EXPECT_EQ(m_events.Has("cert.Release"), m_events.Has("cert.Init " + m_home.path()) ||
                                              m_events.Has("cert.Init " + m_home.file("file/home")));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailingStepTest,
    ::testing::Values(
        FailingStep{"folders", [](QuvaDurAppTest& test) { test.m_services.foldersOk = false; }, true,
                    u"[_GetGlobalManager().Initialize()]DUR 점검 프로그램이 정상적으로 초기화되지 "
                    u"못했습니다.\r\n재설치해 주십시오.",
                    false, false, false},
        FailingStep{
            "bus", [](QuvaDurAppTest& test) { test.m_services.busOk = false; }, false,
            u"세션 버스(D-Bus)에 연결할 수 없어 청구 프로그램의 요청을 받을 수 없습니다.\r\n데스크톱에 "
            u"로그인한 세션에서 프로그램을 다시 실행해 주십시오.",
            true, false, false},
        FailingStep{"certificates", [](QuvaDurAppTest& test) { test.m_services.certOk = false; }, true,
                    u"[g_pCert->DoInitialize]DUR 점검 프로그램이 정상적으로 설치되지 못했습니다.\r\n재설치해 "
                    u"주십시오.",
                    true, false, false},
        FailingStep{"settings",
                    [](QuvaDurAppTest& test) {
                      test.m_home.write("file", "");
                      setenv("TARVENIX_HOME", test.m_home.file("file/home").c_str(), 1);
                    },
                    false, nullptr, true, true, false},
        // The frame cannot make the debug log that [Log] Debug asks for: "log" is no folder.
        FailingStep{"frame",
                    [](QuvaDurAppTest& test) {
                      test.m_home.write("tarvenix.ini", "[Log]\r\nDebug=1\r\n");
                      test.m_home.write("log", "");
                    },
                    false, nullptr, true, true, false},
        FailingStep{"localDatabase",
                    [](QuvaDurAppTest& test) { fs::create_directories(test.m_home.file("tarvenix.db")); },
                    false, nullptr, true, true, false}),
    [](const ::testing::TestParamInfo<FailingStep>& instance) { return std::string(instance.param.name); });

// A self-update applied while the frame is made has started the updated program, which takes over: the
// start ends there, with 0, as a start that went as it should.
TEST_F(QuvaDurAppTest, AnAppliedSelfUpdateEndsTheStartWithZero) {
  m_services.update = -1;
  EXPECT_FALSE(Start());
  EXPECT_EQ(m_app->ExitCode(), 0);
  EXPECT_TRUE(m_messages.shown.empty());
  EXPECT_FALSE(NameClaimed());
  EXPECT_FALSE(m_events.Has("update.Orbalith"));
  EXPECT_EQ(m_app->ExitInstance(), 0);
  EXPECT_FALSE(m_app->HoldsInstanceLock());
}

TEST_F(QuvaDurAppTest, ATakenBusNameEndsTheStartAfterEverythingElseWithoutAMessage) {
  QDBusConnection other =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("squatter"));
  ASSERT_TRUE(other.registerService(m_services.name));
  EXPECT_FALSE(Start());
  EXPECT_EQ(m_app->ExitCode(), 1);
  EXPECT_TRUE(m_messages.shown.empty());
  EXPECT_TRUE(m_events.Has("update.Orbalith"));
  EXPECT_TRUE(m_events.Has("endLoop"));
  EXPECT_TRUE(other.interface()->isServiceRegistered(m_services.name).value());
  m_app->ExitInstance();
  EXPECT_FALSE(m_app->HoldsInstanceLock());
  other.unregisterService(m_services.name);
  QDBusConnection::disconnectFromBus(QStringLiteral("squatter"));
}

TEST_F(QuvaDurAppTest, ASecondInstanceLeavesBeforeItChangesAnything) {
  plat::InstanceLock first(CQuvaDurApp::kInstanceLockName);
  ASSERT_EQ(first.TryAcquire(), plat::InstanceLock::Result::Acquired);
  const std::u16string holder = QString::number(::getpid()).toStdU16String();
  const struct {
    const char* switches;
    int exitCode;
    int polls;
  } cases[] = {
      {"", 0, 0},
      // Started by the bus, it waits for the holder to take the bus name; nobody does here.
      {"-Embedding", 1, CQuvaDurApp::kLockHolderWaitMs / CQuvaDurApp::kAutoUpdatePollMs},
      {"/autoupdate", 0, 0},  // only "/AutoUpdate" waits for the previous instance
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches);
    m_services.polls = 0;
    EXPECT_FALSE(Start(*c.switches ? QStringList{QLatin1String(c.switches)} : QStringList{}));
    EXPECT_EQ(m_app->ExitCode(), c.exitCode);
    EXPECT_EQ(m_services.polls, c.polls);
    // A start from the menu that reaches no window says so (here nothing answers at the bus name), naming
    // the process that holds the lock and how to end it, also when it is stopped or hangs.
    if (*c.switches) {
      EXPECT_TRUE(m_messages.shown.empty());
    } else {
      ASSERT_EQ(m_messages.shown.size(), 1u);
      const std::u16string& text = m_messages.shown[0].text;
      for (const std::u16string& part :
           {std::u16string(u"연결할 수 없습니다"), u"프로세스 번호 " + holder,
            u"kill -CONT " + holder + u"; kill " + holder, u"kill -KILL " + holder})
        EXPECT_NE(text.find(part), std::u16string::npos) << plat::Utf16ToUtf8(text);
      m_messages.shown.clear();
    }
    EXPECT_FALSE(InstallPath().has_value());
    EXPECT_FALSE(fs::exists(ServiceFile()));
    EXPECT_FALSE(fs::exists(m_home.file("log")));
    EXPECT_FALSE(NameClaimed());
    EXPECT_FALSE(m_events.Has("cert.Init " + m_home.path()));
    // Only a start without arguments (the menu entry) asks the running program to show its window.
    EXPECT_EQ(m_events.Has("showRunning"), !*c.switches);
    EXPECT_TRUE(first.IsHeld());
    m_events.events.clear();
    m_app.reset();
  }
}

// A copy the bus started for a client while another program holds the lock ends with 0 as soon as that
// program owns the bus name (the bus hands the client to it); when it does not within the wait (stopped,
// hung, or on another session's bus), with 1, which the bus answers the client at once, and its log
// names the holder and how to end it.
TEST_F(QuvaDurAppTest, ACopyTheBusStartedEndsWithAFailureWhenTheLockHolderDoesNotServeTheBus) {
  plat::InstanceLock first(CQuvaDurApp::kInstanceLockName);
  ASSERT_EQ(first.TryAcquire(), plat::InstanceLock::Result::Acquired);
  m_home.write("tarvenix.ini", "[Log]\r\nLog=1\r\n");
  fs::create_directories(m_home.file("log"));
  const std::string pid = std::to_string(::getpid());
  QDBusConnection holder =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("lock-holder"));
  const struct {
    const char* name;
    bool served;
    int exitCode;
    int polls;
  } cases[] = {
      {"the holder owns the name", true, 0, 0},
      {"nobody owns the name", false, 1, CQuvaDurApp::kLockHolderWaitMs / CQuvaDurApp::kAutoUpdatePollMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.served) {
      ASSERT_TRUE(holder.registerService(m_services.name));
    }
    m_services.polls = 0;
    EXPECT_FALSE(Start({QStringLiteral("-Embedding")}));
    EXPECT_EQ(m_app->ExitCode(), c.exitCode);
    EXPECT_EQ(m_services.polls, c.polls);
    EXPECT_TRUE(m_messages.shown.empty());
    EXPECT_FALSE(m_events.Has("cert.Init " + m_home.path()));
    const std::string log = LogFiles(m_home);
    EXPECT_EQ(log.find("holds the instance lock") != std::string::npos, !c.served) << log;
    if (!c.served) {
      for (const std::string& part :
           {"process " + pid, "\"kill -CONT " + pid + "; kill " + pid + "\"", "\"kill -KILL " + pid + "\""})
        EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
    }
    holder.unregisterService(m_services.name);
    m_app.reset();
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("lock-holder"));
}

// The running program answers a second start over its bus name: its menu window shows. A start from
// the menu looks for a notification area a few seconds after it has finished; a billing program's or
// a self-update's start does not.
TEST_F(QuvaDurAppTest, ASecondStartReachesTheRunningProgramsMenuWindowOverItsBusName) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(m_services.timers.Remaining(TIMER_LOOK_FOR_TRAY), static_cast<int64_t>(CMainFrame::kTrayWaitMs));
  auto ask = [this](const QString& name) {
    return AskAsASecondStart(name);
  };
  EXPECT_EQ(ask(m_services.name).answer, RunningProgram::Answer::Shown);
  EXPECT_TRUE(m_events.Has("menuWindow.Show"));
  // A name nobody owns is not started for it: the second start learns that nothing answers there.
  const RunningProgram none = ask(m_services.name + QStringLiteral(".none"));
  EXPECT_EQ(none.answer, RunningProgram::Answer::NotReached);
  EXPECT_EQ(none.pid, 0u);
  EXPECT_TRUE(none.error.startsWith(QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")))
      << none.error.toStdString();
  m_app->ExitInstance();
  EXPECT_FALSE(NameClaimed());

  for (const char* switches : {"-Embedding", "/AutoUpdate"}) {
    SCOPED_TRACE(switches);
    ASSERT_TRUE(Start({QLatin1String(switches)}));
    EXPECT_FALSE(m_services.timers.IsSet(TIMER_LOOK_FOR_TRAY));
    m_app->ExitInstance();
  }
}

// A running program that has no menu window to show (started by bus activation without a display) or
// whose frame is closed answers a second start with an error, so the second start says that nothing
// was shown instead of ending as if the window had opened.
TEST_F(QuvaDurAppTest, ARunningProgramWithNoMenuWindowToShowAnswersASecondStartWithAnError) {
  struct Case {
    const char* name;
    bool menuWindow;
    bool frameClosed;
  } cases[] = {
      {"no menu window", false, false},
      {"the frame closed", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_services.menuWindow = c.menuWindow;
    ASSERT_TRUE(Start());
    if (c.frameClosed)
      m_app->MainFrame()->OnClose();
    m_events.events.clear();
    const RunningProgram running = AskAsASecondStart(m_services.name);
    EXPECT_EQ(running.answer, RunningProgram::Answer::NoWindow);
    EXPECT_EQ(running.pid, static_cast<uint32_t>(::getpid()));
    EXPECT_TRUE(running.error.startsWith(QStringLiteral("org.freedesktop.DBus.Error.Failed")))
        << running.error.toStdString();
    EXPECT_FALSE(m_events.Has("menuWindow.Show"));
    m_app->ExitInstance();
    m_app.reset();
  }
}

// The box of a second start that saw no window says what runs (by process id when it is known), why
// nothing shows, and the command that ends it; one that did not answer may be stopped (continued first,
// or it would not act on the signal) or hang (then ended at once).
TEST(SecondStartBox, SaysWhatRunsWhyNothingShowsAndHowToEndIt) {
  using Answer = RunningProgram::Answer;
  const struct {
    Answer answer;
    uint32_t pid;
    std::vector<std::u16string> says;
    std::vector<std::u16string> never;
  } cases[] = {
      {Answer::NoWindow,
       4321,
       {u"tarvenix, 프로세스 번호 4321", u"화면 없이 실행 중", u"\n    kill 4321"},
       {u"-KILL", u"-CONT", u"pkill"}},
      {Answer::NoAnswer,
       4321,
       {u"프로세스 번호 4321", u"응답하지 않습니다", u"작업이 끝난 뒤 창이 열립니다",
        u"\n    kill -CONT 4321; kill 4321\n", u"\n    kill -KILL 4321"},
       {u"pkill"}},
      {Answer::NotReached,
       0,
       {u"(tarvenix)", u"연결할 수 없습니다", u"\n    pkill -CONT -x tarvenix; pkill -x tarvenix\n",
        u"\n    pkill -KILL -x tarvenix"},
       {u"프로세스 번호"}},
      {Answer::NotReached,
       77,
       {u"프로세스 번호 77", u"kill -CONT 77; kill 77", u"kill -KILL 77"},
       {u"pkill"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    SCOPED_TRACE(c.pid);
    RunningProgram running;
    running.answer = c.answer;
    running.pid = c.pid;
    const std::u16string text = WhyNoWindowText(running);
    EXPECT_EQ(text.rfind(u"DUR 점검 프로그램(tarvenix", 0), 0u) << plat::Utf16ToUtf8(text);
    for (const std::u16string& part : c.says)
      EXPECT_NE(text.find(part), std::u16string::npos) << plat::Utf16ToUtf8(part);
    for (const std::u16string& part : c.never)
      EXPECT_EQ(text.find(part), std::u16string::npos) << plat::Utf16ToUtf8(part);
  }
}

TEST_F(QuvaDurAppTest, ASelfUpdatesStartWaitsForThePreviousInstance) {
  plat::InstanceLock previous(CQuvaDurApp::kInstanceLockName);
  ASSERT_EQ(previous.TryAcquire(), plat::InstanceLock::Result::Acquired);
  // The previous instance ends while the new one waits: it starts after three looks.
  m_services.holder = &previous;
  m_services.releaseAfter = 3;
  ASSERT_TRUE(Start({QStringLiteral("/AutoUpdate")}));
  EXPECT_EQ(m_services.polls, 3);
  EXPECT_TRUE(m_app->HoldsInstanceLock());
  EXPECT_TRUE(m_messages.shown.empty());
  m_app->ExitInstance();

  // It never ends: after 300000 ms the new one gives up and asks for a start by hand.
  ASSERT_EQ(previous.TryAcquire(), plat::InstanceLock::Result::Acquired);
  m_services.polls = 0;
  m_services.releaseAfter = -1;
  const uint64_t before = m_services.clock.TickCount();
  EXPECT_FALSE(Start({QStringLiteral("/AutoUpdate")}));
  EXPECT_EQ(m_app->ExitCode(), 1);
  EXPECT_EQ(m_services.polls, 1500);
  EXPECT_EQ(m_services.clock.TickCount() - before, 300000u);
  ASSERT_EQ(m_messages.shown.size(), 1u);
  EXPECT_TRUE(m_messages.shown[0].common);
  EXPECT_EQ(
      m_messages.shown[0].text,
      u"DUR 점검 새 시스템이 프로그램이 정상적으로 실행되지 못했습니다.\r\n수동으로 재 시작하여 주십시오.");
  EXPECT_FALSE(m_app->HoldsInstanceLock());
  EXPECT_TRUE(previous.IsHeld());
  // The switch counts only first and spelled exactly so.
  m_services.polls = 0;
  EXPECT_FALSE(Start({QStringLiteral("-Embedding"), QStringLiteral("/AutoUpdate")}));
  EXPECT_EQ(m_services.polls, CQuvaDurApp::kLockHolderWaitMs / CQuvaDurApp::kAutoUpdatePollMs)
      << "a second instance started by the bus, which waits for the name only";
  EXPECT_EQ(m_app->ExitCode(), 1) << "nobody serves the bus";
}

// A stop asked for during the start (a signal) ends it after the running step, with 0 and no message:
// a self-update's wait for a previous instance that never ends at its next look, and a start whose frame
// exists with the frame's close, before the bus name is claimed.
TEST_F(QuvaDurAppTest, AStopAskedForDuringTheStartEndsItAfterTheRunningStep) {
  plat::InstanceLock previous(CQuvaDurApp::kInstanceLockName);
  ASSERT_EQ(previous.TryAcquire(), plat::InstanceLock::Result::Acquired);
  m_services.stop = [this] {
    return m_services.polls >= 3;
  };
  EXPECT_FALSE(Start({QStringLiteral("/AutoUpdate")}));
  EXPECT_EQ(m_app->ExitCode(), 0);
  EXPECT_EQ(m_services.polls, 3);
  EXPECT_TRUE(m_messages.shown.empty());
  EXPECT_FALSE(InstallPath().has_value());
  EXPECT_TRUE(previous.IsHeld());
  m_app.reset();
  previous.Release();

  m_services.stop = [this] {
    return m_events.Has("update.Orbalith");
  };
  EXPECT_FALSE(Start({QStringLiteral("-Embedding")}));
  EXPECT_EQ(m_app->ExitCode(), 0);
  EXPECT_TRUE(m_messages.shown.empty());
  EXPECT_TRUE(m_events.Has("scheduler.Stop"));
  EXPECT_TRUE(m_events.Has("endLoop"));
  EXPECT_FALSE(NameClaimed());
  EXPECT_EQ(m_app->ExitInstance(), 0);
  EXPECT_FALSE(m_app->HoldsInstanceLock());
}

TEST_F(QuvaDurAppTest, RegistrationRunsWriteOrRemoveTheRegistrationOnly) {
  plat::InstanceLock resident(CQuvaDurApp::kInstanceLockName);
  ASSERT_EQ(resident.TryAcquire(), plat::InstanceLock::Result::Acquired);  // they take no lock
  ASSERT_TRUE(plat::WriteAutostartEntry("tarvenix", "/opt/t/tarvenix"));

  EXPECT_FALSE(Start({QStringLiteral("/REGSERVER")}));
  EXPECT_EQ(m_app->ExitCode(), 0);
  EXPECT_TRUE(fs::exists(ServiceFile()));
  EXPECT_EQ(InstallPath(), m_home.path());
  EXPECT_TRUE(Autostart()) << "untouched";
  EXPECT_FALSE(fs::exists(m_home.file("log")));
  EXPECT_FALSE(fs::exists(m_home.file("tarvenix.db")));
  EXPECT_FALSE(NameClaimed());
  EXPECT_EQ(m_app->MainFrame(), nullptr);
  m_app.reset();

  plat::Registry(plat::RegistryStore::Volatile).SetDword(kInstallKey, "Seq", 7);
  EXPECT_FALSE(Start({QStringLiteral("-unregserver")}));
  EXPECT_EQ(m_app->ExitCode(), 0);
  EXPECT_FALSE(fs::exists(ServiceFile()));
  EXPECT_FALSE(InstallPath().has_value());
  const plat::Registry volatileStore(plat::RegistryStore::Volatile);
  EXPECT_FALSE(volatileStore.KeyExists(kInstallKey));
  EXPECT_FALSE(volatileStore.KeyExists("SOFTWARE\\Quva"));
  EXPECT_FALSE(Autostart());
  EXPECT_TRUE(m_messages.shown.empty());
}

// Turned off, the start at login also stays off where an installation starts the program for every
// user: the user's entry then hides the system's entry of the same name.
TEST_F(QuvaDurAppTest, TheStartAtLoginFollowsTheOption) {
  const struct {
    bool systemEntry;
    int run;
    const char* entry;  // what the user's entry holds, "" for none
  } cases[] = {{false, 1, "\nExec="}, {false, 0, ""}, {true, 1, "\nExec="}, {true, 0, "\nHidden=true\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.systemEntry ? "system entry, " : "") + "run " + std::to_string(c.run));
    setenv("XDG_CONFIG_DIRS", m_home.file(c.systemEntry ? "xdg" : "none").c_str(), 1);
    m_home.write("xdg/autostart/tarvenix.desktop",
                 "[Desktop Entry]\nType=Application\nExec=/usr/bin/tarvenix\n");
    m_home.write("tarvenix.ini", "[Option]\r\nWindows_Start_Run=" + std::to_string(c.run) + "\r\n");
    ASSERT_TRUE(Start());
    const std::string entry = m_home.read("config/autostart/tarvenix.desktop");
    EXPECT_EQ(Autostart(), *c.entry != '\0');
    EXPECT_NE(entry.find(c.entry), std::string::npos) << entry;
    EXPECT_EQ(entry.find("Hidden") != std::string::npos, c.systemEntry && c.run == 0) << entry;
    m_app.reset();
    unsetenv("XDG_CONFIG_DIRS");
  }
  EXPECT_EQ(plat::AutostartEntryPath("tarvenix"), m_home.path() + "/config/autostart/tarvenix.desktop");
}

TEST_F(QuvaDurAppTest, TheStartPrunesTheLogsOfTheDaysBeforeTheCutOff) {
  // Today is 2026-12-12 on the fake clock: the cut-off day is 2026-11-28.
  EXPECT_EQ(LogCutOff(m_services.clock.Now()), "20261128");
  EXPECT_EQ(LogCutOff({2027, 1, 5}), "20261222");
  EXPECT_EQ(LogCutOff({2024, 3, 1}), "20240216");
  const struct {
    const char* name;
    bool kept;
  } files[] = {
      {"log_20261127.txt", false}, {"log_20261128.txt", true},  {"log_20261128_1.txt", true},
      {"log_20261212.txt", true},  {"LOG_20250101.TXT", false}, {"log_20261127_3.txt", false},
      {"log_20261127.log", true},  {"xlog_2020.txt", true},     {"History.Sync", true},
  };
  for (const auto& f : files)
    m_home.write(std::string("log/") + f.name, "x");
  fs::create_directories(m_home.file("log/log_20200101.txt.d"));
  ASSERT_TRUE(Start());
  for (const auto& f : files)
    EXPECT_EQ(fs::exists(m_home.file(std::string("log/") + f.name)), f.kept) << f.name;
}

TEST_F(QuvaDurAppTest, SetAsideProgramFilesGoToTheBackupFolder) {
  const struct {
    const char* name;
    bool moved;
  } files[] = {{"Tarvenix.2026-12-01_10-00-00_tarvenix", true},
               {"tarvenix.20x", true},
               {"Tarvenix.19", false},
               {"Tarvenix.2", false},
               {"tarvenix", false}};
  for (const auto& f : files)
    m_home.write(f.name, f.name);
  fs::create_directories(m_home.file("Tarvenix.20-folder"));
  ASSERT_TRUE(Start());
  for (const auto& f : files) {
    EXPECT_EQ(fs::exists(m_home.file(f.name)), !f.moved) << f.name;
    EXPECT_EQ(fs::exists(m_home.file(std::string("backup/") + f.name)), f.moved) << f.name;
  }
  EXPECT_TRUE(fs::is_directory(m_home.file("Tarvenix.20-folder")));
}

TEST_F(QuvaDurAppTest, TheNoticeStepShowsTheLastNoticeOnlyWhenItWasNotClickedYet) {
  struct Case {
    const char* name;
    const char* sched;  // null: no Sched.ini
    bool archive;
    bool read;
    bool shown;
  } cases[] = {
      {"first start (no archive yet)", nullptr, false, true, false},
      {"nothing received yet", "[Alimi]\r\nLastMsgNo=00000000000\r\nCheckMsg=0\r\n", true, false, false},
      {"a notice not clicked", "[Alimi]\r\nLastMsgNo=20261201001\r\nCheckMsg=0\r\n", true, true, true},
      {"the last notice was clicked", "[Alimi]\r\nLastMsgNo=20261201001\r\nCheckMsg=1\r\n", true, false,
       false},
      {"no archive", "[Alimi]\r\nLastMsgNo=20261201001\r\nCheckMsg=0\r\n", false, true, false},
  };
  m_services.parts.notices.title = u"점검 안내";
  m_services.parts.notices.content = u"12월 13일 서비스 점검";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_home.file("Sched.ini"));
    if (c.sched)
      m_home.write("Sched.ini", c.sched);
    m_services.parts.notices.hasNotice = c.archive;
    m_events.events.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_events.Has("notices.LoadArchive"), c.read);
    const std::string shown = "notifier.Show 점검 안내\r\n\r\n12월 13일 서비스 점검 ";
    EXPECT_EQ(m_events.Has(shown), c.shown);
    if (c.shown) {
      EXPECT_EQ(m_events.IndexOf("notifier.Hide") + 1, m_events.IndexOf(shown));
    }
    // Every start leaves the seven notice settings in Sched.ini.
    const std::string sched = m_home.file("Sched.ini");
    EXPECT_EQ(plat::GetProfileKeys(sched, "Alimi").size(), 7u);
    if (!c.sched) {
      for (const auto& [key, value] :
           std::vector<std::pair<const char*, const char*>>{{"RetryCycle", "60"},
                                                            {"ExitMsg", "1"},
                                                            {"LastMsgNo", "00000000000"},
                                                            {"AlimiWinTimeout", "3"},
                                                            {"UserType", "U"},
                                                            {"CheckMsg", "0"},
                                                            {"UseAlimi", "1"}})
        EXPECT_EQ(plat::GetProfileString(sched, "Alimi", key, "-"), value) << key;
    }
    m_app.reset();
  }
}

TEST_F(QuvaDurAppTest, TheExitCommandClosesOnlyWhenTheUserConfirms) {
  ASSERT_TRUE(Start());
  m_messages.answers = {ui::IDNO, ui::IDYES};
  m_app->OnAppExit();
  QCoreApplication::processEvents();
  EXPECT_FALSE(m_app->MainFrame()->IsClosed());
  // Through the frame, as the tray menu sends it.
  m_app->MainFrame()->Window()->Post(plat::WM_COMMAND, ID_APP_EXIT, 0);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(m_app->MainFrame()->IsClosed());
  EXPECT_TRUE(m_events.Has("endLoop"));
  ASSERT_EQ(m_messages.shown.size(), 2u);
  EXPECT_EQ(m_messages.shown[0].flags, ui::MB_YESNO);
  EXPECT_EQ(m_messages.shown[0].text,
            u"프로그램 종료시\n\n의약품 처방 조제 정보지원서비스(DUR)이 수행되지 않고\n\n사용하시는 "
            u"청구S/W에서 오류가 "
            u"발생할 수 있습니다.\n\n종료를 하시겠습니까?");
}

TEST_F(QuvaDurAppTest, TheAboutBoxShowsTheProgramVersionAndTheBuild) {
  const struct {
    std::u16string program, build, text;
  } cases[] = {
      {u"030107", u"20261212", u"버전: 030107 (빌드:20261212)"},
      {u"30107", u"20261212", u"버전: 030107 (빌드:20261212)"},
      {u"0301079", u"2026121299", u"버전: 030107 (빌드:20261212)"},
      {u"", u"", u"버전: 000000 (빌드:)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CAboutDlg::FormatVersion(c.program, c.build), c.text);
  m_home.write("Version.ini", "[TARVENIX]\r\nVersion=030107\r\n");
  ASSERT_TRUE(core::g_cfgDur.Initialize());
  CAboutDlg about;
  EXPECT_EQ(about.windowTitle(), QStringLiteral("Tarvenix 정보"));
  about.OnInitDialog();
  EXPECT_EQ(about.VersionText()->text(),
            QStringLiteral("버전: 030107 (빌드:") +
                QString::fromStdU16String(core::g_cfgDur->m_strComVersion.substr(0, 8)) +
                QStringLiteral(")"));
}

}  // namespace
