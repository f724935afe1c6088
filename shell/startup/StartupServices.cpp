#include "shell/startup/StartupServices.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "automation/dbus/AutomationServer.h"
#include "automation/dbus/BusNames.h"
#include "core/logs/DurLogger.h"
#include "net/certificates/CertManager.h"
#include "net/updates/CompanionUpdate.h"
#include "net/updates/GlobalManager.h"
#include "net/updates/PendingUpdate.h"
#include "net/updates/SelfUpdate.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "shell/background/ComponentSync.h"
#include "shell/background/CronThread.h"
#include "shell/background/NoticeFetch.h"
#include "shell/background/ReportAndAliveCheck.h"
#include "shell/background/UnsentResend.h"
#include "shell/certselect/NoDisplayCertSelector.h"
#include "shell/certselect/QtCertSelector.h"
#include "shell/frame/MainFrame.h"
#include "shell/tray/DesktopParts.h"
#include "ui/messages/MessageSink.h"

namespace shell {

StartupServices::StartupServices(bool windowsSeen)
    : windowsSeen_(windowsSeen),
      random_(static_cast<std::mt19937::result_type>(
          std::chrono::system_clock::now().time_since_epoch().count())) {}

StartupServices::~StartupServices() {
  if (cert_)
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
  net::CGlobalManager& folders = net::_GetGlobalManager();
  if (!folders.Initialize())
    return false;
  folders.SetLogger(&core::g_durLogger);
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

bool StartupServices::InitializeCertificates(const std::string& programFolder) {
  // The login asks the user through the certificate selection window, when the user can see it.
  static QtCertSelector window;
  static NoDisplayCertSelector noWindow;
  cert_ = std::make_unique<net::CCertManager>();
  cert_->SetSelector(windowsSeen_ ? static_cast<net::CertSelector*>(&window) : &noWindow);
  net::g_pCert = cert_.get();
  if (!cert_->DoInitialize(programFolder))
    return false;
  net::SetCertAccess(cert_.get());
  return true;
}

void StartupServices::ReleaseCertificates() {
  net::SetCertAccess(nullptr);
  net::g_pCert = nullptr;
  cert_.reset();
}

int StartupServices::UpdateTarvenix() {
  // What an earlier sync left in the unzip folder goes first, before the updates look there and before
  // any sync; now, and not earlier in the start, so that a run with [Log] Debug on has made the debug
  // log that its lines go to.
  net::ClearUnzipLeftovers(net::_GetGlobalManager().GetUnzipDir());
  return net::UpdateTarvenix(updateHost_);
}

void StartupServices::UpdateOrbalith() {
  net::UpdateOrbalith(updateHost_);
}

std::unique_ptr<plat::TimerSet> StartupServices::MakeFrameTimers() {
  return std::make_unique<plat::QtTimerSet>();
}

plat::TimerSet& StartupServices::FrameTimers() {
  if (!timers_)
    timers_ = MakeFrameTimers();
  return *timers_;
}

std::mt19937& StartupServices::Random() {
  return random_;
}

FrameParts StartupServices::Parts() {
  if (!sync_) {
    plat::TimerSet& timers = FrameTimers();
    sync_ = std::make_unique<ComponentSync>(timers, workers_.db);
    resend_ = std::make_unique<UnsentResend>(timers, workers_.dur);
    // The keep-alive's outcome goes to the tray icon the frame has, when it has one.
    report_ =
        std::make_unique<ReportAndAliveCheck>(timers, workers_.alive, workers_.dur, Clock(), [](unsigned id) {
          if (g_pMainFrame && g_pMainFrame->Parts().tray)
            g_pMainFrame->Parts().tray->SetIcon(id);
        });
    scheduler_ = std::make_unique<CCronThread>(Clock());
    notices_ = std::make_unique<CNoticeFetch>(Clock());
  }
  FrameParts parts;
  if (!desktop_)
    desktop_ = std::make_unique<DesktopParts>();
  desktop_->AddTo(parts);
  // A page would open in a browser nobody sees.
  if (!windowsSeen_)
    parts.pages = nullptr;
  parts.sync = sync_.get();
  parts.resend = resend_.get();
  parts.report = report_.get();
  parts.scheduler = scheduler_.get();
  parts.notices = notices_.get();
  return parts;
}

void StartupServices::EndLoop() {
  QCoreApplication::exit(0);
}

}  // namespace shell
