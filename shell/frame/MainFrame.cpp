#include "shell/frame/MainFrame.h"

#include <algorithm>
#include <limits>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/store/UnsentStore.h"
#include "net/certificates/CertAccess.h"
#include "platform/Autostart.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "ui/messages/MessageSink.h"

namespace shell {

CMainFrame* g_pMainFrame = nullptr;

namespace {

constexpr unsigned kAllTimers[] = {TIMER_TIMEOUT_SYNC,    TIMER_TIMEOUT_RETR,  TIMER_TIMEOUT_RETR_START,
                                   TIMER_SCHEDULE_SYNC,   TIMER_PERIOD_RETR,   TIMER_START_CERT,
                                   TIMER_PERIOD_ALIMI,    TIMER_PERIOD_DURCFG, TIMER_PERIOD_ALIVECHK,
                                   TIMER_TIMEOUT_ALIVECHK};

void Log(const char* message, int level, int code = 0) {
  core::g_durLogger.Log(message, nullptr, level, code);
}

// Where notices go when the program has no notifier.
class NoNotifier : public net::NoticeNotifier {
 public:
  void Hide() override {}
  void SetStayTime(uint32_t) override {}
  void SetLink(const std::u16string&) override {}
  void Show(const std::u16string&) override {}
};

constexpr char16_t kProgramUpdatedText[] =
    u"Tarvenix 프로그램 최신 버전이 다운로드 됐습니다.\n Tarvenix 프로그램의 정상적인 운용을 위해서는 "
    u"Tarvenix을 수동으로 재시작해 주십시오.";
constexpr char16_t kCertLibraryUpdatedText[] =
    u"KSign 라이브러리 최신 버전이 다운로드 됐습니다.\n Tarvenix e 프로그램의 정상적인 운용을 위해서는 "
    u"Tarvenix를 수동으로 재시작해 주십시오.";

}  // namespace

CMainFrame::CMainFrame(Services services)
    : timers_(*services.timers),
      random_(*services.random),
      parts_(services.parts),
      updateTarvenix_(std::move(services.updateTarvenix)),
      endLoop_(std::move(services.endLoop)),
      appCommand_(std::move(services.appCommand)),
      ownWorkers_(services.workers ? nullptr : std::make_unique<FrameWorkers>()),
      workers_(services.workers ? *services.workers : *ownWorkers_) {
  timers_.SetHandler([this](unsigned id) { OnTimer(id); });
}

CMainFrame::~CMainFrame() {
  KillAllTimers();
  timers_.SetHandler(nullptr);
  if (g_pMainFrame == this)
    g_pMainFrame = nullptr;
  if (window_ && net::g_hMainWnd.load() == window_.get())
    net::g_hMainWnd = nullptr;
  if (net::GetShellServices() == this)
    net::SetShellServices(nullptr);
  // The slots' workers end as at closing; one that does not end in time keeps the window it posts to.
  workers_.db.Quit();
  workers_.dur.Quit();
  workers_.alive.Quit();
  if (!JoinWorkers())
    static_cast<void>(window_.release());
}

unsigned CMainFrame::MinutesToMs(uint64_t minutes) {
  // A timer holds at most 0x7FFFFFFF ms; a longer period runs as that.
  constexpr uint64_t kMax = 0x7FFFFFFF;
  return static_cast<unsigned>(std::min<uint64_t>(minutes * 60000u, kMax));
}

bool CMainFrame::LoadFrame() {
  Log("CMainFrame::LoadFrame() start", core::LOG_DEBUG);
  window_ = std::make_unique<plat::UiWindow>([this](unsigned id, plat::WParam wParam, plat::LParam lParam) {
    return WindowProc(id, wParam, lParam);
  });
  createResult_ = OnCreate();
  if (createResult_ == kCreateFailed)
    return false;
  Log("CMainFrame::LoadFrame() - SetTimer(TIMER_START_CERT, 5000, NULL)", core::LOG_DEBUG);
  timers_.SetTimer(TIMER_START_CERT, 5000);
  if (core::g_cfgDur->m_alimi.UseAlimi)
    timers_.SetTimer(TIMER_PERIOD_ALIMI, 180000);
  else
    timers_.KillTimer(TIMER_PERIOD_ALIMI);
  timers_.SetTimer(TIMER_PERIOD_DURCFG, 3600000);
  return true;
}

int CMainFrame::OnCreate() {
  Log("CMainFrame::OnCreate() start", core::LOG_DEBUG);
  const auto cfg = core::g_cfgDur.Get();
  if (cfg->m_bDebug && core::g_durLogger.CreateDebugLogFile() != 0)
    return kCreateFailed;
  Log("CMainFrame::OnCreate() - after CMDIFrameWndEx::OnCreate()", core::LOG_DEBUG);

  // A self-update applied now has started its successor (or asks for a start by hand): this
  // instance ends before it takes on any work.
  if (updateTarvenix_ && updateTarvenix_() != 0) {
    Log("CMainFrame::OnCreate() - 2", core::LOG_DEBUG);
    return kCreateFailed;
  }

  Log("CMainFrame::OnCreate() - before g_TrayIcon.Create()", core::LOG_DEBUG);
  // Without a notification area the program still serves the billing software.
  if (!parts_.tray || !parts_.tray->Create(*this))
    Log("tray Icon create failed", core::LOG_ERROR);
  Log("CMainFrame::OnCreate() - after g_TrayIcon.Create()", core::LOG_DEBUG);

  g_pMainFrame = this;
  net::g_hMainWnd = window_.get();
  net::SetShellServices(this);
  Log("CMainFrame::OnCreate() - a", core::LOG_DEBUG);

  if (parts_.scheduler)
    parts_.scheduler->Start(*this);
  Log("CMainFrame::OnCreate() - b", core::LOG_DEBUG);

  if (parts_.notifier) {
    parts_.notifier->Create(*this);
    Log("CMainFrame::OnCreate() - c", core::LOG_DEBUG);
    parts_.notifier->SetStayTime(
        MinutesToMs(static_cast<uint64_t>(std::max(0, cfg->m_alimi.AlimiWinTimeout))));
  }
  Log("CMainFrame::OnCreate() - d", core::LOG_DEBUG);

  core::CDurDb db;
  if (!db.Open())
    return core::rc::kLocalDbError;
  Log("CMainFrame::OnCreate() - e", core::LOG_DEBUG);
  m_nUnsentAtStart = core::GetUnsentCount(db, db.PrscQuery());
  m_nResendQuota = parts_.resend ? parts_.resend->ResendQuota(m_nUnsentAtStart) : 0;
  Log("CMainFrame::OnCreate() - f", core::LOG_DEBUG);
  if (parts_.userMenu)
    parts_.userMenu->LoadUserMenu(4);
  Log("CMainFrame::OnCreate() - g", core::LOG_DEBUG);
  timers_.SetTimer(TIMER_PERIOD_ALIVECHK, 7200000);
  db.Close();
  Log("CMainFrame::OnCreate() end", core::LOG_DEBUG);
  return 0;
}

plat::LParam CMainFrame::WindowProc(unsigned id, plat::WParam wParam, plat::LParam lParam) {
  // Once closed, the frame takes nothing more: late replies and completions are dropped.
  if (closed_)
    return 0;
  switch (id) {
    case plat::WM_CLOSE:
      OnClose();
      return 0;
    case plat::WM_COMMAND:
      if (wParam == ID_APP_ABOUT || wParam == ID_APP_EXIT) {
        if (appCommand_)
          appCommand_(static_cast<unsigned>(wParam));
      } else if (wParam == kCmdSyncNow) {
        OnSyncNow();
      } else if (wParam == kCmdRetransmitNow) {
        OnRetransmitNow();
      } else if (wParam == kCmdSyncDrugDb) {
        OnSyncDrugDb();
      } else if (parts_.commands) {
        parts_.commands->OnCommand(*this, static_cast<unsigned>(wParam));
      }
      return 0;
    case plat::WM_DUR_COMPLETE:
      return OnCallbackMessage(wParam, lParam);
    case plat::WM_DB_REPLY:
      return OnDbReply();
    case plat::WM_DUR_REPLY:
      return OnDurReply();
    case plat::WM_DUR_PINGDONE:
      return OnDurPingDone();
    case plat::WM_CONFIG_APPLIED:
      return OnConfigApplied();
    case plat::WM_RETRYCYCLE_CHANGED:
      return OnRetryCycleChanged();
    case plat::WM_ALIMICYCLE_CHANGED:
      return OnAlimiCycleChanged();
    case plat::WM_ALIVE_REPLY:
      return OnAliveReply();
    case plat::WM_ALIVE_COMPLETE:
      return AliveCheckComplete();
    case plat::WM_COMPONENT_UPDATED:
      return OnComponentUpdated(lParam);
    default:
      return 0;
  }
}

void CMainFrame::OnTimer(unsigned id) {
  if (closed_)
    return;
  timers_.KillTimer(id);
  switch (id) {
    case TIMER_START_CERT: {
      Log("(nIDEvent == TIMER_START_CERT) start", core::LOG_INFO);
      const auto cfg = core::g_cfgDur.Get();
      if (cfg->m_bStartCert) {
        Log("(nIDEvent == TIMER_START_CERT) g_cfgDur.m_bStartCert", core::LOG_INFO);
        if (net::CertAccess* cert = net::GetCertAccess())
          cert->RunCertIf();
      }
      if (cfg->m_bWindowsStartRun) {
        // Programs that start at login spread their first sync over the next eight hours.
        const int minute = static_cast<int>(random_() % 479) + 1;
        timers_.SetTimer(TIMER_SCHEDULE_SYNC, MinutesToMs(static_cast<uint64_t>(minute)));
        Log("SYNC db start", core::LOG_INFO, minute);
      } else {
        timers_.KillTimer(TIMER_SCHEDULE_SYNC);
        StartSyncUser("스케줄러");
      }
      break;
    }
    case TIMER_SCHEDULE_SYNC:
      if (parts_.sync)
        parts_.sync->ResetSyncResults();
      StartSyncUser("스케줄러");
      break;
    case TIMER_PERIOD_ALIMI: {
      TransmitAlimi();
      if (const unsigned period = MinutesToMs(core::g_cfgDur->m_alimi.RetryCycle); period != 0)
        timers_.SetTimer(TIMER_PERIOD_ALIMI, period);
      break;
    }
    case TIMER_TIMEOUT_SYNC:
      if (parts_.sync)
        parts_.sync->OnSyncTimeout();
      break;
    case TIMER_TIMEOUT_RETR:
    case TIMER_TIMEOUT_RETR_START:
    case TIMER_PERIOD_RETR:
      if (parts_.resend)
        parts_.resend->OnTimer(id);
      break;
    case TIMER_PERIOD_DURCFG:
    case TIMER_PERIOD_ALIVECHK:
    case TIMER_TIMEOUT_ALIVECHK:
      if (parts_.report)
        parts_.report->OnTimer(id);
      break;
    default:
      break;
  }
}

plat::LParam CMainFrame::OnCallbackMessage(plat::WParam wParam, plat::LParam lParam) {
  return plat::RunCompletion(wParam, lParam);
}

plat::LParam CMainFrame::OnDbReply() {
  if (parts_.sync)
    parts_.sync->OnDbReply();
  return 0;
}

plat::LParam CMainFrame::OnDurReply() {
  if (workers_.dur.IsSet()) {
    timers_.KillTimer(TIMER_TIMEOUT_RETR);
    const auto cfg = core::g_cfgDur.Get();
    timers_.SetTimer(TIMER_TIMEOUT_RETR, cfg->m_nTimeOutConnect + cfg->m_nTimeOut);
  }
  return 0;
}

plat::LParam CMainFrame::OnDurPingDone() {
  if (workers_.dur.IsSet())
    timers_.KillTimer(TIMER_TIMEOUT_RETR);
  return 0;
}

plat::LParam CMainFrame::OnConfigApplied() {
  plat::SetAutoRun(core::g_cfgDur->m_bWindowsStartRun, plat::ExecutablePath());
  if (parts_.windows)
    parts_.windows->CloseSettingsWindow();
  return 0;
}

plat::LParam CMainFrame::OnRetryCycleChanged() {
  timers_.KillTimer(TIMER_PERIOD_RETR);
  if (const unsigned period = MinutesToMs(core::g_cfgDur->m_sendDur.RetryCycle); period != 0)
    timers_.SetTimer(TIMER_PERIOD_RETR, period);
  return 0;
}

plat::LParam CMainFrame::OnAlimiCycleChanged() {
  timers_.KillTimer(TIMER_PERIOD_ALIMI);
  if (const unsigned period = MinutesToMs(core::g_cfgDur->m_alimi.RetryCycle); period != 0)
    timers_.SetTimer(TIMER_PERIOD_ALIMI, period);
  return 0;
}

plat::LParam CMainFrame::OnAliveReply() {
  if (parts_.report)
    parts_.report->OnAliveReply();
  return 0;
}

plat::LParam CMainFrame::AliveCheckComplete() {
  if (parts_.report)
    parts_.report->AliveCheckComplete();
  return 0;
}

plat::LParam CMainFrame::OnComponentUpdated(plat::LParam lParam) {
  if (lParam == 1)
    ui::ShowMessageBox(kProgramUpdatedText);
  else if (lParam == 2)
    ui::ShowMessageBox(kCertLibraryUpdatedText);
  return 0;
}

void CMainFrame::OnSyncNow() {
  StartSyncUser("트레이");
}

void CMainFrame::OnRetransmitNow() {
  StartRetransmit("트레이");
}

void CMainFrame::OnSyncDrugDb() {
  if (parts_.sync)
    parts_.sync->OnSyncDrugDb();
}

int CMainFrame::StartSyncUser(const std::string& reason) {
  return parts_.sync ? parts_.sync->StartSyncUser(reason) : core::rc::kThreadCreateFailed;
}

void CMainFrame::SetResendTimer(unsigned periodMs) {
  timers_.SetTimer(TIMER_PERIOD_RETR, periodMs);
}

bool CMainFrame::OpenPortalPage(const std::string& menuId) {
  if (parts_.pages)
    return parts_.pages->OpenPortalPage(menuId);
  ui::ShowCommonMessage(u"서비스를 준비중 입니다.");
  return false;
}

bool CMainFrame::OpenHelpTopic(const std::string& topicPath) {
  return parts_.pages && parts_.pages->OpenHelpTopic(topicPath);
}

void CMainFrame::ShowMessage(const std::string& text) {
  ui::ShowCommonMessage(plat::Utf8ToUtf16(text));
}

int CMainFrame::StartRetransmit(const std::string& reason) {
  return parts_.resend ? parts_.resend->StartRetransmit(reason) : core::rc::kThreadCreateFailed;
}

int CMainFrame::TransmitAlimi() {
  return parts_.notices ? parts_.notices->TransmitAlimi(*this) : core::rc::kThreadCreateFailed;
}

bool CMainFrame::HasBackgroundSendThread() const {
  return workers_.dur.IsSet();
}

net::NoticeNotifier& CMainFrame::Notifier() {
  static NoNotifier none;
  if (parts_.notifier)
    return *parts_.notifier;
  return none;
}

void CMainFrame::ShowMessage(const std::u16string& text) {
  ui::ShowCommonMessage(text);
}

void CMainFrame::OnClose() {
  if (closed_)
    return;
  if (parts_.scheduler)
    parts_.scheduler->SignalStop();
  workers_.alive.Quit();
  workers_.db.Quit();
  workers_.dur.Quit();
  if (parts_.windows)
    parts_.windows->CloseForShutdown();
  if (parts_.userMenu)
    parts_.userMenu->SaveUserMenu();
  // The base close handling: the window takes no more messages, its timers stop, the loop ends.
  closed_ = true;
  KillAllTimers();
  if (endLoop_)
    endLoop_();
}

bool CMainFrame::JoinWorkers() {
  return workers_.retired.JoinAll(plat::WorkerThread::kJoinBoundMs);
}

void CMainFrame::KillAllTimers() {
  for (unsigned id : kAllTimers)
    timers_.KillTimer(id);
}

}  // namespace shell
