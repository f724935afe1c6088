/*
 * Quitting a worker moves it from its slot to a retired list. A retired worker is deleted only
 * after it has stopped running and has been joined, so no thread object is destroyed while its
 * thread still runs.
 */
#include "shell/frame/WorkerSlot.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace shell {

void WorkerSlot::Set(std::unique_ptr<plat::WorkerThread> worker, std::function<void()> abandon) {
  // An occupied slot is first emptied through Quit, so the worker it held is retired rather than
  // destroyed.
  Quit();
  m_worker = std::move(worker);
  m_abandon = std::move(abandon);
}

void WorkerSlot::Quit() {
  if (!m_worker)
    return;
  m_worker->PostThreadMessage(plat::WM_QUIT);
  if (m_abandon)
    m_abandon();
  m_abandon = nullptr;
  m_retired.Add(std::move(m_worker));
}

RetiredWorkers::~RetiredWorkers() {
  // A worker that would not end is never destroyed under its own feet: it is left to the process's end.
  for (auto& worker : m_workers) {
    if (worker->IsRunning())
      static_cast<void>(worker.release());
  }
}

void RetiredWorkers::Add(std::unique_ptr<plat::WorkerThread> worker) {
  m_workers.push_back(std::move(worker));
  Reap();
}

void RetiredWorkers::Reap() {
  std::erase_if(m_workers,
                [](const std::unique_ptr<plat::WorkerThread>& w) { return !w->IsRunning() && w->Join(0); });
}

bool RetiredWorkers::JoinAll(int boundMs) {
  // All workers share one deadline: each Join gets only what is left of boundMs, and never less
  // than zero.
  QDeadlineTimer deadline(boundMs);
  for (auto& worker : m_workers)
    worker->Join(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
  Reap();
  return m_workers.empty();
}

}  // namespace shell
