#include "platform/threads/WorkerThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/threads/WakeReceiver.h"

namespace plat {

namespace {

class LoopThread : public QThread {
 public:
  explicit LoopThread(std::function<void()> atExit) : m_atExit(std::move(atExit)) {}

 protected:
  void run() override {
    exec();
    m_atExit();
  }

 private:
  std::function<void()> m_atExit;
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

WorkerThread::WorkerThread(const WorkerKey&) : m_d(std::make_unique<Impl>()) {
  m_d->thread = std::make_unique<LoopThread>([this] { RunExit(); });
  // A worker runs one event loop and small handlers: a small stack is plenty, and it keeps the cost of
  // short-lived workers (one per resend or keep-alive exchange) low, since the C library can keep many
  // such stacks for reuse instead of mapping and unmapping a full-size one each time.
  m_d->thread->setStackSize(kStackBytes);
  m_d->receiver = std::make_unique<WakeReceiver>(m_d->mu, [this] { DrainOne(); });
  m_d->receiver->moveToThread(m_d->thread.get());
}

// Worker<T> has stopped the thread before this runs (a thread that never ran has nothing to stop).
WorkerThread::~WorkerThread() = default;

void WorkerThread::RunExit() {
  OnExitInstance();
  // Detach the receiver from the finished thread so the owner can delete it.
  m_d->receiver->moveToThread(nullptr);
  {
    std::lock_guard<std::mutex> g(m_d->mu);
    m_d->finished = true;
    m_d->queue.clear();
    m_d->changed.notify_all();
  }
}

bool WorkerThread::Resume() {
  std::lock_guard<std::mutex> g(m_d->mu);
  if (m_d->started)
    return false;
  m_d->started = true;
  m_d->thread->start();
  return true;
}

bool WorkerThread::PostThreadMessage(unsigned id, WParam wParam, LParam lParam) {
  std::lock_guard<std::mutex> g(m_d->mu);
  if (m_quitPosted.load() || m_d->finished)
    return false;
  if (id == WM_QUIT)
    m_quitPosted = true;
  m_d->queue.push_back({id, wParam, lParam});
  // The wake-up is queued while the lock is held, so the worker's drain sees everything before it.
  QCoreApplication::postEvent(m_d->receiver.get(), new QEvent(WakeReceiver::WakeType()));
  return true;
}

void WorkerThread::DrainOne() {
  Message m;
  {
    std::lock_guard<std::mutex> g(m_d->mu);
    if (m_d->queue.empty())
      return;
    m = m_d->queue.front();
    m_d->queue.pop_front();
  }
  if (m.id == WM_QUIT) {
    m_d->thread->quit();
    return;
  }
  OnThreadMessage(m.id, m.wParam, m.lParam);
}

bool WorkerThread::Join(int timeoutMs) {
  std::unique_lock<std::mutex> lk(m_d->mu);
  if (!m_d->started)
    return true;
  auto done = [this] {
    return m_d->finished;
  };
  if (timeoutMs < 0) {
    m_d->changed.wait(lk, done);
  } else if (!m_d->changed.wait_for(lk, std::chrono::milliseconds(timeoutMs), done)) {
    return false;
  }
  lk.unlock();
  m_d->thread->wait();  // run() is past its last statement
  return true;
}

bool WorkerThread::Stop(int timeoutMs) {
  {
    std::lock_guard<std::mutex> g(m_d->mu);
    if (!m_d->started)
      return true;
  }
  PostThreadMessage(WM_QUIT);
  return Join(timeoutMs);
}

bool WorkerThread::IsRunning() const {
  std::lock_guard<std::mutex> g(m_d->mu);
  return m_d->started && !m_d->finished;
}

bool WorkerThread::IsWorkerThread() const {
  return QThread::currentThread() == m_d->thread.get();
}

}  // namespace plat
