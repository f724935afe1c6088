#include "shell/startup/QuvaDurApp.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <cstdio>
#include <future>

#include "automation/dbus/AutomationServer.h"
#include "automation/dbus/ServiceRegistration.h"
#include "check/objects/QuvaDurClasses.h"
#include "core/logs/DurLogger.h"
#include "core/logs/LogFile.h"
#include "core/reasons/ReasonInfo.h"
#include "core/records/DurTables.h"
#include "core/settings/DurCfg.h"
#include "core/settings/SettingKeys.h"
#include "core/store/DurDb.h"
#include "core/store/OwedWords.h"
#include "core/store/TableStatements.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/programfiles/InstalledCopy.h"
#include "net/transport/DurItem.h"
#include "net/transport/UnsentMode.h"
#include "net/updates/SelfUpdate.h"
#include "platform/files/IniFile.h"
#include "platform/install/Autostart.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"
#include "shell/boxes/AboutDlg.h"
#include "shell/frame/MainFrame.h"
#include "shell/startup/SecondStart.h"
#include "shell/startup/SessionBusWatch.h"
#include "shell/startup/StartupFiles.h"
#include "shell/startup/StartupServices.h"
#include "ui/messages/MessageSink.h"

namespace shell {

namespace {

constexpr char16_t kInitFailedText[] =
    u"[_GetGlobalManager().Initialize()]DUR 점검 프로그램이 정상적으로 초기화되지 못했습니다.\r\n재설치해 "
    u"주십시오.";
constexpr char16_t kRestartByHandText[] =
    u"DUR 점검 새 시스템이 프로그램이 정상적으로 실행되지 못했습니다.\r\n수동으로 재 시작하여 주십시오.";
// The session bus is where the billing programs reach the program: without it the program cannot serve.
constexpr char16_t kBusFailedText[] =
    u"세션 버스(D-Bus)에 연결할 수 없어 청구 프로그램의 요청을 받을 수 없습니다.\r\n데스크톱에 로그인한 "
    u"세션에서 프로그램을 다시 실행해 주십시오.";
constexpr char16_t kCertFailedText[] =
    u"[g_pCert->DoInitialize]DUR 점검 프로그램이 정상적으로 설치되지 못했습니다.\r\n재설치해 주십시오.";
constexpr char16_t kExitQuestion[] =
    u"프로그램 종료시\n\n의약품 처방 조제 정보지원서비스(DUR)이 수행되지 않고\n\n사용하시는 청구S/W에서 "
    u"오류가 발생할 수 "
    u"있습니다.\n\n종료를 하시겠습니까?";

void LogError(const std::string& message) {
  core::g_durLogger.Log(message, nullptr, core::LOG_ERROR);
}

// The settings' effects on the start: the institution code, the log-in start, the folders they name.
void ApplySettings(const core::CDurCfg& cfg, const std::string& folder) {
  core::AdoptSavedAdminCode(cfg.GetAdminCode());  // the last run's institution code, for the headers
  // While an installation laid the folder, the log-in and the bus start the installation's command,
  // which lays the folder again should it be gone.
  plat::SetAutoRun(cfg.m_bWindowsStartRun, net::ProgramToRegister(folder, plat::ExecutablePath()));

  cfg.CreateFolders();
  MoveSetAsideProgramFiles(cfg.m_strModuleDirA, plat::Utf16ToUtf8(cfg.m_strBackupDir));
  core::g_logSync.SetPath(cfg.m_strSyncHistPath);
  core::g_logResend.SetPath(cfg.m_strResendHistPath);
}

}  // namespace

CQuvaDurApp::CQuvaDurApp(QStringList arguments, StartupServices& services)
    : m_commandLine(std::move(arguments)), m_services(services) {}

CQuvaDurApp::~CQuvaDurApp() {
  ExitInstance();
}

bool CQuvaDurApp::Fail() {
  m_exitCode = 1;
  return false;
}

bool CQuvaDurApp::FailAfterFrame(const char* what) {
  LogError(std::string("[ERR] - InitInstance: ") + what);
  std::fprintf(stderr, "tarvenix: the start failed: %s\n", what);
  // The frame exists: its background work ends as at any close.
  m_frame->OnClose();
  return Fail();
}

bool CQuvaDurApp::Stopped() {
  if (!m_services.StopRequested())
    return false;
  core::g_durLogger.Log("CQuvaDurApp::InitInstance() stopped", nullptr, core::LOG_INFO);
  std::fprintf(stderr, "tarvenix: stopped during the start\n");
  // What the frame started ends as at any close.
  if (m_frame && !m_frame->IsClosed())
    m_frame->OnClose();
  m_exitCode = 0;
  return true;
}

bool CQuvaDurApp::InitInstance() {
  const CommandLine::Mode mode = m_commandLine.GetMode();

  if (!PrepareFolders() || !WaitOutPreviousInstance())
    return false;
  // A stop asked for during the start is heeded after each step.
  if (Stopped() || !TakeInstanceLock(mode))
    return false;

  const std::string folder = EnterProgramFolder();
  if (!ConnectToBus() || !InitializeCertificates(folder) || Stopped())
    return false;

  ConnectClasses();
  if (RegistrationOnly(mode))
    return false;
  // The registration files (read by later activations and by clients, not by this start) are brought
  // up to date beside the rest of the start; the name is claimed only once they are.
  std::future<bool> registration =
      std::async(std::launch::async, [this, name = m_services.ServiceName()] { return Register(name); });

  if (!core::g_cfgDur.Initialize())
    return Fail();
  if (Stopped())
    return false;
  const auto cfg = core::g_cfgDur.Get();
  ApplySettings(*cfg, folder);

  // The frame's creation reads the unsent store already: the tables come first.
  if (!PrepareLocalTables()) {
    LogError("[ERR] - InitInstance: local tables");
    std::fprintf(stderr, "tarvenix: the start failed: local tables\n");
    return Fail();
  }
  if (!CreateFrame() || Stopped())
    return false;

  PruneDailyLogs(plat::Utf16ToUtf8(cfg->m_strLogDir), m_services.Clock().Now());
  StartNotices();
  m_services.UpdateOrbalith();
  if (Stopped())
    return false;

  ListenForSecondStarts();
  registration.wait();
  return ClaimBusName();
}

bool CQuvaDurApp::PrepareFolders() {
  if (!m_services.InitializeFolders()) {
    ui::ShowCommonMessage(kInitFailedText);
    return Fail();
  }
  core::g_durLogger.Log("CQuvaDurApp::InitInstance() start", nullptr, core::LOG_DEBUG);
  return true;
}

bool CQuvaDurApp::WaitOutPreviousInstance() {
  if (m_commandLine.AutoUpdate() && !AwaitPreviousInstance()) {
    if (Stopped())
      return false;
    ui::ShowCommonMessage(kRestartByHandText);
    return Fail();
  }
  return true;
}

bool CQuvaDurApp::TakeInstanceLock(CommandLine::Mode mode) {
  if (mode == CommandLine::Mode::Run) {
    // One resident program per session: a second one leaves here, before it changes anything.
    const plat::InstanceLock::Result held = m_lock.TryAcquire();
    if (held != plat::InstanceLock::Result::Acquired) {
      m_exitCode = held == plat::InstanceLock::Result::Taken ? 0 : 1;
      if (held != plat::InstanceLock::Result::Taken)
        return false;
      // The user started the program again (the menu entry): the one that runs shows its window. When it
      // cannot (not reached, no answer, or no display of its own) a box says what runs and how to end
      // it, and this start still ends with 0: the program runs.
      // Started by the bus for a client: the client waits until the holder takes the bus name, or until
      // this start ends with a failure (the bus's answer to an activated program that ends without the
      // name and with 0 is none at all, until its activation time-out).
      if (m_commandLine.ByUser()) {
        m_services.ShowRunningProgram(static_cast<uint32_t>(m_lock.Holder()));
      } else if (m_commandLine.StartedForAutomation() && !LockHolderServesTheBus() && !Stopped()) {
        ReportLockHolder();
        m_exitCode = 1;
      }
      return false;
    }
  } else {
    m_lock.Release();
  }
  return true;
}

bool CQuvaDurApp::LockHolderServesTheBus() {
  QDBusConnection bus = m_services.Bus();
  const QString name = m_services.ServiceName();
  plat::Clock& clock = m_services.Clock();
  const uint64_t deadline = clock.TickCount() + kLockHolderWaitMs;
  for (;;) {
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(name).value())
      return true;
    if (clock.TickCount() >= deadline || m_services.StopRequested())
      return false;
    m_services.Sleep(kAutoUpdatePollMs);
  }
}

void CQuvaDurApp::ReportLockHolder() {
  const auto holder = static_cast<uint32_t>(m_lock.Holder());
  const std::string who = holder != 0 ? "process " + std::to_string(holder) : std::string("another process");
  const std::string message =
      who + " holds the instance lock " + kInstanceLockName +
      " but does not serve this session's bus (it is stopped, hangs, or serves another session), so the "
      "program cannot start for the billing program; end it with \"" +
      plat::Utf16ToUtf8(EndCommand(holder, Ending::MayBeStopped)) + "\", or with \"" +
      plat::Utf16ToUtf8(EndCommand(holder, Ending::Forced)) + "\" when it does not end";
  // Read only for the log's folder and switches: without them the line would be held and lost.
  core::g_cfgDur.Initialize();
  LogError("[ERR] - InitInstance: " + message);
  std::fprintf(stderr, "tarvenix: %s\n", message.c_str());
}

std::string CQuvaDurApp::EnterProgramFolder() {
  const std::string folder = plat::ProgramFolder();
  WriteInstallPath(folder);
  // Several parts of the program open files of the program folder by bare name.
  [[maybe_unused]] const int changed = ::chdir(folder.c_str());
  return folder;
}

bool CQuvaDurApp::ConnectToBus() {
  if (!m_services.ReachBus()) {
    ui::ShowMessageBox(kBusFailedText);
    return Fail();
  }
  net::LoadErrorCodeTable();
  return true;
}

bool CQuvaDurApp::InitializeCertificates(const std::string& folder) {
  m_certificates = true;
  if (!m_services.InitializeCertificates(folder)) {
    ui::ShowCommonMessage(kCertFailedText);
    return Fail();
  }
  return true;
}

void CQuvaDurApp::ConnectClasses() {
  check::RegisterQuvaDurClasses(m_classes);
  net::g_bUnsentMode = false;
  // The classes are connected now; the bus name is claimed only when everything they use is ready.
  m_server = std::make_unique<automation::bus::AutomationServer>(m_services.Bus(), m_classes);
  m_startedByCom = m_commandLine.StartedForAutomation();
  net::g_bStartedForAutomation = m_startedByCom;
}

bool CQuvaDurApp::RegistrationOnly(CommandLine::Mode mode) {
  if (mode == CommandLine::Mode::Unregserver) {
    QString error;
    const bool removed = automation::bus::UnregisterServer(m_services.ServiceName(), &error);
    if (!removed)
      std::fprintf(stderr, "tarvenix: %s\n", qPrintable(error));
    DeleteInstallPath();
    plat::RemoveAutostartEntry("tarvenix");
    m_exitCode = removed ? 0 : 1;
    return true;
  }
  if (mode == CommandLine::Mode::Regserver) {
    m_exitCode = Register(m_services.ServiceName()) ? 0 : 1;
    return true;
  }
  return false;
}

bool CQuvaDurApp::CreateFrame() {
  CMainFrame::Services frame;
  frame.timers = &m_services.FrameTimers();
  frame.random = &m_services.Random();
  frame.workers = &m_services.Workers();
  frame.parts = m_services.Parts();
  frame.updateTarvenix = [this] {
    const int result = m_services.UpdateTarvenix();
    m_handedOver = result != 0;
    return result;
  };
  frame.endLoop = [this] {
    m_services.EndLoop();
  };
  frame.appCommand = [this](unsigned id) {
    id == ID_APP_ABOUT ? OnAppAbout() : OnAppExit();
  };
  m_frame = std::make_unique<CMainFrame>(std::move(frame));
  if (!m_frame->LoadFrame()) {
    m_frame.reset();
    // The updated program was started and takes over: this start ends as it should, not as a failure.
    if (m_handedOver) {
      m_exitCode = 0;
      return false;
    }
    return Fail();
  }
  return true;
}

void CQuvaDurApp::ListenForSecondStarts() {
  // A second start reaches this program by its bus name, so it listens before the name is claimed.
  m_secondStarts = std::make_unique<SecondStartListener>(
      m_services.Bus(), [this] { return m_frame && m_frame->ShowMenuWindow(); });
  if (!m_secondStarts->IsRegistered())
    LogError("[ERR] - InitInstance: a second start cannot reach this program");
}

bool CQuvaDurApp::ClaimBusName() {
  if (!m_server->Start(m_services.ServiceName()))
    return FailAfterFrame(("the bus name " + m_services.ServiceName().toStdString() + " is taken").c_str());
  m_frame->OnStartComplete(m_commandLine.ByUser());
  m_busWatch = std::make_unique<SessionBusWatch>(m_services.Bus(), [this] { OnBusLost(); });
  if (!m_busWatch->IsWatching())
    LogError("[ERR] - InitInstance: the end of the session bus cannot be noticed");
  return true;
}

void CQuvaDurApp::OnBusLost() {
  core::g_durLogger.Log("the session bus has ended: the program closes", nullptr, core::LOG_INFO);
  std::fprintf(stderr, "tarvenix: the session bus has ended: closing\n");
  if (m_frame && m_frame->Window())
    m_frame->Window()->Post(plat::WM_CLOSE, 0, 0);
  else
    m_services.EndLoop();
}

bool CQuvaDurApp::AwaitPreviousInstance() {
  plat::Clock& clock = m_services.Clock();
  const uint64_t deadline = clock.TickCount() + kAutoUpdateWaitMs;
  while (clock.TickCount() < deadline && !m_services.StopRequested()) {
    m_services.Sleep(kAutoUpdatePollMs);
    if (m_lock.TryAcquire() == plat::InstanceLock::Result::Acquired)
      return true;
  }
  return false;
}

bool CQuvaDurApp::Register(const QString& serviceName) const {
  QString error;
  const std::string program = net::ProgramToRegister(plat::ProgramFolder(), plat::ExecutablePath());
  const bool done = automation::bus::RegisterServer(serviceName, QString::fromStdString(program),
                                                    check::QuvaDurTypeLibrary(), m_classes, &error);
  if (!done)
    std::fprintf(stderr, "tarvenix: %s\n", qPrintable(error));
  return done;
}

bool CQuvaDurApp::PrepareLocalTables() {
  core::CDurDb db;
  if (!db.Open())
    return false;
  // A database left in another journal mode by another program is put back in the program's own.
  if (const std::string mode = core::SetStoreJournalMode(db); mode != "delete")
    core::g_durLogger.Log(
        "tarvenix.db stays in the journal mode \"" + mode + "\" while another program has it open", nullptr,
        core::LOG_INFO, 0);
  // A table that cannot be made now is made by its first insert.
  core::CreateTableIfMissing(db, core::g_tblDurPrsc);
  core::CreateTableIfMissing(db, core::g_tblDurMedi);
  core::CreateTableIfMissing(db, core::g_tblDurResult);
  // A store that has never kept a word says so in its header, which the calls read without the store (a
  // store held now is marked by a later call).
  try {
    db.setBusyTimeout(0);
    core::MarkIfNeverKept(db);
  } catch (const core::CppSQLite3Exception&) {
  }
  db.Close();
  // The result windows read the reasons stored for a patient from the first check on.
  core::CreateRstReasonTableIfMissing(core::g_cfgDur->m_strLocalDbPathUtf8);
  return true;
}

void CQuvaDurApp::StartNotices() {
  // What was read at the start, before the defaults are filled in.
  const auto cfg = core::g_cfgDur.Get();
  cfg->WriteAlimiDefaults();
  if (cfg->m_alimi.LastMsgNo == u"00000000000" && cfg->m_alimi.CheckMsg == 0)
    return;
  const std::string sched = plat::Utf16ToUtf8(cfg->m_strSchedIniPath);
  if (plat::GetProfileKeys(sched, "Alimi").empty()) {
    // The defaults could not be written one by one: the section is written afresh, as the key table
    // gives the first start's values.
    for (const core::SettingKey& k : core::kSettingKeys) {
      if (!k.firstRun.empty())
        plat::WriteProfileString(sched, k.section, k.key, k.firstRun);
    }
    return;
  }
  if (cfg->m_alimi.CheckMsg != 0)
    return;
  const FrameParts& parts = m_frame->Parts();
  std::u16string title, content;
  if (!parts.notices || !parts.notices->LoadArchive(m_frame->AlimiList(), title, content))
    return;
  if (parts.notifier) {
    parts.notifier->Hide();
    parts.notifier->Show(title + u"\r\n" + u"\r\n" + content + u" ");
  }
}

int CQuvaDurApp::ExitInstance() {
  if (m_exited)
    return m_exitCode;
  m_exited = true;
  if (m_frame && !m_frame->IsClosed())
    m_frame->OnClose();
  // No client reaches the program any more; then the workers end, before what they use goes.
  m_busWatch.reset();
  m_secondStarts.reset();
  m_server.reset();
  if (m_frame) {
    m_frame->JoinWorkers();
    if (ToolWindows* windows = m_frame->Parts().windows)
      windows->DestroyAll();
    m_frame.reset();
  }
  if (m_certificates)
    m_services.ReleaseCertificates();
  m_certificates = false;
  m_lock.Release();
  return m_exitCode;
}

void CQuvaDurApp::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}

void CQuvaDurApp::OnAppExit() {
  if (ui::ShowMessageBox(kExitQuestion, ui::MB_YESNO) == ui::IDYES && m_frame && m_frame->Window())
    m_frame->Window()->Post(plat::WM_CLOSE, 0, 0);
}

}  // namespace shell
