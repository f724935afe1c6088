#include "shell/QuvaDurApp.h"

#include <cstdio>

#include "automation/dbus/AutomationServer.h"
#include "automation/dbus/ServiceRegistration.h"
#include "check/QuvaDurClasses.h"
#include "core/DurCfg.h"
#include "core/DurDb.h"
#include "core/DurLogger.h"
#include "core/DurTables.h"
#include "net/DurItem.h"
#include "net/ErrorCodeTable.h"
#include "net/UnsentMode.h"
#include "platform/ProgramFolder.h"

namespace shell {

namespace {

void LogDebug(const std::string& message) {
  core::g_durLogger.Log(message, nullptr, core::LOG_DEBUG);
}

// "/Regserver", "-regserver", ...: the switch's name without its mark, or "" for another argument.
QString SwitchName(const QString& argument) {
  if (argument.size() < 2 || (argument[0] != QLatin1Char('/') && argument[0] != QLatin1Char('-')))
    return {};
  return argument.mid(1);
}

bool HasSwitch(const QStringList& arguments, std::initializer_list<const char*> names) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString name = SwitchName(arguments[i]);
    for (const char* n : names) {
      if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
        return true;
    }
  }
  return false;
}

}  // namespace

CQuvaDurApp::Mode CQuvaDurApp::ModeOf(const QStringList& arguments) {
  if (HasSwitch(arguments, {"Unregserver"}))
    return Mode::Unregserver;
  if (HasSwitch(arguments, {"Regserver"}))
    return Mode::Regserver;
  return Mode::Run;
}

bool CQuvaDurApp::StartedForAutomation(const QStringList& arguments) {
  return HasSwitch(arguments, {"Embedding", "Automation"});
}

CQuvaDurApp::CQuvaDurApp(QStringList arguments, QString serviceName)
    : arguments_(std::move(arguments)), serviceName_(std::move(serviceName)) {}

CQuvaDurApp::~CQuvaDurApp() {
  ExitInstance();
}

bool CQuvaDurApp::Fail(const char* step) {
  core::g_durLogger.Log(std::string("[ERR] - InitInstance: ") + step, nullptr, core::LOG_ERROR);
  std::fprintf(stderr, "tarvenix: the start failed: %s\n", step);
  exitCode_ = 1;
  return false;
}

bool CQuvaDurApp::InitInstance() {
  net::LoadErrorCodeTable();
  net::g_bUnsentMode = false;
  check::RegisterQuvaDurClasses(classes_);

  // The registration is written at every start, so the bus can start the program for a client; the
  // two registration runs end here, before any setting is read.
  const Mode mode = ModeOf(arguments_);
  const bool registered = Register(mode);
  if (mode != Mode::Run) {
    exitCode_ = registered ? 0 : 1;
    return false;
  }

  // The log, the databases and the institution code all live in the program folder.
  if (!core::g_cfgDur.Initialize())
    return Fail("settings");
  LogDebug("CQuvaDurApp::InitInstance() start");
  const auto cfg = core::g_cfgDur.Get();
  cfg->CreateFolders();
  if (cfg->m_bDebug && core::g_durLogger.CreateDebugLogFile() != 0)
    return Fail("debug log");
  cfg->GetAdminCode();  // the institution code of the message headers, kept across runs
  if (!PrepareLocalTables())
    return Fail("local tables");
  if (!ServeClasses())
    return Fail("automation server");
  core::g_durLogger.Log("CQuvaDurApp::InitInstance() end", nullptr, core::LOG_INFO);
  return true;
}

bool CQuvaDurApp::Register(Mode mode) {
  QString error;
  const bool done =
      mode == Mode::Unregserver
          ? automation::bus::UnregisterServer(serviceName_, &error)
          : automation::bus::RegisterServer(serviceName_, QString::fromStdString(plat::ExecutablePath()),
                                            check::QuvaDurTypeLibrary(), classes_, &error);
  if (!done)
    std::fprintf(stderr, "tarvenix: %s\n", qPrintable(error));
  return done;
}

bool CQuvaDurApp::PrepareLocalTables() {
  core::CDurDb db;
  if (!db.Open())
    return false;
  // Each table that cannot be made now is made again by its first insert.
  core::g_tblDurPrsc.CreateIfMissing(db);
  core::g_tblDurMedi.CreateIfMissing(db);
  core::g_tblDurResult.CreateIfMissing(db);
  db.Close();
  return true;
}

bool CQuvaDurApp::ServeClasses() {
  server_ = std::make_unique<automation::bus::AutomationServer>(
      automation::bus::AutomationServer::StartingBus(), classes_);
  if (server_->Start(serviceName_))
    return true;
  server_.reset();
  return false;
}

void CQuvaDurApp::ExitInstance() {
  server_.reset();
  net::EndRequestThread();
}

}  // namespace shell
