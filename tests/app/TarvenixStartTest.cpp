// The tarvenix program as a billing program meets it: started for automation on the session bus from a
// program folder made of the default files, serving its classes until it is told to stop; and the
// registration runs, which only write or remove the bus registration.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "automation/dbus/BusNames.h"
#include "platform/install/ProgramFolder.h"
#include "platform/processes/InstanceLock.h"
#include "platform/text/Text.h"
#include "shell/startup/CommandLine.h"
#include "shell/startup/QuvaDurApp.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

namespace fs = std::filesystem;
using automation::ObjectRef;
using automation::Variant;

// The build's program and default program folder, beside this test's folder.
fs::path BuildDir() {
  return fs::path(plat::ExecutablePath()).parent_path().parent_path();
}

class TarvenixStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tvxtest::EnsureQtApp();
    m_program = QString::fromStdString((BuildDir() / "app/tarvenix/tarvenix").string());
    ASSERT_TRUE(fs::exists(m_program.toStdString())) << m_program.toStdString();
    for (const auto& file : fs::directory_iterator(BuildDir() / "program-defaults"))
      fs::copy_file(file.path(), fs::path(m_home.path()) / file.path().filename());
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(m_home.file("share")));
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }

  // Runs the program with a switch to its end; what it wrote to standard error goes to `errors`.
  int RunToEnd(const QString& option, std::string* errors = nullptr) {
    QProcess process;
    process.setProcessEnvironment(m_env);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(m_program, {option});
    if (process.state() != QProcess::NotRunning)
      loop.exec();
    if (errors)
      *errors = process.readAllStandardError().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  // Serves the event loop until `done` holds or the bound passes.
  static bool WaitFor(const std::function<bool()>& done, int boundMs) {
    return tvxtest::RunUntil(done, boundMs);
  }

  tvxtest::TempHome m_home;
  QString m_program;
  QProcessEnvironment m_env;
};

TEST_F(TarvenixStartTest, RegistrationRunsWriteOrRemoveTheBusRegistrationOnly) {
  const fs::path serviceFile = fs::path(m_home.path()) / "share/dbus-1/services/kr.quva.QuvaDur.service";
  const fs::path introspection = fs::path(m_home.path()) / "share/quva/dbus/kr.quva.QuvaDur.xml";
  fs::remove(fs::path(m_home.path()) / "tarvenix.ini");

  EXPECT_EQ(RunToEnd(QStringLiteral("/REGSERVER")), 0);
  ASSERT_TRUE(fs::exists(serviceFile));
  QFile service(QString::fromStdString(serviceFile.string()));
  ASSERT_TRUE(service.open(QIODevice::ReadOnly));
  EXPECT_TRUE(service.readAll().contains(("tarvenix' -Embedding")));
  QFile xml(QString::fromStdString(introspection.string()));
  ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
  const QByteArray text = xml.readAll();
  for (const char* expected : {"QuvaDur.Client {F2131F91-E2AD-4109-A447-374F5156D080}", "IQUVAClient",
                               "QuvaDur 1.0 {F824B81C-9C4E-475B-AE05-6B936F7AF761} lcid 0x0409"})
    EXPECT_TRUE(text.contains(expected)) << expected;
  // Nothing of the program folder was touched: no settings read, no log, no database.
  EXPECT_FALSE(fs::exists(fs::path(m_home.path()) / "tarvenix.ini"));
  EXPECT_FALSE(fs::exists(fs::path(m_home.path()) / "tarvenix.db"));
  EXPECT_FALSE(fs::exists(fs::path(m_home.path()) / "log"));

  EXPECT_EQ(RunToEnd(QStringLiteral("-unregserver")), 0);
  EXPECT_FALSE(fs::exists(serviceFile));
  EXPECT_FALSE(fs::exists(introspection));
}

// The test home's runtime folder is the user's alone, as a session's is, so Qt has nothing to warn
// about at a start (benchmarks and tests start the program many times).
TEST_F(TarvenixStartTest, TheTestHomesRuntimeFolderIsOwnerOnly) {
  EXPECT_EQ(fs::status(m_home.file("runtime")).permissions(), fs::perms::owner_all);
  std::string errors;
  EXPECT_EQ(RunToEnd(QStringLiteral("-Regserver"), &errors), 0);
  EXPECT_EQ(errors.find("wrong permissions on runtime directory"), std::string::npos) << errors;
}

TEST_F(TarvenixStartTest, StartedForAutomationItServesTheClassesUntilItIsStopped) {
  QProcess program;
  program.setProcessEnvironment(m_env);
  program.start(m_program, {QStringLiteral("-Embedding")});
  ASSERT_TRUE(program.waitForStarted());
  QDBusConnectionInterface* busNames = QDBusConnection::sessionBus().interface();
  ASSERT_TRUE(WaitFor(
      [&] { return busNames->isServiceRegistered(QLatin1String(automation::bus::kDefaultServiceName)); },
      20000))
      << program.readAllStandardError().toStdString();
  // One program file: the process is named as it is, so that pgrep -x tarvenix and killall find it.
  QFile comm(QStringLiteral("/proc/%1/comm").arg(program.processId()));
  ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
  EXPECT_EQ(comm.readAll().trimmed().toStdString(), "tarvenix");
  // The bus registration, brought up to date beside the rest of the start, was complete before the name
  // was claimed.
  for (const char* file :
       {"share/dbus-1/services/kr.quva.QuvaDur.service", "share/quva/dbus/kr.quva.QuvaDur.xml"})
    EXPECT_TRUE(fs::exists(fs::path(m_home.path()) / file)) << file;

  // A billing program's first-step check of the sample prescription finds the sample pair.
  std::u16string lastError;
  int code = -1;
  std::u16string message;
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::thread client([&] {
    auto session = quvadur::ClientSession::Connect(QLatin1String(automation::bus::kDefaultServiceName));
    ObjectRef c, p, r;
    EXPECT_EQ(session->CreateObject(u"QuvaDur.Client", c), automation::kOk);
    EXPECT_EQ(session->CreateObject(u"QuvaDur.Prescription", p), automation::kOk);
    EXPECT_EQ(session->CreateObject(u"QuvaDur.ResultSet", r), automation::kOk);
    Variant value;
    if (c && p && r) {
      quvadur::GetProperty(*c, u"LastErrorMsg", value);
      lastError = value.BStr();
      tvxtest::FillSamplePrescription(*p);
      quvadur::CallMember(*c, u"CheckOnlyFirstStep", {p, r}, &value);
      code = value.I4();
      quvadur::CallMember(*r, u"NextResult", {});
      quvadur::GetProperty(*r, u"Message", value);
      message = value.BStr();
    }
    done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  if (!done)
    loop.exec();
  client.join();
  EXPECT_EQ(lastError, u"****");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message, u"병용 시 출혈 위험 증가");

  // A second instance leaves at once and the first keeps serving.
  EXPECT_EQ(RunToEnd(QStringLiteral("-Embedding")), 0);
  EXPECT_EQ(program.state(), QProcess::Running);
  EXPECT_TRUE(busNames->isServiceRegistered(QLatin1String(automation::bus::kDefaultServiceName)).value());

  program.terminate();
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  // Started by hand and interrupted: it closes as with the tray's exit, releasing its name and lock.
  // (One test runs the program at a time, since each claims the one bus name.)
  QProcess again;
  again.setProcessEnvironment(m_env);
  again.start(m_program, QStringList{});
  ASSERT_TRUE(again.waitForStarted());
  // The name is the new program's once its start is complete (the old owner may still be leaving).
  ASSERT_TRUE(WaitFor(
      [&] {
        return busNames->servicePid(QLatin1String(automation::bus::kDefaultServiceName)).value() ==
               static_cast<uint>(again.processId());
      },
      20000))
      << again.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(again.processId()), SIGINT);
  ASSERT_TRUE(again.waitForFinished(20000));
  EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(again.exitCode(), 0);
  EXPECT_FALSE(busNames->isServiceRegistered(QLatin1String(automation::bus::kDefaultServiceName)).value());
  // The instance lock went with it.
  plat::InstanceLock lock(shell::CQuvaDurApp::kInstanceLockName);
  EXPECT_EQ(lock.TryAcquire(), plat::InstanceLock::Result::Acquired);

  // The start made the local tables and the log folder.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(m_home.file("tarvenix.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  int tables = 0;
  sqlite3_exec(
      db, "SELECT count(*) FROM sqlite_master WHERE name IN ('DUR_PRSC', 'DUR_MEDI', 'DUR_RESULT')",
      [](void* out, int, char** values, char**) {
        *static_cast<int*>(out) = std::atoi(values[0]);
        return 0;
      },
      &tables, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(tables, 3);
  EXPECT_TRUE(fs::exists(fs::path(m_home.path()) / "log"));
}

// A first start and its first checks find every local table they read: none is read before the start
// has made it (the log shows no "no such table").
TEST(TarvenixFirstStart, FindsEveryLocalTableItReads) {
  tvxtest::TempHome home;
  tvxtest::FakeService service;
  service.Script().SetDefault(tvxtest::Reply::Status('0'));
  tvxtest::RunningTarvenix program(home);
  program.UseBroker(service.Port());
  program.SetIni("tarvenix.ini", "Option", "Standard_Result_Window", "0");
  ASSERT_TRUE(program.Start()) << program.Failure();
  int check = -1, firstStep = -1;
  const bool returned = tvxtest::CallWithin(
      30000,
      [&] {
        auto session = program.Connect();
        ObjectRef c, p, r;
        ASSERT_EQ(session->CreateObject(u"QuvaDur.Client", c), automation::kOk);
        ASSERT_EQ(session->CreateObject(u"QuvaDur.Prescription", p), automation::kOk);
        ASSERT_EQ(session->CreateObject(u"QuvaDur.ResultSet", r), automation::kOk);
        tvxtest::FillSamplePrescription(*p);
        Variant value;
        quvadur::CallMember(*c, u"CheckOnlyFirstStep", {p, r}, &value);
        firstStep = value.I4();
        quvadur::CallMember(*c, u"Check", {p, r}, &value);
        check = value.I4();
      },
      [&] { program.Terminate(); });
  ASSERT_TRUE(returned);
  EXPECT_EQ(firstStep, 0);
  EXPECT_EQ(check, 0);
  // The check went out once, on a connection of its own, and its answer was what Check returned.
  EXPECT_EQ(service.Script().Codes(), std::vector<std::string>{"N0100"});
  EXPECT_EQ(service.Connections(), 1);
  EXPECT_EQ(program.Terminate(), 0) << program.Failure();
  const std::string log = program.LogText();
  EXPECT_NE(log.find("started...."), std::string::npos) << "the log is written";
  EXPECT_EQ(log.find("no such table"), std::string::npos) << log;
  // What the result windows read from the first check on is there too.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(home.file("tarvenix.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  int tables = 0;
  sqlite3_exec(
      db,
      "SELECT count(*) FROM sqlite_master WHERE name IN ('DUR_PRSC', 'DUR_MEDI', 'DUR_RESULT', "
      "'DUR_RSTREASON')",
      [](void* out, int, char** values, char**) {
        *static_cast<int*>(out) = std::atoi(values[0]);
        return 0;
      },
      &tables, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(tables, 4);
}

// A log-out ends the session bus: the program ends with it (with 0, its instance lock released), and on
// the next session's bus a billing program's first call starts a new program and is served.
TEST(TarvenixSessionBus, TheProgramEndsWithItsBusAndTheNextBusIsServedAtOnce) {
  tvxtest::TempHome home;
  tvxtest::RunningTarvenix program(home);
  ASSERT_TRUE(program.Start()) << program.Failure();
  program.EndBus();
  EXPECT_EQ(program.WaitForExit(10000), 0) << program.Failure();
  EXPECT_NE(program.LogText().find("the session bus has ended"), std::string::npos) << program.LogText();
  plat::InstanceLock lock(shell::CQuvaDurApp::kInstanceLockName);
  EXPECT_EQ(lock.TryAcquire(), plat::InstanceLock::Result::Acquired);
  lock.Release();

  // The next session: the bus starts the program by its registration for the first call.
  ASSERT_TRUE(program.StartBus()) << program.Failure();
  bool served = false;
  EXPECT_TRUE(tvxtest::CallWithin(
      20000, [&] { served = program.ServesAFreshClient(); }, [&] { program.EndBus(); }));
  EXPECT_TRUE(served);
}

// A program that holds the instance lock but serves no bus any more (stopped here, as a hung one or one
// left from an earlier session is): on the next session's bus a billing program's call fails at once
// instead of waiting for the bus's activation time-out (two minutes), because the copy the bus starts
// ends with a failure; its log names the holder and how to end it, also while it is stopped. The billing
// program reads why in Korean, with what to do, before the bus's own words.
TEST(TarvenixSessionBus, ACallOnTheNextBusFailsAtOnceWhileAStoppedProgramHoldsTheLock) {
  tvxtest::TempHome home;
  tvxtest::RunningTarvenix program(home);
  ASSERT_TRUE(program.Start()) << program.Failure();
  const std::string pid = std::to_string(program.Process().processId());
  program.Signal(SIGSTOP);
  program.EndBus();
  ASSERT_TRUE(program.StartBus()) << program.Failure();

  automation::HRESULT hr = automation::kOk;
  automation::ErrorInfo error;
  // Far more than the start-up and the copy's wait take, far less than the bus's time-out.
  EXPECT_TRUE(tvxtest::CallWithin(
      30000,
      [&] {
        ObjectRef client;
        hr = program.Connect()->CreateObject(u"QuvaDur.Client", client, &error);
      },
      [&] { program.EndBus(); }));
  EXPECT_EQ(hr, automation::kServerUnavailable);
  const std::string said = plat::Utf16ToUtf8(error.description);
  EXPECT_EQ(said.rfind("DUR 점검 프로그램(tarvenix)을 시작하지 못했습니다.", 0), 0u) << said;
  for (const char* part : {"그 tarvenix를 끝내거나", "(org.freedesktop.DBus.Error.Spawn.ChildExited: "})
    EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
  const std::string log = program.LogText();
  for (const std::string& part : {"process " + pid + " holds the instance lock",
                                  "kill -CONT " + pid + "; kill " + pid, "kill -KILL " + pid})
    EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;

  // Continued, it notices that its bus has ended and closes.
  program.Signal(SIGCONT);
  EXPECT_EQ(program.WaitForExit(20000), 0) << program.Failure();
}

// The sample reference database keeps the layout and the rule texts of the engine's fixture, so that
// what the engine is tested with is what the default program folder runs on.
TEST(SampleReferenceDatabase, CarriesTheRulesOfTheEngineFixture) {
  sqlite3* db = nullptr;
  const std::string path = (BuildDir() / "program-defaults/m.db").string();
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << path;
  int rules = 0;
  for (const char* kind : {"00", "01", "02", "03", "04", "05", "06", "20", "24", "25"}) {
    SCOPED_TRACE(kind);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT DSQ FROM TBDUD231 WHERE EXM_KND_CD = ?", -1, &stmt, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(stmt, 1, kind, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
              tvxtest::ReferenceDbFixture::DefaultRule(kind));
    sqlite3_finalize(stmt);
    ++rules;
  }
  sqlite3_close(db);
  EXPECT_EQ(rules, 10);
}

TEST(TarvenixSwitches, AreReadWithEitherMarkInAnyCase) {
  using shell::CommandLine;
  using Mode = CommandLine::Mode;
  const struct {
    QStringList arguments;
    Mode mode;
    bool automation;
    bool autoUpdate;
  } cases[] = {
      {{QStringLiteral("tarvenix")}, Mode::Run, false, false},
      {{QStringLiteral("tarvenix"), QStringLiteral("-Embedding")}, Mode::Run, true, false},
      {{QStringLiteral("tarvenix"), QStringLiteral("/automation")}, Mode::Run, true, false},
      {{QStringLiteral("tarvenix"), QStringLiteral("/Regserver")}, Mode::Regserver, false, false},
      {{QStringLiteral("tarvenix"), QStringLiteral("-UNREGSERVER")}, Mode::Unregserver, false, false},
      {{QStringLiteral("tarvenix"), QStringLiteral("Regserver")}, Mode::Run, false, false},  // no mark
      {{QStringLiteral("Regserver")}, Mode::Run, false, false},  // the program's own name
      {{QStringLiteral("tarvenix"), QStringLiteral("/AutoUpdate"), QStringLiteral("-Embedding")},
       Mode::Run,
       true,
       true},
      {{QStringLiteral("tarvenix"), QStringLiteral("/autoupdate")}, Mode::Run, false, false},  // exactly so
      {{QStringLiteral("tarvenix"), QStringLiteral("-AutoUpdate")}, Mode::Run, false, false},
      {{QStringLiteral("tarvenix"), QStringLiteral("-Embedding"), QStringLiteral("/AutoUpdate")},
       Mode::Run,
       true,
       false},  // only first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
    const CommandLine line(c.arguments);
    EXPECT_EQ(line.GetMode(), c.mode);
    EXPECT_EQ(line.StartedForAutomation(), c.automation);
    EXPECT_EQ(line.AutoUpdate(), c.autoUpdate);
  }
}

}  // namespace
