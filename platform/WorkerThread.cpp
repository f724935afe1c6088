#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/WakeReceiver.h"

namespace plat {

namespace {

class LoopThread : public QThread {
 public:
  explicit LoopThread(std::function<void()> atExit) : atExit_(std::move(atExit)) {}

 protected:
  void run() override {
    exec();
    atExit_();
  }

 private:
  std::function<void()> atExit_;
};

struct Message {
  unsigned id;
  WParam wParam;
  LParam lParam;
};

}  // namespace

// The queue and the end of the thread are guarded by our own lock and condition, so that every
// hand-over between requester and worker is a visible happens-before edge (also to ThreadSanitizer,
// which cannot see inside Qt's event queue); the Qt loop only carries the wake-ups.
struct WorkerThread::Impl {
  std::unique_ptr<LoopThread> thread;
  std::unique_ptr<QObject> receiver;  // lives on the worker; a queued call on it drains one message
  std::mutex mu;
  std::condition_variable changed;  // finished became true
  std::deque<Message> queue;
  bool started = false;
  bool finished = false;
};

WorkerThread::WorkerThread(const WorkerKey&) : d_(std::make_unique<Impl>()) {
  d_->thread = std::make_unique<LoopThread>([this] { RunExit(); });
  // A worker runs one event loop and small handlers: a small stack is plenty, and it keeps the cost of
  // short-lived workers (one per resend or keep-alive exchange) low, since the C library can keep many
  // such stacks for reuse instead of mapping and unmapping a full-size one each time.
  d_->thread->setStackSize(kStackBytes);
  d_->receiver = std::make_unique<WakeReceiver>(d_->mu, [this] { DrainOne(); });
  d_->receiver->moveToThread(d_->thread.get());
}

// Worker<T> has stopped the thread before this runs (a thread that never ran has nothing to stop).
WorkerThread::~WorkerThread() = default;

void WorkerThread::RunExit() {
  OnExitInstance();
  // Detach the receiver from the finished thread so the owner can delete it.
  d_->receiver->moveToThread(nullptr);
  {
    std::lock_guard<std::mutex> g(d_->mu);
    d_->finished = true;
    d_->queue.clear();
    d_->changed.notify_all();
  }
}

bool WorkerThread::Resume() {
  std::lock_guard<std::mutex> g(d_->mu);
  if (d_->started)
    return false;
  d_->started = true;
  d_->thread->start();
  return true;
}

bool WorkerThread::PostThreadMessage(unsigned id, WParam wParam, LParam lParam) {
  std::lock_guard<std::mutex> g(d_->mu);
  if (quitPosted_.load() || d_->finished)
    return false;
  if (id == WM_QUIT)
    quitPosted_ = true;
  d_->queue.push_back({id, wParam, lParam});
  // The wake-up is queued while the lock is held, so the worker's drain sees everything before it.
  QCoreApplication::postEvent(d_->receiver.get(), new QEvent(WakeReceiver::WakeType()));
  return true;
}

void WorkerThread::DrainOne() {
  Message m;
  {
    std::lock_guard<std::mutex> g(d_->mu);
    if (d_->queue.empty())
      return;
    m = d_->queue.front();
    d_->queue.pop_front();
  }
  if (m.id == WM_QUIT) {
    d_->thread->quit();
    return;
  }
  OnThreadMessage(m.id, m.wParam, m.lParam);
}

bool WorkerThread::Join(int timeoutMs) {
  std::unique_lock<std::mutex> lk(d_->mu);
  if (!d_->started)
    return true;
  auto done = [this] {
    return d_->finished;
  };
  if (timeoutMs < 0) {
    d_->changed.wait(lk, done);
  } else if (!d_->changed.wait_for(lk, std::chrono::milliseconds(timeoutMs), done)) {
    return false;
  }
  lk.unlock();
  d_->thread->wait();  // run() is past its last statement
  return true;
}

bool WorkerThread::Stop(int timeoutMs) {
  {
    std::lock_guard<std::mutex> g(d_->mu);
    if (!d_->started)
      return true;
  }
  PostThreadMessage(WM_QUIT);
  return Join(timeoutMs);
}

bool WorkerThread::IsRunning() const {
  std::lock_guard<std::mutex> g(d_->mu);
  return d_->started && !d_->finished;
}

bool WorkerThread::IsWorkerThread() const {
  return QThread::currentThread() == d_->thread.get();
}

}  // namespace plat
