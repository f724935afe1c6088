#include "shell/frame/MainFrame.h"

#include <algorithm>
#include <limits>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/reasons/ReasonInfo.h"
#include "core/records/DurTables.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/store/OwedWords.h"
#include "core/store/TableStatements.h"
#include "core/store/UnsentStore.h"
#include "core/store/WithdrawnChecks.h"
#include "net/certificates/CertAccess.h"
#include "net/programfiles/InstalledCopy.h"
#include "platform/install/Autostart.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"
#include "ui/messages/MessageSink.h"

namespace shell {

CMainFrame* g_pMainFrame = nullptr;

namespace {

constexpr unsigned kAllTimers[] = {TIMER_TIMEOUT_SYNC,     TIMER_TIMEOUT_RETR,  TIMER_TIMEOUT_RETR_START,
                                   TIMER_SCHEDULE_SYNC,    TIMER_PERIOD_RETR,   TIMER_START_CERT,
                                   TIMER_PERIOD_ALIMI,     TIMER_PERIOD_DURCFG, TIMER_PERIOD_ALIVECHK,
                                   TIMER_TIMEOUT_ALIVECHK, TIMER_LOOK_FOR_TRAY, TIMER_PREPARE_STORE};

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
    : m_timers(*services.timers),
      m_random(*services.random),
      m_parts(services.parts),
      m_updateTarvenix(std::move(services.updateTarvenix)),
      m_endLoop(std::move(services.endLoop)),
      m_appCommand(std::move(services.appCommand)),
      m_ownWorkers(services.workers ? nullptr : std::make_unique<FrameWorkers>()),
      m_workers(services.workers ? *services.workers : *m_ownWorkers) {
  m_timers.SetHandler([this](unsigned id) { OnTimer(id); });
}

CMainFrame::~CMainFrame() {
  KillAllTimers();
  m_timers.SetHandler(nullptr);
  if (g_pMainFrame == this)
    g_pMainFrame = nullptr;
  if (m_window && net::g_hMainWnd.load() == m_window.get())
    net::g_hMainWnd = nullptr;
  if (net::GetShellServices() == this)
    net::SetShellServices(nullptr);
  // The slots' workers end as at closing; one that does not end in time keeps the window it posts to.
  m_workers.db.Quit();
  m_workers.dur.Quit();
  m_workers.alive.Quit();
  if (!JoinWorkers())
    static_cast<void>(m_window.release());
}

unsigned CMainFrame::MinutesToMs(uint64_t minutes) {
  // A timer holds at most 0x7FFFFFFF ms; a longer period runs as that.
  constexpr uint64_t kMax = 0x7FFFFFFF;
  return static_cast<unsigned>(std::min<uint64_t>(minutes * 60000u, kMax));
}

bool CMainFrame::LoadFrame() {
  Log("CMainFrame::LoadFrame() start", core::LOG_DEBUG);
  m_window = std::make_unique<plat::UiWindow>([this](unsigned id, plat::WParam wParam, plat::LParam lParam) {
    return WindowProc(id, wParam, lParam);
  });
  m_createResult = OnCreate();
  if (m_createResult == kCreateFailed)
    return false;
  Log("CMainFrame::LoadFrame() - SetTimer(TIMER_START_CERT, 5000, NULL)", core::LOG_DEBUG);
  m_timers.SetTimer(TIMER_START_CERT, 5000);
  if (core::g_cfgDur->m_alimi.UseAlimi)
    m_timers.SetTimer(TIMER_PERIOD_ALIMI, 180000);
  else
    m_timers.KillTimer(TIMER_PERIOD_ALIMI);
  m_timers.SetTimer(TIMER_PERIOD_DURCFG, 3600000);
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
  if (m_updateTarvenix && m_updateTarvenix() != 0) {
    Log("CMainFrame::OnCreate() - 2", core::LOG_DEBUG);
    return kCreateFailed;
  }

  Log("CMainFrame::OnCreate() - before g_TrayIcon.Create()", core::LOG_DEBUG);
  // Without a notification area the program still serves the billing software.
  if (!m_parts.tray || !m_parts.tray->Create(*this))
    Log("tray Icon create failed", core::LOG_ERROR);
  Log("CMainFrame::OnCreate() - after g_TrayIcon.Create()", core::LOG_DEBUG);

  g_pMainFrame = this;
  net::g_hMainWnd = m_window.get();
  net::SetShellServices(this);
  Log("CMainFrame::OnCreate() - a", core::LOG_DEBUG);

  if (m_parts.scheduler)
    m_parts.scheduler->Start(*this);
  Log("CMainFrame::OnCreate() - b", core::LOG_DEBUG);

  if (m_parts.notifier) {
    m_parts.notifier->Create(*this);
    Log("CMainFrame::OnCreate() - c", core::LOG_DEBUG);
    m_parts.notifier->SetStayTime(
        MinutesToMs(static_cast<uint64_t>(std::max(0, cfg->m_alimi.AlimiWinTimeout))));
  }
  Log("CMainFrame::OnCreate() - d", core::LOG_DEBUG);

  core::CDurDb db;
  if (!db.Open())
    return core::rc::kLocalDbError;
  Log("CMainFrame::OnCreate() - e", core::LOG_DEBUG);
  // The stored checks are counted by the start's work on the store (PrepareStore), which another
  // process holding the store must not keep from claiming the bus name.
  Log("CMainFrame::OnCreate() - f", core::LOG_DEBUG);
  if (m_parts.userMenu)
    m_parts.userMenu->LoadUserMenu(4);
  Log("CMainFrame::OnCreate() - g", core::LOG_DEBUG);
  m_timers.SetTimer(TIMER_PERIOD_ALIVECHK, 7200000);
  db.Close();
  Log("CMainFrame::OnCreate() end", core::LOG_DEBUG);
  return 0;
}

plat::LParam CMainFrame::WindowProc(unsigned id, plat::WParam wParam, plat::LParam lParam) {
  // Once closed, the frame takes nothing more: late replies and completions are dropped.
  if (m_closed)
    return 0;
  switch (id) {
    case plat::WM_CLOSE:
      OnClose();
      return 0;
    case plat::WM_COMMAND:
      if (wParam == ID_APP_ABOUT || wParam == ID_APP_EXIT) {
        if (m_appCommand)
          m_appCommand(static_cast<unsigned>(wParam));
      } else if (wParam == kCmdSyncNow) {
        OnSyncNow();
      } else if (wParam == kCmdRetransmitNow) {
        OnRetransmitNow();
      } else if (wParam == kCmdSyncDrugDb) {
        OnSyncDrugDb();
      } else if (m_parts.commands) {
        m_parts.commands->OnCommand(*this, static_cast<unsigned>(wParam));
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
  if (m_closed)
    return;
  m_timers.KillTimer(id);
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
        const int minute = static_cast<int>(m_random() % 479) + 1;
        m_timers.SetTimer(TIMER_SCHEDULE_SYNC, MinutesToMs(static_cast<uint64_t>(minute)));
        Log("SYNC db start", core::LOG_INFO, minute);
      } else {
        m_timers.KillTimer(TIMER_SCHEDULE_SYNC);
        StartSyncUser("스케줄러");
      }
      break;
    }
    case TIMER_SCHEDULE_SYNC:
      if (m_parts.sync)
        m_parts.sync->ResetSyncResults();
      StartSyncUser("스케줄러");
      break;
    case TIMER_PERIOD_ALIMI: {
      TransmitAlimi();
      if (const unsigned period = MinutesToMs(core::g_cfgDur->m_alimi.RetryCycle); period != 0)
        m_timers.SetTimer(TIMER_PERIOD_ALIMI, period);
      break;
    }
    case TIMER_PREPARE_STORE:
      WaitForStore();
      break;
    case TIMER_LOOK_FOR_TRAY:
      // Without a notification area the user would not see that the program runs, nor reach it.
      if (m_parts.menuWindow && !m_parts.menuWindow->HasBeenShown() &&
          !(m_parts.tray && m_parts.tray->IsAdded())) {
        Log("no notification area: the menu window opens", core::LOG_INFO);
        m_parts.menuWindow->Show();
      }
      break;
    case TIMER_TIMEOUT_SYNC:
      if (m_parts.sync)
        m_parts.sync->OnSyncTimeout();
      break;
    case TIMER_TIMEOUT_RETR:
    case TIMER_TIMEOUT_RETR_START:
    case TIMER_PERIOD_RETR:
      if (m_parts.resend)
        m_parts.resend->OnTimer(id);
      break;
    case TIMER_PERIOD_DURCFG:
    case TIMER_PERIOD_ALIVECHK:
    case TIMER_TIMEOUT_ALIVECHK:
      if (m_parts.report)
        m_parts.report->OnTimer(id);
      break;
    default:
      break;
  }
}

plat::LParam CMainFrame::OnCallbackMessage(plat::WParam wParam, plat::LParam lParam) {
  return plat::RunCompletion(wParam, lParam);
}

plat::LParam CMainFrame::OnDbReply() {
  if (m_parts.sync)
    m_parts.sync->OnDbReply();
  return 0;
}

plat::LParam CMainFrame::OnDurReply() {
  if (m_workers.dur.IsSet() && m_parts.resend)
    m_parts.resend->OnDurReply();
  return 0;
}

plat::LParam CMainFrame::OnDurPingDone() {
  if (m_workers.dur.IsSet())
    m_timers.KillTimer(TIMER_TIMEOUT_RETR);
  return 0;
}

plat::LParam CMainFrame::OnConfigApplied() {
  plat::SetAutoRun(core::g_cfgDur->m_bWindowsStartRun,
                   net::ProgramToRegister(plat::ProgramFolder(), plat::ExecutablePath()));
  if (m_parts.windows)
    m_parts.windows->CloseSettingsWindow();
  return 0;
}

plat::LParam CMainFrame::OnRetryCycleChanged() {
  m_timers.KillTimer(TIMER_PERIOD_RETR);
  if (const unsigned period = MinutesToMs(core::g_cfgDur->m_sendDur.RetryCycle); period != 0)
    m_timers.SetTimer(TIMER_PERIOD_RETR, period);
  return 0;
}

plat::LParam CMainFrame::OnAlimiCycleChanged() {
  m_timers.KillTimer(TIMER_PERIOD_ALIMI);
  if (const unsigned period = MinutesToMs(core::g_cfgDur->m_alimi.RetryCycle); period != 0)
    m_timers.SetTimer(TIMER_PERIOD_ALIMI, period);
  return 0;
}

plat::LParam CMainFrame::OnAliveReply() {
  if (m_parts.report)
    m_parts.report->OnAliveReply();
  return 0;
}

plat::LParam CMainFrame::AliveCheckComplete() {
  if (m_parts.report)
    m_parts.report->AliveCheckComplete();
  return 0;
}

plat::LParam CMainFrame::OnComponentUpdated(plat::LParam lParam) {
  if (lParam == 1)
    ui::ShowMessageBox(kProgramUpdatedText);
  else if (lParam == 2)
    ui::ShowMessageBox(kCertLibraryUpdatedText);
  return 0;
}

void CMainFrame::OnStartComplete(bool startedByUser) {
  // A billing program's start opens nothing: the user did not ask for the program.
  if (startedByUser && m_parts.menuWindow && !m_closed)
    m_timers.SetTimer(TIMER_LOOK_FOR_TRAY, kTrayWaitMs);
  if (!m_storePrepared && !m_closed)
    WaitForStore();
}

bool CMainFrame::PrepareStore(int waitMs) {
  const auto cfg = core::g_cfgDur.Get();
  const std::string& store = cfg->m_strLocalDbPathUtf8;
  // Connections made on the way (the reason table's) wait no longer than a call would.
  const core::CDurDb::CallWaitScope bounded;
  uint64_t heldBefore = core::StoreHeldCount();
  const auto held = [&](const std::string& file) {
    if (core::StoreHeldCount() == heldBefore)
      return false;
    m_storeHeldPath = file;
    return true;
  };
  core::CDurDb db(waitMs);
  if (db.Open()) {
    // A table that cannot be made now is made by its first insert; the first look at the store tells
    // whether another process holds it.
    for (const core::CDurTableDef* def : {&core::g_tblDurPrsc, &core::g_tblDurMedi, &core::g_tblDurResult}) {
      core::CreateTableIfMissing(db, *def);
      if (held(store))
        return false;
    }
    // A database left in another journal mode by another program is put back in the program's own. The
    // mode stays while another program has it open, which holds nothing back.
    if (const std::string mode = core::SetStoreJournalMode(db); mode != "delete")
      core::g_durLogger.Log(
          "tarvenix.db stays in the journal mode \"" + mode + "\" while another program has it open", nullptr,
          core::LOG_INFO, 0);
    // A store that has never kept a word says so in its header, which the calls read without the store
    // (a store held for writing now is marked by a later call).
    try {
      db.setBusyTimeout(0);
      core::MarkIfNeverKept(db);
    } catch (const core::CppSQLite3Exception&) {
    }
    db.setBusyTimeout(waitMs);
    heldBefore = core::StoreHeldCount();
    // The result windows read the reasons stored for a patient from the first check on.
    core::CreateRstReasonTableIfMissing(store);
    if (held(store))
      return false;
    // Counted as the scheduled resend counts them later (withdrawn checks left out), so that the
    // difference of the two is what was sent; the notes a held file keeps unread would leave withdrawn
    // checks in.
    const std::optional<int> counted = core::CountUnsentChecks(db);
    if (held(counted ? core::WithdrawnChecksPath(store) : store))
      return false;
    m_nUnsentAtStart = counted.value_or(0);
    m_nResendQuota = m_parts.resend ? m_parts.resend->ResendQuota(m_nUnsentAtStart) : 0;
  }
  m_storePrepared = true;
  return true;
}

void CMainFrame::WaitForStore() {
  if (PrepareStore(core::CDurDb::CallWaitMs())) {
    if (m_storeWaitLogged)
      Log(plat::FormatC("the start's work on the store is done, %s being free again: %d words kept for the "
                        "service",
                        m_storeHeldPath.c_str(), m_nUnsentAtStart)
              .c_str(),
          core::LOG_INFO);
    return;
  }
  if (!m_storeWaitLogged) {
    Log(("the start waits for " + m_storeHeldPath +
         ", which another process holds (a backup, a database browser, another session's tarvenix): the "
         "local tables and the count of the words kept for the service are made once it is free, looked "
         "at again within " +
         std::to_string(kStoreRetryMaxMs / 60000) +
         " minutes; billing programs are served meanwhile, as while it is held")
            .c_str(),
        core::LOG_INFO);
    m_storeWaitLogged = true;
  }
  m_timers.SetTimer(TIMER_PREPARE_STORE, m_storeRetryMs);
  m_storeRetryMs = std::min(m_storeRetryMs * 2, kStoreRetryMaxMs);
}

bool CMainFrame::ShowMenuWindow() {
  if (!m_parts.menuWindow || m_closed)
    return false;
  m_parts.menuWindow->Show();
  return true;
}

void CMainFrame::OnSyncNow() {
  StartSyncUser("트레이");
}

void CMainFrame::OnRetransmitNow() {
  StartRetransmit("트레이");
}

void CMainFrame::OnSyncDrugDb() {
  if (m_parts.sync)
    m_parts.sync->OnSyncDrugDb();
}

int CMainFrame::StartSyncUser(const std::string& reason) {
  return m_parts.sync ? m_parts.sync->StartSyncUser(reason) : core::rc::kThreadCreateFailed;
}

void CMainFrame::SetResendTimer(unsigned periodMs) {
  m_timers.SetTimer(TIMER_PERIOD_RETR, periodMs);
}

bool CMainFrame::OpenPortalPage(const std::string& menuId) {
  if (m_parts.pages)
    return m_parts.pages->OpenPortalPage(menuId);
  ui::ShowCommonMessage(u"서비스를 준비중 입니다.");
  return false;
}

bool CMainFrame::OpenHelpTopic(const std::string& topicPath) {
  return m_parts.pages && m_parts.pages->OpenHelpTopic(topicPath);
}

void CMainFrame::ShowMessage(const std::string& text) {
  ui::ShowCommonMessage(plat::Utf8ToUtf16(text));
}

int CMainFrame::StartRetransmit(const std::string& reason) {
  return m_parts.resend ? m_parts.resend->StartRetransmit(reason) : core::rc::kThreadCreateFailed;
}

int CMainFrame::TransmitAlimi() {
  return m_parts.notices ? m_parts.notices->TransmitAlimi(*this) : core::rc::kThreadCreateFailed;
}

bool CMainFrame::HasBackgroundSendThread() const {
  return m_workers.dur.IsSet();
}

net::NoticeNotifier& CMainFrame::Notifier() {
  static NoNotifier none;
  if (m_parts.notifier)
    return *m_parts.notifier;
  return none;
}

void CMainFrame::ShowMessage(const std::u16string& text) {
  ui::ShowCommonMessage(text);
}

void CMainFrame::OnClose() {
  if (m_closed)
    return;
  if (m_parts.scheduler)
    m_parts.scheduler->SignalStop();
  m_workers.alive.Quit();
  m_workers.db.Quit();
  m_workers.dur.Quit();
  if (m_parts.windows)
    m_parts.windows->CloseForShutdown();
  if (m_parts.userMenu)
    m_parts.userMenu->SaveUserMenu();
  // The base close handling: the window takes no more messages, its timers stop, the loop ends.
  m_closed = true;
  KillAllTimers();
  if (m_endLoop)
    m_endLoop();
}

bool CMainFrame::JoinWorkers() {
  return m_workers.retired.JoinAll(plat::WorkerThread::kJoinBoundMs);
}

void CMainFrame::KillAllTimers() {
  for (unsigned id : kAllTimers)
    m_timers.KillTimer(id);
}

}  // namespace shell
