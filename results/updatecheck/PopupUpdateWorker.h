#pragma once
// The update check's workers as a result window owns them: one pop-up worker per check, given the
// update job, its messages addressed to the window. Stop ends the check through EndPopupThread.
// The owner's (user-interface) thread only.
#include <memory>

#include "results/updatecheck/UpdateCheckMachine.h"
#include "results/worker/PopupThread.h"

namespace results {

class PopupUpdateWorker : public UpdateWorker {
 public:
  // `window` receives the check's messages and outlives the worker.
  explicit PopupUpdateWorker(plat::MessageTarget& window) : m_window(window) {}
  ~PopupUpdateWorker() override { Stop(); }
  PopupUpdateWorker(const PopupUpdateWorker&) = delete;
  PopupUpdateWorker& operator=(const PopupUpdateWorker&) = delete;

  bool Start(plat::CompletionFn callback) override;
  void Stop() override;
  bool IsRunning() const override { return m_thread != nullptr; }
  int StartCode() const override { return m_thread ? m_thread->StartCode() : 0; }

 private:
  plat::MessageTarget& m_window;
  std::unique_ptr<plat::Worker<CPopupThread>> m_thread;
};

}  // namespace results
