#pragma once
// The result windows' pop-up worker: a worker thread that does the windows' two slow jobs away from
// the user-interface thread. TM_POPUP_FILLREASONS builds the result grid's reason codes from a
// snapshot (ReasonFill.h) and reports WM_POPUP_WORKDONE (2, 101); TM_POPUP_UPDATE starts the program's
// update check, a component sync of the program through a sync thread of its own with the requester
// tag "STDPOP", whose progress and completion (WM_DB_ALIVE, WM_DB_PROGRESS, WM_DB_COMPLETE) go to the
// window; when the check does not start it reports WM_POPUP_WORKDONE (1, 100). TM_POPUP_STOP with
// wParam 1 ends the sync thread.
//
// Everything the worker and its sync thread post goes through the job's gate to the owner window.
// The owner ends a job with EndPopupThread: the gate closes (nothing more of the job reaches the
// window, also what is already queued), the job's sync claim is released, a connect in progress is
// cut short, and both threads are stopped with the bounded wait; nothing is ever killed. A worker
// that does not end within the bound is kept aside until it has ended.
#include <atomic>
#include <memory>
#include <mutex>

#include "core/settings/DurCfg.h"
#include "net/updates/DbThread.h"
#include "net/updates/SyncClaim.h"
#include "platform/threads/UiPost.h"
#include "platform/threads/WorkerThread.h"
#include "results/worker/PopupMessages.h"
#include "results/worker/ReasonFill.h"

namespace results {

// A message target that forwards to the owner window until it is closed. Close() is the requester's
// "I have given the job up": once it returns, nothing posted through the gate reaches the window, also
// what is still queued. Any thread may post; the owner's thread closes.
class JobGate : public plat::MessageTarget {
 public:
  explicit JobGate(plat::MessageTarget* window = nullptr) : m_pWindow(window) {}
  void SetWindow(plat::MessageTarget* window);
  using plat::MessageTarget::Post;
  bool Post(unsigned id, plat::WParam wParam, plat::LParam lParam, plat::PostTicket ticket) override;
  void Close();

 private:
  std::mutex m_mutex;
  plat::MessageTarget* m_pWindow;
  const plat::PostTicket m_ticket = plat::PostTicket::Issue();
};

class CPopupThread : public plat::WorkerThread {
 public:
  // The program component and its key, as the update check asks for them.
  static constexpr int kProgramIndex = core::CDurCfg::kProgram;
  static constexpr char16_t kProgramKey[] = u"TARVENIX";

  explicit CPopupThread(const plat::WorkerKey& key);  // made as plat::Worker<CPopupThread>

  // Before Resume: the window that receives the job's messages, and for the update check the
  // completion callback that WM_DB_COMPLETE carries.
  void SetOwner(plat::MessageTarget* window, plat::CompletionFn updateFinished = nullptr);
  // Before TM_POPUP_FILLREASONS: the snapshot of the rows.
  void SetReasonRequest(ReasonFillRequest request);
  // After WM_POPUP_WORKDONE (2, 101): the codes built (moved out; empty before).
  ReasonFillResult TakeReasonResult();
  // The code with which the update job's StartSyncFile ended (0 until it ran).
  int StartCode() const { return m_nStartCode.load(); }

  // Owner: the job ends. Closes the gate, releases the job's sync claim and cuts a connect short.
  void EndJob();

  // Worker: starts the program component's sync with the owner window as its owner. 0 when the
  // version check is under way (the job then holds the sync claim), else 12007 (another sync or update
  // runs, or the job has ended), 13001 (no 8-character institution code), 12008 (the sync thread did not
  // start), the sync thread's Prepare code, or the connect code (12001).
  int StartSyncFile();

 protected:
  void OnThreadMessage(unsigned id, plat::WParam wParam, plat::LParam lParam) override;
  void OnExitInstance() override;
  // Also a worker dropped without EndPopupThread lets go of its job before it is stopped.
  void BeforeStop() override { EndJob(); }

 private:
  void OnStartUpdate();
  void OnFillReasons();
  void OnStop(plat::WParam wParam);
  // Stops and forgets the sync thread, if any (worker).
  void ForgetDbThread();
  void ReleaseClaim();

  JobGate m_gate;
  plat::CompletionFn m_updateFinished = nullptr;
  ReasonFillRequest m_reasonRequest;
  std::atomic<int> m_nStartCode{0};

  // Shared between the worker and the owner's EndJob.
  mutable std::mutex m_mutex;
  bool m_bEnded = false;
  net::SyncClaim m_claim;
  std::unique_ptr<plat::Worker<net::CDbThread>> m_pDbThread;  // the update's sync thread, or null
  ReasonFillResult m_reasonResult;
};

// Owner: ends the job of `thread` and the thread itself: EndJob, TM_POPUP_STOP (1), then WM_QUIT and
// the bounded join. The pointer is null afterwards; a thread that did not end within the bound is kept
// aside (its messages dropped, its claim already released) until it has ended.
void EndPopupThread(std::unique_ptr<plat::Worker<CPopupThread>>& thread);

}  // namespace results
