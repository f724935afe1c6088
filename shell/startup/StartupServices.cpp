#include "shell/startup/StartupServices.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <thread>

#include "automation/dbus/AutomationServer.h"
#include "automation/dbus/BusNames.h"
#include "core/logs/DurLogger.h"
#include "net/certificates/CertManager.h"
#include "net/programfiles/GlobalManager.h"
#include "net/updates/CompanionUpdate.h"
#include "net/updates/DownloadFolder.h"
#include "net/updates/PendingUpdate.h"
#include "net/updates/SelfUpdate.h"
#include "platform/processes/Process.h"
#include "platform/text/Text.h"
#include "shell/background/ComponentSync.h"
#include "shell/background/CronThread.h"
#include "shell/background/NoticeFetch.h"
#include "shell/background/ReportAndAliveCheck.h"
#include "shell/background/UnsentResend.h"
#include "shell/certselect/NoDisplayCertSelector.h"
#include "shell/certselect/QtCertSelector.h"
#include "shell/frame/MainFrame.h"
#include "shell/startup/SecondStart.h"
#include "shell/tray/DesktopParts.h"
#include "ui/messages/MessageSink.h"

namespace shell {

namespace {

std::mt19937::result_type RandomSeed() {
  return static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

StartupServices::StartupServices(bool windowsSeen)
    : m_ownProgramFiles(std::make_unique<net::CGlobalManager>()),
      m_programFiles(*m_ownProgramFiles),
      m_windowsSeen(windowsSeen),
      m_random(RandomSeed()) {}

StartupServices::StartupServices(net::CGlobalManager& programFiles, bool windowsSeen)
    : m_programFiles(programFiles), m_windowsSeen(windowsSeen), m_random(RandomSeed()) {}

StartupServices::~StartupServices() {
  if (m_cert)
    ReleaseCertificates();
}

bool StartupServices::StopRequested() {
  return false;
}

plat::Clock& StartupServices::Clock() {
  return plat::SystemClock();
}

void StartupServices::Sleep(unsigned ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ShellUpdateHost::ShowMessage(const std::string& text) {
  ui::ShowCommonMessage(plat::Utf8ToUtf16(text));
}

bool ShellUpdateHost::StartProgram(const std::string& path, const std::vector<std::string>& args) {
  return plat::StartProcess(path, args) != -1;
}

bool StartupServices::InitializeFolders() {
  if (!m_programFiles.Initialize())
    return false;
  m_programFiles.SetLogger(&core::g_durLogger);
  return true;
}

QDBusConnection StartupServices::Bus() {
  return automation::bus::AutomationServer::StartingBus();
}

bool StartupServices::ReachBus() {
  return Bus().isConnected();
}

QString StartupServices::ServiceName() {
  return QLatin1String(automation::bus::kDefaultServiceName);
}

bool StartupServices::ShowRunningProgram(uint32_t lockHolder) {
  RunningProgram running = AskRunningProgramToShowMenuWindow(Bus(), ServiceName());
  if (running.answer == RunningProgram::Answer::Shown)
    return true;
  if (running.pid == 0)
    running.pid = lockHolder;
  std::fprintf(stderr, "tarvenix: the program runs already, but its window could not be shown (%s)\n",
               qPrintable(running.error));
  // The user asked for the program and would otherwise see nothing happen.
  ui::ShowMessageBox(WhyNoWindowText(running), ui::MB_OK | ui::MB_ICONWARNING);
  return false;
}

bool StartupServices::InitializeCertificates(const std::string& programFolder) {
  // The login asks the user through the certificate selection window, when the user can see it.
  static QtCertSelector window;
  static NoDisplayCertSelector noWindow;
  m_cert = std::make_unique<net::CCertManager>();
  m_cert->SetSelector(m_windowsSeen ? static_cast<net::CertSelector*>(&window) : &noWindow);
  net::g_pCert = m_cert.get();
  if (!m_cert->DoInitialize(programFolder))
    return false;
  net::SetCertAccess(m_cert.get());
  return true;
}

void StartupServices::ReleaseCertificates() {
  net::SetCertAccess(nullptr);
  net::g_pCert = nullptr;
  m_cert.reset();
}

int StartupServices::UpdateTarvenix() {
  // What an earlier sync left in the unzip folder goes first, before the updates look there and before
  // any sync; now, and not earlier in the start, so that a run with [Log] Debug on has made the debug
  // log that its lines go to. So do the packages of jobs that were killed while they downloaded: what
  // an update waits for is unpacked in the unzip folder.
  net::ClearUnzipLeftovers(net::FolderText(m_programFiles.GetUnzipDir()));
  net::ClearDownloadFolder(net::FolderText(m_programFiles.GetDownloadDir()));
  return net::UpdateTarvenix(m_updateHost, m_programFiles);
}

void StartupServices::UpdateOrbalith() {
  net::UpdateOrbalith(m_updateHost, m_programFiles);
}

std::unique_ptr<plat::TimerSet> StartupServices::MakeFrameTimers() {
  return std::make_unique<plat::QtTimerSet>();
}

plat::TimerSet& StartupServices::FrameTimers() {
  if (!m_timers)
    m_timers = MakeFrameTimers();
  return *m_timers;
}

std::mt19937& StartupServices::Random() {
  return m_random;
}

FrameParts StartupServices::Parts() {
  if (!m_sync) {
    plat::TimerSet& timers = FrameTimers();
    m_sync = std::make_unique<ComponentSync>(timers, m_workers.db);
    m_resend = std::make_unique<UnsentResend>(timers, m_workers.dur);
    // The keep-alive's outcome goes to the tray icon the frame has, when it has one.
    m_report = std::make_unique<ReportAndAliveCheck>(timers, m_workers.alive, m_workers.dur, Clock(),
                                                     [](unsigned id) {
                                                       if (g_pMainFrame && g_pMainFrame->Parts().tray)
                                                         g_pMainFrame->Parts().tray->SetIcon(id);
                                                     });
    m_scheduler = std::make_unique<CCronThread>(Clock());
    m_notices = std::make_unique<CNoticeFetch>(Clock());
  }
  FrameParts parts;
  if (!m_desktop)
    m_desktop = std::make_unique<DesktopParts>();
  m_desktop->AddTo(parts);
  // A page would open in a browser nobody sees, a window on no screen.
  if (!m_windowsSeen) {
    parts.pages = nullptr;
    parts.menuWindow = nullptr;
  }
  parts.sync = m_sync.get();
  parts.resend = m_resend.get();
  parts.report = m_report.get();
  parts.scheduler = m_scheduler.get();
  parts.notices = m_notices.get();
  return parts;
}

void StartupServices::EndLoop() {
  QCoreApplication::exit(0);
}

}  // namespace shell
