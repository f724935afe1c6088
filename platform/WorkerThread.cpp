#include "platform/WorkerThread.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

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

}  // namespace

struct WorkerThread::Impl {
  std::unique_ptr<LoopThread> thread;
  // Lives on the worker; posted messages are queued calls on it, so they run in posting order.
  std::unique_ptr<QObject> receiver;
  bool started = false;
};

WorkerThread::WorkerThread() : d_(std::make_unique<Impl>()) {
  d_->thread = std::make_unique<LoopThread>([this] { RunExit(); });
  d_->receiver = std::make_unique<QObject>();
  d_->receiver->moveToThread(d_->thread.get());
}

WorkerThread::~WorkerThread() {
  if (!Stop()) {
    // Destroying a running thread is undefined; the loop never blocks, so this wait ends.
    d_->thread->wait();
  }
}

void WorkerThread::RunExit() {
  OnExitInstance();
  // Detach the receiver from the finished thread so the owner can delete it.
  d_->receiver->moveToThread(nullptr);
}

bool WorkerThread::Resume() {
  if (d_->started) return false;
  d_->started = true;
  d_->thread->start();
  return true;
}

bool WorkerThread::PostThreadMessage(unsigned id, WParam wParam, LParam lParam) {
  if (quitPosted_.load()) return false;
  if (id == WM_QUIT && quitPosted_.exchange(true)) return false;
  return QMetaObject::invokeMethod(
      d_->receiver.get(), [this, id, wParam, lParam] { Dispatch(id, wParam, lParam); },
      Qt::QueuedConnection);
}

void WorkerThread::Dispatch(unsigned id, WParam wParam, LParam lParam) {
  if (id == WM_QUIT) {
    d_->thread->quit();
    return;
  }
  OnThreadMessage(id, wParam, lParam);
}

bool WorkerThread::Join(int timeoutMs) {
  if (!d_->started) return true;
  return d_->thread->wait(QDeadlineTimer(timeoutMs < 0 ? QDeadlineTimer::Forever : timeoutMs));
}

bool WorkerThread::Stop(int timeoutMs) {
  if (!d_->started) return true;
  PostThreadMessage(WM_QUIT);
  return Join(timeoutMs);
}

bool WorkerThread::IsRunning() const { return d_->started && !d_->thread->isFinished(); }

bool WorkerThread::IsWorkerThread() const { return QThread::currentThread() == d_->thread.get(); }

}  // namespace plat
