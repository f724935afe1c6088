/*
 * Implements events on one mutex and one condition variable shared by every Event, so a waiter on
 * two events needs only one lock. Set wakes every waiter; each rechecks its own flags, and
 * TakeLocked, called under the lock, clears the flag of an auto-reset event so that only one
 * waiter takes the signal.
 */
#include "platform/threads/Event.h"

#include <chrono>

namespace plat {

std::mutex& Event::Lock() {
  static std::mutex mu;
  return mu;
}

std::condition_variable& Event::Changed() {
  static std::condition_variable cv;
  return cv;
}

Event::Event(bool manualReset, bool initiallySet) : m_manual(manualReset), m_set(initiallySet) {}

void Event::Set() {
  {
    std::lock_guard<std::mutex> g(Lock());
    m_set = true;
  }
  // notify_all because waiters of all events share this condition: notify_one could wake a waiter
  // of another event and leave this event's waiter asleep.
  Changed().notify_all();
}

void Event::Reset() {
  std::lock_guard<std::mutex> g(Lock());
  m_set = false;
}

bool Event::TakeLocked() {
  if (!m_set)
    return false;
  if (!m_manual)
    m_set = false;
  return true;
}

WaitResult Event::Wait(int timeoutMs) {
  std::unique_lock<std::mutex> lk(Lock());
  auto ready = [this] {
    return m_set;
  };
  if (timeoutMs < 0) {
    Changed().wait(lk, ready);
  } else if (!Changed().wait_for(lk, std::chrono::milliseconds(timeoutMs), ready)) {
    return WaitResult::Timeout;
  }
  // The wait's predicate ensured m_set is true, so this only resets an auto-reset event.
  TakeLocked();
  return WaitResult::Signaled;
}

bool Event::TryWait() {
  std::lock_guard<std::mutex> g(Lock());
  return TakeLocked();
}

int Event::WaitEither(Event& first, Event& second, int timeoutMs) {
  std::unique_lock<std::mutex> lk(Lock());
  auto ready = [&] {
    return first.m_set || second.m_set;
  };
  if (timeoutMs < 0) {
    Changed().wait(lk, ready);
  } else if (!Changed().wait_for(lk, std::chrono::milliseconds(timeoutMs), ready)) {
    return -1;
  }
  if (first.TakeLocked())
    return 0;
  // Reached only when `first` is not set, so `second` must be.
  second.TakeLocked();
  return 1;
}

}  // namespace plat
