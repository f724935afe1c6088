/*
 * Hands calls from the bus thread to the program's thread. Push appends under the mutex and raises
 * the eventfd counter when the queue goes from empty to one call. The notifier then calls RunOne,
 * which takes one call at a time and drains the counter once the queue is empty.
 */
#include "automation/dbus/CallQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace automation::bus {

CallQueue::CallQueue(std::function<void(BusCall&)> run) : m_run(std::move(run)) {}

bool CallQueue::Open() {
  // Calling Open again after it has succeeded changes nothing.
  if (m_notifier)
    return true;
  m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_wakeFd < 0)
    return false;
  m_notifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
  QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { RunOne(); });
  return true;
}

CallQueue::~CallQueue() {
  m_notifier.reset();
  if (m_wakeFd >= 0)
    ::close(m_wakeFd);
}

void CallQueue::Push(BusCall call) {
  std::lock_guard<std::mutex> lock(m_mu);
  m_calls.push_back(std::move(call));
  // Only a push into an empty queue writes; later pushes find the eventfd already readable.
  if (m_calls.size() == 1) {
    const uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
  }
}

void CallQueue::RunOne() {
  BusCall call;
  {
    std::lock_guard<std::mutex> lock(m_mu);
    if (m_calls.empty())
      return;
    call = std::move(m_calls.front());
    m_calls.pop_front();
    // The counter is read back only when the last call is taken, so the fd stays readable and the
    // notifier fires once for each waiting call.
    if (m_calls.empty()) {
      uint64_t count = 0;
      (void)!::read(m_wakeFd, &count, sizeof count);
    }
  }
  // A call may open a modal window; the next calls then run inside its loop, from this notifier.
  m_run(call);
}

}  // namespace automation::bus
