#pragma once
// A worker thread with its own event loop: created suspended, prepared by its owner, resumed, given
// work by posted thread messages and ended by WM_QUIT. Messages posted before Resume wait in the
// queue. Sockets and timers created on the worker deliver their notifications on it. Like every Qt
// event loop it needs the process's QCoreApplication.
//
// The loop calls the derived class's virtual handlers, so the thread must have ended before any part of
// the derived object is destroyed. That is structural: a worker class can only be made as
// plat::Worker<T> (its constructors take a WorkerKey, which only Worker<T> can give), and Worker<T>,
// the most derived class, stops and joins the thread in its destructor before T's parts go.
//   plat::Worker<CDurThread> thread;                          // on the stack
//   auto thread = std::make_unique<plat::Worker<CDurThread>>();  // or owned
#include <atomic>
#include <memory>
#include <utility>

#include "platform/threads/Messages.h"

namespace plat {

template <class T>
class Worker;

// The permission to construct a worker thread object; only Worker<T> makes one.
class WorkerKey {
 private:
  WorkerKey() = default;
  template <class T>
  friend class Worker;
};

class WorkerThread {
 public:
  // How long owners wait for a worker to end before giving up on the join.
  static constexpr int kJoinBoundMs = 5000;
  // The stack of a worker thread.
  static constexpr unsigned kStackBytes = 512u << 10;

  explicit WorkerThread(const WorkerKey&);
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
  // Runs on the destroying thread just before Worker<T> stops the thread: a worker whose handler may
  // be waiting on something (a connect test) lets go of it here, so the bounded stop can succeed.
  virtual void BeforeStop() {}

 private:
  struct Impl;
  void DrainOne();
  void RunExit();

  std::unique_ptr<Impl> m_d;
  std::atomic<bool> m_quitPosted{false};
};

// A worker thread object of class T: its destructor stops the thread with the bounded wait before any
// part of T is destroyed. Should a handler never return within the bound, it keeps waiting rather than
// destroy a running thread (the loops never block, so the wait ends).
template <class T>
class Worker final : public T {
 public:
  template <class... Args>
  explicit Worker(Args&&... args) : T(WorkerKey(), std::forward<Args>(args)...) {}
  ~Worker() override {
    this->BeforeStop();
    if (!this->Stop())
      this->Join(-1);
  }
};

}  // namespace plat
