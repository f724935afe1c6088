/*
 * Starts at most one pop-up worker, posts it the update job and keeps it only once it has resumed;
 * Stop hands it to EndPopupThread.
 */
#include "results/updatecheck/PopupUpdateWorker.h"

namespace results {

bool PopupUpdateWorker::Start(plat::CompletionFn callback) {
  if (m_thread)
    return true;
  auto thread = std::make_unique<plat::Worker<CPopupThread>>();
  thread->SetOwner(&m_window, callback);
  if (!thread->Resume())
    return false;
  thread->PostThreadMessage(TM_POPUP_UPDATE);
  m_thread = std::move(thread);
  return true;
}

void PopupUpdateWorker::Stop() {
  EndPopupThread(m_thread);
}

}  // namespace results
