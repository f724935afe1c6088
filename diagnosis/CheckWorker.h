#pragma once
// The diagnosis thread: runs one diagnosis per request over a copy of the settings and posts each row's
// code to its owner window as the row ends, then the end of the run. Every post carries the run's
// ticket, so an owner that revokes it hears nothing more of that run.
#include <atomic>
#include <memory>
#include <mutex>

#include "diagnosis/Checks.h"
#include "diagnosis/DiagSettings.h"
#include "platform/threads/UiPost.h"
#include "platform/threads/WorkerThread.h"
#include "platform/time/Clock.h"

namespace diag {

// Window messages from the diagnosis thread to the page.
inline constexpr unsigned WM_DIAG_ROW = plat::WM_USER + 0x300;          // wParam row, lParam code
inline constexpr unsigned WM_DIAG_INVALIDHOST = plat::WM_USER + 0x301;  // wParam row
inline constexpr unsigned WM_DIAG_DONE = plat::WM_USER + 0x302;

// The diagnosis thread's own message: run the queued diagnosis.
inline constexpr unsigned WM_DIAG_RUN = plat::WM_USER + 0x310;

class CheckWorker : public plat::WorkerThread {
 public:
  // `owner`, `connector` and `clock` must outlive the worker. Made as plat::Worker<CheckWorker>.
  CheckWorker(const plat::WorkerKey& key, plat::MessageTarget& owner, Connector& connector,
              ServiceHosts hosts, const plat::Clock& clock);

  // Queues a diagnosis over `settings`; the thread starts with the first one. False while a run is
  // queued or running, or after Cancel.
  bool Run(const CDiagSettings& settings, plat::PostTicket ticket);
  bool IsBusy() const;
  // Ends the running connect test and keeps any further row from running (any thread).
  void Cancel();

 protected:
  void OnThreadMessage(unsigned id, plat::WParam wParam, plat::LParam lParam) override;
  // The running connect test ends before the thread is stopped.
  void BeforeStop() override { Cancel(); }

 private:
  struct Job {
    CDiagSettings settings;
    plat::PostTicket ticket;
  };

  plat::MessageTarget& m_owner;
  Connector& m_connector;
  const ServiceHosts m_hosts;
  const plat::Clock& m_clock;
  std::atomic<bool> m_cancelled{false};
  mutable std::mutex m_mu;
  std::unique_ptr<Job> m_job;  // queued or running
};

}  // namespace diag
