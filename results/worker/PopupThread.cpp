/*
 * Implements the pop-up worker and its gate. The owner sets the window, the request and the
 * callback, then posts thread messages; OnThreadMessage dispatches them to the reason fill, the
 * update start or the sync-thread stop. The worker and the owner share the end flag, the sync
 * claim, the sync thread and the reason result under m_mutex. Every message to the window goes
 * through JobGate, which EndJob closes. EndPopupThread ends the job, stops the thread, and keeps a
 * worker that outlasts the bound in a static list that later calls reap.
 */
#include "results/worker/PopupThread.h"

#include <vector>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceTimeouts.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/updates/SyncStepStart.h"
#include "platform/text/Text.h"
#include "results/worker/SyncSnapshot.h"

using core::g_cfgDur;
using core::g_durLogger;
using core::LOG_DEBUG;

namespace results {

namespace {

void Debug(const std::string& text) {
  g_durLogger.Log(text, nullptr, LOG_DEBUG);
}

// Pop-up workers that did not end within the bound; the owners' thread only.
std::vector<std::unique_ptr<plat::Worker<CPopupThread>>>& Retired() {
  // A function-local static, built on first use; it has no lock because only the owners' thread
  // touches it.
  static std::vector<std::unique_ptr<plat::Worker<CPopupThread>>> retired;
  return retired;
}

void ReapRetired() {
  auto& retired = Retired();
  for (auto it = retired.begin(); it != retired.end();) {
    // Join(0) polls without waiting: ended workers are erased and destroyed, and the rest wait for
    // a later reap.
    if ((*it)->Join(0))
      it = retired.erase(it);
    else
      ++it;
  }
}

}  // namespace

// ---------------------------------------------------------------- the gate

void JobGate::SetWindow(plat::MessageTarget* window) {
  std::lock_guard lock(m_mutex);
  m_pWindow = window;
}

bool JobGate::Post(unsigned id, plat::WParam wParam, plat::LParam lParam, plat::PostTicket ticket) {
  // Held while posting, so that Close cannot return while a post is on its way to the window.
  std::lock_guard lock(m_mutex);
  // A post is refused once the gate is closed or when the caller's ticket is invalid. The forward
  // carries the gate's own ticket, which Close revokes, so what is already queued is dropped too.
  if (!m_pWindow || !ticket.IsValid())
    return false;
  return m_pWindow->Post(id, wParam, lParam, m_ticket);
}

void JobGate::Close() {
  std::lock_guard lock(m_mutex);
  m_pWindow = nullptr;
  m_ticket.Revoke();
}

// ---------------------------------------------------------------- the worker

CPopupThread::CPopupThread(const plat::WorkerKey& key) : WorkerThread(key) {}

void CPopupThread::SetOwner(plat::MessageTarget* window, plat::CompletionFn updateFinished) {
  m_gate.SetWindow(window);
  m_updateFinished = updateFinished;
}

void CPopupThread::SetReasonRequest(ReasonFillRequest request) {
  m_reasonRequest = std::move(request);
}

ReasonFillResult CPopupThread::TakeReasonResult() {
  std::lock_guard lock(m_mutex);
  // Moved out under the lock because OnFillReasons writes it on the worker.
  return std::move(m_reasonResult);
}

void CPopupThread::EndJob() {
  {
    std::lock_guard lock(m_mutex);
    // Set under the lock that StartSyncFile checks, so a start either sees the end and fails, or
    // has already published the sync thread that CancelConnect reaches here.
    m_bEnded = true;
    m_claim.Release();
    if (m_pDbThread)
      m_pDbThread->CancelConnect();
  }
  m_gate.Close();
}

void CPopupThread::ReleaseClaim() {
  std::lock_guard lock(m_mutex);
  m_claim.Release();
}

void CPopupThread::OnThreadMessage(unsigned id, plat::WParam wParam, plat::LParam) {
  switch (id) {
    case TM_POPUP_UPDATE:
      OnStartUpdate();
      break;
    case TM_POPUP_FILLREASONS:
      OnFillReasons();
      break;
    case TM_POPUP_STOP:
      OnStop(wParam);
      break;
    default:
      break;
  }
}

void CPopupThread::OnExitInstance() {
  ForgetDbThread();
}

void CPopupThread::ForgetDbThread() {
  std::unique_ptr<plat::Worker<net::CDbThread>> thread;
  {
    std::lock_guard lock(m_mutex);
    // Taken under the lock but stopped outside it, so the bounded join does not hold EndJob
    // waiting on m_mutex.
    thread = std::move(m_pDbThread);
  }
  if (thread)
    thread->Stop();  // WM_QUIT and the bounded join; the destructor waits out a thread past the bound
}

void CPopupThread::OnStop(plat::WParam wParam) {
  // Other wParam values do nothing.
  if (wParam == 1)
    ForgetDbThread();
}

void CPopupThread::OnFillReasons() {
  ReasonFillResult result = BuildReasonCodes(m_reasonRequest);
  {
    std::lock_guard lock(m_mutex);
    m_reasonResult = std::move(result);
  }
  m_gate.Post(WM_POPUP_WORKDONE, kWorkDoneReasons, kReasonsBuilt);
  // The job is done: the thread ends, and its owner joins it when it takes the codes.
  PostThreadMessage(plat::WM_QUIT);
}

void CPopupThread::OnStartUpdate() {
  g_updateRequest.Start(kProgramKey, kProgramIndex);
  const int code = StartSyncFile();
  m_nStartCode = code;
  bool started;
  {
    std::lock_guard lock(m_mutex);
    // A non-positive code counts as started only while the claim is still held; EndJob may have
    // released it in between.
    started = code <= 0 && m_claim.IsHeld();
  }
  if (!started) {
    ForgetDbThread();
    ReleaseClaim();
    // On failure the sync thread and the claim are let go before the window hears (1, 100).
    m_gate.Post(WM_POPUP_WORKDONE, kWorkDoneUpdate, kUpdateNotStarted);
  }
}

int CPopupThread::StartSyncFile() {
  const UpdateRequestState request = g_updateRequest.Get();
  const int index = request.index;
  {
    // Another sync or update check holds the flag: the window tells the user; the flag stays theirs.
    std::lock_guard lock(m_mutex);
    // Checked before taking the claim, so a job that has ended never takes the flag.
    if (m_bEnded)
      return core::rc::kThreadCreateFailed;
    m_claim = net::SyncClaim::TryTake();
    if (!m_claim.IsHeld())
      return core::rc::kThreadCreateFailed;
  }
  Debug("CVioDlg_2::StartSyncFile() start");
  const net::SStartDll start = net::MakeSyncStepStart(index, m_updateFinished, &m_gate);
  if (!net::HasInstitutionCode(start)) {
    g_durLogger.Log("[ERR] - StartSyncFile: 기관명 설정이 안되어 있음", nullptr, core::LOG_ERROR);
    // After the claim is taken, every failing return releases it.
    ReleaseClaim();
    return core::rc::kBadAdminCode;
  }

  auto thread = std::make_unique<plat::Worker<net::CDbThread>>();
  net::CDbThread* db = thread.get();
  {
    // Published before the connect, so that the owner's EndJob can cut it short.
    std::lock_guard lock(m_mutex);
    // EndJob may have run since the first check; in that case it has already released the claim.
    if (m_bEnded)
      return core::rc::kThreadCreateFailed;
    m_pDbThread = std::move(thread);
  }
  // The connect waits up to the connect timeout from the current settings.
  const int connected =
      net::StartSyncStep(*db, start, "STDPOP", "점검 결과", core::ServiceTimeoutsOf(*g_cfgDur.Get()).connect);
  if (connected == core::rc::kThreadResumeFailed) {
    ForgetDbThread();
    Debug("StartSyncFile() : 쓰레드 재시작 실패");
    ReleaseClaim();
    return connected;
  }
  // On a successful connect the version check carries on through the sync thread, and the job
  // keeps the claim.
  if (connected == 0) {
    Debug("StartSyncFile() : S1");
    net::AskComponentVersion(*db, index);
    return 0;
  }
  Debug("StartSyncFile() : S2");
  // Any other code stops the sync thread and releases the claim, and the code is returned as it
  // came.
  ForgetDbThread();
  Debug(plat::FormatC("CVioDlg_2::StartSyncFile(nError:%d, svrError:%d)\n", connected, net::svrError));
  ReleaseClaim();
  return connected;
}

// ---------------------------------------------------------------- ending

void EndPopupThread(std::unique_ptr<plat::Worker<CPopupThread>>& thread) {
  // Each call first frees earlier workers that have ended since.
  ReapRetired();
  if (!thread)
    return;
  // The gate closes before the stop messages, so nothing more from this job reaches the window.
  thread->EndJob();
  thread->PostThreadMessage(TM_POPUP_STOP, 1);
  if (!thread->Stop())
    Retired().push_back(std::move(thread));
  thread.reset();
}

}  // namespace results
