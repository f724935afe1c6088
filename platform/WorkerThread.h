#pragma once
// A worker thread with its own event loop: created suspended, prepared by its owner, resumed, given
// work by posted thread messages and ended by WM_QUIT. Messages posted before Resume wait in the
// queue. Sockets and timers created on the worker deliver their notifications on it. Like every Qt
// event loop it needs the process's QCoreApplication.
// A derived class must call Stop() in its own destructor, because the loop calls its virtual handlers.
#include <atomic>
#include <memory>

#include "platform/Messages.h"

namespace plat {

class WorkerThread {
 public:
  // How long owners wait for a worker to end before giving up on the join.
  static constexpr int kJoinBoundMs = 5000;

  WorkerThread();
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the loop; false when it was started before.
  bool Resume();
  // Queues a message for the worker (any thread); WM_QUIT ends the loop once the messages before it
  // ran. False once WM_QUIT has been posted.
  bool PostThreadMessage(unsigned id, WParam wParam = 0, LParam lParam = 0);
  // Waits at most timeoutMs for the thread to end; true when it has ended or never ran.
  bool Join(int timeoutMs);
  // Posts WM_QUIT and joins with the bound; true when the thread has ended.
  bool Stop(int timeoutMs = kJoinBoundMs);

  bool IsRunning() const;
  bool IsWorkerThread() const;  // true when called on this worker

 protected:
  // Runs on the worker for every posted message but WM_QUIT.
  virtual void OnThreadMessage(unsigned id, WParam wParam, LParam lParam) = 0;
  // Runs on the worker after the loop has ended, to release what the thread made on itself.
  virtual void OnExitInstance() {}

 private:
  struct Impl;
  void DrainOne();
  void RunExit();

  std::unique_ptr<Impl> d_;
  std::atomic<bool> quitPosted_{false};
};

}  // namespace plat
