#include "shell/frame/WorkerSlot.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace shell {

void WorkerSlot::Set(std::unique_ptr<plat::WorkerThread> worker, std::function<void()> abandon) {
  Quit();
  worker_ = std::move(worker);
  abandon_ = std::move(abandon);
}

void WorkerSlot::Quit() {
  if (!worker_)
    return;
  worker_->PostThreadMessage(plat::WM_QUIT);
  if (abandon_)
    abandon_();
  abandon_ = nullptr;
  retired_.Add(std::move(worker_));
}

RetiredWorkers::~RetiredWorkers() {
  // A worker that would not end is never destroyed under its own feet: it is left to the process's end.
  for (auto& worker : workers_) {
    if (worker->IsRunning())
      static_cast<void>(worker.release());
  }
}

void RetiredWorkers::Add(std::unique_ptr<plat::WorkerThread> worker) {
  workers_.push_back(std::move(worker));
  Reap();
}

void RetiredWorkers::Reap() {
  std::erase_if(workers_,
                [](const std::unique_ptr<plat::WorkerThread>& w) { return !w->IsRunning() && w->Join(0); });
}

bool RetiredWorkers::JoinAll(int boundMs) {
  QDeadlineTimer deadline(boundMs);
  for (auto& worker : workers_)
    worker->Join(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
  Reap();
  return workers_.empty();
}

}  // namespace shell
