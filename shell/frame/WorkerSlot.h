#pragma once
// One of the main frame's worker slots (g_dbThread, g_durThread, g_aliveThread): the worker that runs
// there now, or none. Quitting a worker posts WM_QUIT to it, gives up everything it still posts to the
// frame and empties the slot; the thread then ends on its own and the frame joins it later (Reap), at
// the latest when it closes (JoinAll, with a bound: a worker that does not end in time is left alone,
// never killed).
#include <functional>
#include <memory>
#include <vector>

#include "platform/threads/WorkerThread.h"

namespace shell {

class RetiredWorkers;

class WorkerSlot {
 public:
  explicit WorkerSlot(RetiredWorkers& retired) : m_retired(retired) {}
  WorkerSlot(const WorkerSlot&) = delete;
  WorkerSlot& operator=(const WorkerSlot&) = delete;

  // Puts a worker in the (empty) slot. `abandon` makes the worker's posts to the frame drop; a worker
  // class with an Abandon() member can be put in with the overload below.
  void Set(std::unique_ptr<plat::WorkerThread> worker, std::function<void()> abandon);
  template <class Worker>
  void Set(std::unique_ptr<Worker> worker) {
    Worker* raw = worker.get();
    Set(std::unique_ptr<plat::WorkerThread>(std::move(worker)), [raw] { raw->Abandon(); });
  }

  bool IsSet() const { return m_worker != nullptr; }
  plat::WorkerThread* Get() const { return m_worker.get(); }
  // Posts WM_QUIT, abandons the worker and empties the slot; nothing when it is empty.
  void Quit();

 private:
  RetiredWorkers& m_retired;
  std::unique_ptr<plat::WorkerThread> m_worker;
  std::function<void()> m_abandon;
};

// Workers that were told to quit and may still be ending.
class RetiredWorkers {
 public:
  ~RetiredWorkers();
  void Add(std::unique_ptr<plat::WorkerThread> worker);
  // Deletes the workers that have ended.
  void Reap();
  // Waits for each, together at most `boundMs`; true when all have ended (and are deleted). Workers
  // that have not ended stay alive and are not deleted.
  bool JoinAll(int boundMs);
  size_t Count() const { return m_workers.size(); }

 private:
  std::vector<std::unique_ptr<plat::WorkerThread>> m_workers;
};

// The main frame's three slots and the workers that have left them. The program keeps them beside the
// frame's background pieces (sync, resend, report and keep-alive), which work in the same slots, so
// they outlive both; a frame given none keeps its own.
struct FrameWorkers {
  RetiredWorkers retired;
  WorkerSlot db{retired};     // g_dbThread: one component-sync step
  WorkerSlot dur{retired};    // g_durThread: the resend's background requests
  WorkerSlot alive{retired};  // g_aliveThread: the keep-alive check
};

}  // namespace shell
