/*
 * QtTimerSet keeps one lazily built single-shot QTimer per id. FakeTimerSet keeps a due time per
 * id on a virtual millisecond clock and fires those timers only inside Advance.
 */
#include "platform/threads/TimerSet.h"

#include <QTimer>

namespace plat {

QtTimerSet::QtTimerSet() = default;
QtTimerSet::~QtTimerSet() = default;

void QtTimerSet::SetTimer(unsigned id, unsigned ms) {
  auto& timer = m_timers[id];
  // The timer is created and connected only on the first SetTimer of an id, so repeated sets never
  // add a second connection and never fire twice.
  if (!timer) {
    timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id] { Fire(id); });
  }
  // start() restarts a running timer, so setting an id again pushes its firing time back.
  timer->start(static_cast<int>(ms));
}

void QtTimerSet::KillTimer(unsigned id) {
  auto it = m_timers.find(id);
  if (it != m_timers.end())
    it->second->stop();
}

bool QtTimerSet::IsSet(unsigned id) const {
  auto it = m_timers.find(id);
  return it != m_timers.end() && it->second->isActive();
}

void FakeTimerSet::SetTimer(unsigned id, unsigned ms) {
  // Setting again replaces the due time: at now 100, SetTimer(7, 50) makes it due at 150.
  m_due[id] = m_now + ms;
}

void FakeTimerSet::KillTimer(unsigned id) {
  m_due.erase(id);
}

bool FakeTimerSet::IsSet(unsigned id) const {
  return m_due.count(id) != 0;
}

int64_t FakeTimerSet::Remaining(unsigned id) const {
  auto it = m_due.find(id);
  return it == m_due.end() ? -1 : static_cast<int64_t>(it->second - m_now);
}

void FakeTimerSet::Advance(uint64_t ms) {
  const uint64_t end = m_now + ms;
  for (;;) {
    auto next = m_due.end();
    for (auto it = m_due.begin(); it != m_due.end(); ++it)
      if (it->second <= end && (next == m_due.end() || it->second < next->second))
        next = it;
    if (next == m_due.end())
      break;
    const unsigned id = next->first;
    // The clock moves to the timer's due time, and the entry is erased before Fire, so a handler
    // sees that time and can set the same id again. Example: 5 and 3 are both due at 10, and
    // Advance(20) fires 3, then 5, then ends at 20.
    m_now = next->second;
    m_due.erase(next);
    Fire(id);
  }
  m_now = end;
}

}  // namespace plat
