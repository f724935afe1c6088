#pragma once
// The calls waiting for the program's thread. The bus thread pushes; the program's thread runs them
// one at a time, woken by a socket notifier on an eventfd that stays readable while calls wait.
//
// Why not a posted event per call: under Qt's GLib event dispatcher, events already posted when one
// of them opens a nested loop (a member showing a modal window) are not delivered inside that loop,
// and timers then fire only one per turn of the outer loops, so overlapping modal calls would stall
// one another. A socket notifier is served inside nested loops at any depth by both dispatchers.
#include <QSocketNotifier>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "automation/dbus/BusCall.h"

namespace automation::bus {

class CallQueue {
 public:
  // Created on the program's thread; `run` is called there for each call, in order, once Open()
  // has succeeded (false when no eventfd can be made).
  explicit CallQueue(std::function<void(BusCall&)> run);
  bool Open();
  ~CallQueue();
  CallQueue(const CallQueue&) = delete;
  CallQueue& operator=(const CallQueue&) = delete;

  // Any thread.
  void Push(BusCall call);

 private:
  void RunOne();

  std::function<void(BusCall&)> m_run;
  int m_wakeFd = -1;
  std::unique_ptr<QSocketNotifier> m_notifier;
  std::mutex m_mu;
  std::deque<BusCall> m_calls;
};

}  // namespace automation::bus
