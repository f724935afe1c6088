/*
 * Provides two timer sets behind one interface, both of which report expiry through Fire(id).
 * QtTimerSet keeps one lazily made single-shot QTimer per id. FakeTimerSet keeps due times on a
 * virtual millisecond clock that Advance moves forward.
 */
#include "platform/TimerSet.h"

#include <QTimer>

namespace plat {

QtTimerSet::QtTimerSet() = default;
QtTimerSet::~QtTimerSet() = default;

void QtTimerSet::SetTimer(unsigned id, unsigned ms) {
  auto& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id] { Fire(id); });
  }
  // Restarts an already running timer with the new interval.
  timer->start(static_cast<int>(ms));
}

void QtTimerSet::KillTimer(unsigned id) {
  auto it = timers_.find(id);
  if (it != timers_.end())
    it->second->stop();
}

bool QtTimerSet::IsSet(unsigned id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

void FakeTimerSet::SetTimer(unsigned id, unsigned ms) {
  due_[id] = now_ + ms;
}

void FakeTimerSet::KillTimer(unsigned id) {
  due_.erase(id);
}

bool FakeTimerSet::IsSet(unsigned id) const {
  return due_.count(id) != 0;
}

int64_t FakeTimerSet::Remaining(unsigned id) const {
  auto it = due_.find(id);
  return it == due_.end() ? -1 : static_cast<int64_t>(it->second - now_);
}

void FakeTimerSet::Advance(uint64_t ms) {
  const uint64_t end = now_ + ms;
  for (;;) {
    auto next = due_.end();
    for (auto it = due_.begin(); it != due_.end(); ++it)
      if (it->second <= end && (next == due_.end() || it->second < next->second))
        next = it;
    if (next == due_.end())
      break;
    const unsigned id = next->first;
    // now_ moves to each due time before Fire, so a timer re-armed in Fire counts from that time.
    // With B due at 10 and A at 30, Advance(50) fires B at 10; if B re-sets itself for 15, it
    // fires again at 25, before A.
    now_ = next->second;
    due_.erase(next);
    Fire(id);
  }
  now_ = end;
}

}  // namespace plat
