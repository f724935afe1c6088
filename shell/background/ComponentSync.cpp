/*
 * Drives the component sync one step at a time on a single worker slot. A full run walks indexes 0
 * up to kDrugDbIndex, and a drug-database run does that index alone. Each step's worker posts its
 * completion through a static callback, which reaches the instance through g_pComponentSync and
 * starts the next step. A sync claim is taken at the start and released when the run ends. A
 * per-step answer timer ends a silent step, and failed outcomes arm a scheduled retry. Starts
 * asked for from other threads are queued and replayed on the thread that created the driver.
 */
#include "shell/background/ComponentSync.h"

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceTimeouts.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/program/ShellServices.h"
#include "net/updates/DbThread.h"
#include "net/updates/SyncStepStart.h"
#include "platform/files/Files.h"
#include "platform/text/Text.h"
#include "shell/frame/MainFrame.h"
#include "ui/messages/MessageSink.h"

namespace shell {

namespace {

// The static callbacks are posted as plain function pointers and reach the driver only through
// this. The destructor clears it only while it still points to that instance.
ComponentSync* g_pComponentSync = nullptr;  // the frame's one driver, for the workers' callbacks

void Log(const std::string& message, int level, int code = 0) {
  core::g_durLogger.Log(message, nullptr, level, code);
}

// The component's key and version as the history shows them.
std::string ComponentText(int index, const std::u16string& version) {
  return std::string(core::CDurCfg::ComponentSection(index)) + ":" + plat::Utf16ToUtf8(version);
}

}  // namespace

ComponentSync::ComponentSync(plat::TimerSet& timers, WorkerSlot& dbThread)
    : m_timers(timers), m_dbThread(dbThread), m_uiThread(std::this_thread::get_id()) {
  g_pComponentSync = this;
}

ComponentSync::~ComponentSync() {
  if (g_pComponentSync == this)
    g_pComponentSync = nullptr;
}

int ComponentSync::StartSyncUser(const std::string& reason) {
  Log("CMainFrame::StartSyncUser() start", core::LOG_DEBUG);
  // Off the UI thread the start is only queued and posted to the main window, and kSyncStarted is
  // returned at once. The real start happens in RunQueuedStarts and may still find a run going and
  // do nothing.
  if (std::this_thread::get_id() != m_uiThread) {
    if (net::IsSyncRunning()) {
      Log("CMainFrame::StartSyncUser() - 1", core::LOG_DEBUG);
      return 0;
    }
    plat::MessageTarget* window = net::g_hMainWnd.load();
    // Without a main window nothing is queued.
    if (!window)
      return core::rc::kThreadCreateFailed;
    {
      std::lock_guard<std::mutex> lock(m_queueMutex);
      m_queued.push_back(reason);
    }
    window->Post(plat::WM_DUR_COMPLETE, plat::CompletionToWParam(&ComponentSync::QueuedStartCallback), 0);
    return core::rc::kSyncStarted;
  }

  if (net::IsSyncRunning()) {
    Log("CMainFrame::StartSyncUser() - 1", core::LOG_DEBUG);
    return 0;
  }
  // The claim closes the gap between the running check above and the start. Any StartSync result
  // other than started releases it below.
  m_claim = net::SyncClaim::TryTake();
  if (!m_claim.IsHeld()) {  // another starter took the flag in between
    Log("CMainFrame::StartSyncUser() - 1", core::LOG_DEBUG);
    return 0;
  }
  // A requested drug-database index is used once and then cleared. Every other start begins a full
  // run at index 0.
  if (m_nRequestedSyncIndex == kDrugDbIndex) {
    m_nRequestedSyncIndex = -1;
    m_nSyncIndex = kDrugDbIndex;
  } else {
    m_nSyncIndex = 0;
  }
  // Remembered for the whole run, so ScheduleRetry can tell a drug-database run from a full one.
  m_bDrugDbRun = m_nSyncIndex == kDrugDbIndex;
  const int r = StartSync(reason);
  if (r != 0 && r != core::rc::kSyncStarted)
    m_claim.Release();
  Log(plat::FormatC("CMainFrame::StartSyncUser() end : %d", r), core::LOG_DEBUG);
  return r;
}

void ComponentSync::QueuedStartCallback(plat::LParam) {
  if (g_pComponentSync)
    g_pComponentSync->RunQueuedStarts();
}

void ComponentSync::RunQueuedStarts() {
  std::vector<std::string> queued;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    // Swapping holds the lock only briefly, and reasons queued while these run wait for the next
    // post.
    queued.swap(m_queued);
  }
  for (const std::string& reason : queued)
    StartSyncUser(reason);
}

bool ComponentSync::CompanionInstalled() const {
  const auto cfg = core::g_cfgDur.Get();
  const std::u16string companion =
      cfg->m_strModuleDir + plat::Utf8ToUtf16(core::CDurCfg::DefaultFileName(core::CDurCfg::kOrbalith));
  return plat::FileExists(plat::Utf16ToUtf8(companion));
}

int ComponentSync::StartSync(const std::string& reason) {
  Log("StartSync() start", core::LOG_DEBUG);
  const int index = m_nSyncIndex;
  // A full run marks every component before the drug database as -1 (not yet run) and the drug
  // database as 0, so in ScheduleRetry only those earlier components can count as failed.
  if (index == 0) {
    for (int i = 0; i < kDrugDbIndex; ++i)
      net::g_syncErrors[static_cast<size_t>(i)] = -1;
    net::g_syncErrors[kDrugDbIndex] = 0;
  } else if (index == kDrugDbIndex) {
    // The drug database runs alone and leaves the outcome of the others as the last run left it.
    net::g_syncErrors[kDrugDbIndex] = -1;
  }
  const net::SStartDll start =
      net::MakeSyncStepStart(index, &ComponentSync::SyncStepCallback, net::g_hMainWnd.load());
  const std::u16string& version = start.version;
  m_strSyncReason = reason;

  // With the slot taken the step does not start and the caller releases the claim.
  if (m_dbThread.IsSet()) {
    Log("StartSync() : 동기화 수행중", core::LOG_DEBUG);
    return core::rc::kStepRunning;
  }
  if (!net::HasInstitutionCode(start)) {
    Log("[ERR] - StartSync: 기관명 설정이 안되어 있음", core::LOG_ERROR);
    return core::rc::kBadAdminCode;
  }
  // The slot owns the worker; the raw pointer stays valid only while the slot holds it.
  auto created = std::make_unique<plat::Worker<net::CDbThread>>();
  net::CDbThread* worker = created.get();
  m_dbThread.Set(std::move(created));
  m_stepTimeouts = core::ServiceTimeoutsOf(*core::g_cfgDur.Get());
  const int e = net::StartSyncStep(*worker, start, "", reason, m_stepTimeouts.connect);
  // A resume failure ends the worker without a history record or a retry.
  if (e == core::rc::kThreadResumeFailed) {
    m_dbThread.Quit();
    Log("StartSync() : 쓰레드 재시작 실패", core::LOG_DEBUG);
    return e;
  }
  // Any other start error marks the component failed (1) and writes the worker's record, or a
  // connect-failure record when the worker left none. It then schedules a retry.
  if (e != 0) {
    net::g_syncErrors[static_cast<size_t>(index)] = 1;
    Log("StartSync() : S2", core::LOG_DEBUG);
    core::SLogOne record = worker->StatusRecord();
    if (record.Result().empty()) {
      record.SetResult("실패/연결 실패");
      record.SetDetail(ComponentText(index, version));
    }
    core::g_logSync.AppendRecord(record);
    m_dbThread.Quit();
    ScheduleRetry(e);
    Log(plat::FormatC("CMainFrame::StartSync(nError:%d, svrError:%d)\n", e, net::svrError), core::LOG_DEBUG);
    return e;
  }
  Log("StartSync() : S1", core::LOG_DEBUG);
  // The record and version are kept so a time-out can write its own record without touching the
  // worker.
  m_stepRecord = worker->StatusRecord();
  m_stepVersion = version;
  net::AskComponentVersion(*worker, index);
  // The answer timer bounds the wait; OnDbReply restarts it on every reply.
  m_timers.SetTimer(TIMER_TIMEOUT_SYNC, core::TimerMs(m_stepTimeouts.answer));
  Log("StartSync() end - 기준DB동기화/미전송내역 송신 요청 시작함", core::LOG_DEBUG);
  return core::rc::kSyncStarted;
}

void ComponentSync::SyncStepCallback(plat::LParam result) {
  if (g_pComponentSync)
    g_pComponentSync->OnSyncComplete(static_cast<int>(result));
}

void ComponentSync::OnSyncComplete(int result) {
  // No worker in the slot means the step already ended, so a late completion is ignored.
  plat::WorkerThread* ended = m_dbThread.Get();
  if (!ended)
    return;
  // The worker has posted its completion, so its own record is whole and it writes nothing more.
  core::g_logSync.AppendRecord(static_cast<net::CDbThread*>(ended)->StatusRecord());
  m_dbThread.Quit();
  m_timers.KillTimer(TIMER_TIMEOUT_SYNC);
  // The outcome is stored before the index advances: a completion of step 2 stores into slot 2 and
  // moves on to 3.
  net::g_syncErrors[static_cast<size_t>(m_nSyncIndex)] = result;
  ++m_nSyncIndex;
  // When the companion file is absent the run ends at its index, and ScheduleRetry counts the
  // companion as done.
  if (m_nSyncIndex == kCompanionIndex && !CompanionInstalled()) {
    ScheduleRetry(0);
    return;
  }
  // Indexes below the drug database continue the run, so a full run never reaches the drug
  // database.
  if (m_nSyncIndex < kDrugDbIndex) {
    const int r = StartSync(m_strSyncReason);
    if (r != 0 && r != core::rc::kSyncStarted)
      m_claim.Release();
    return;
  }
  ScheduleRetry(0);
}

void ComponentSync::ScheduleRetry(int nError) {
  // A drug-database run releases its claim and leaves the other components' outcomes and timer
  // alone.
  if (m_bDrugDbRun) {
    // The drug database's own run: the other components' outcome and their pending retry stay.
    m_claim.Release();
    return;
  }
  // A companion that is not installed counts as successful, so it never arms a retry.
  if (!CompanionInstalled())
    net::g_syncErrors[kCompanionIndex] = 0;
  m_timers.KillTimer(TIMER_SCHEDULE_SYNC);
  // Any outcome other than 0 among these components, including -1 for not run, arms the retry
  // timer with kRetryMs.
  int errors[kDrugDbIndex];
  bool failed = false;
  for (int i = 0; i < kDrugDbIndex; ++i) {
    errors[i] = net::g_syncErrors[static_cast<size_t>(i)];
    failed = failed || errors[i] != 0;
  }
  if (failed) {
    m_timers.SetTimer(TIMER_SCHEDULE_SYNC, kRetryMs);
    Log(plat::FormatC("%s(%d) & start Schedule(%d:%d:%d:%d:%d)",
                      nError != 0 ? "SyncFailed" : "check end status", nError, errors[0], errors[1],
                      errors[2], errors[3], errors[4]),
        core::LOG_INFO);
  }
  // Every full-run path ends by releasing the claim.
  m_claim.Release();
}

// Without a worker the time-out is stale and ignored.
void ComponentSync::OnSyncTimeout() {
  if (!m_dbThread.IsSet())
    return;
  core::SLogOne record = m_stepRecord;
  record.SetResult("실패/Sync Timeout");
  record.SetDetail(ComponentText(m_nSyncIndex, m_stepVersion));
  core::g_logSync.AppendRecord(record);
  m_dbThread.Quit();
  // The time-out is passed as kStepRunning only to choose the log wording in ScheduleRetry.
  ScheduleRetry(core::rc::kStepRunning);
}

void ComponentSync::OnDbReply() {
  if (!m_dbThread.IsSet())
    return;
  // Restarting on each reply makes the time-out measure silence since the last reply, not the
  // length of the whole step.
  m_timers.KillTimer(TIMER_TIMEOUT_SYNC);
  m_timers.SetTimer(TIMER_TIMEOUT_SYNC, core::TimerMs(m_stepTimeouts.answer));
}

// Clears every component's outcome in the sync thread's table.
void ComponentSync::ResetSyncResults() {
  net::g_syncResult.Reset();
}

void ComponentSync::OnSyncDrugDb() {
  // A run already going shows a message and requests nothing.
  if (net::IsSyncRunning()) {
    ui::ShowMessageBox(u"DB동기화 중입니다. 잠시 후 다시 시도 해주십시오.");
    return;
  }
  // StartSyncUser consumes this request; if it does not start, the request stays for the next
  // start.
  m_nRequestedSyncIndex = kDrugDbIndex;
  StartSyncUser("트레이_약품");
}

}  // namespace shell
