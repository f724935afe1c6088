/*
 * Waitable events whose flags all share one process-wide mutex and condition variable. Set wakes
 * every waiter of every event, and each waiter rechecks its own flag. Wait and WaitEither claim a
 * set flag under the lock. SpinThenWait polls the flag briefly before falling back to Wait.
 */
#include "platform/Event.h"

#include <algorithm>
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

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

void Event::Set() {
  {
    std::lock_guard<std::mutex> g(Lock());
    set_ = true;
  }
  // Notified after the lock is released; waiters of other events also wake and then sleep again.
  Changed().notify_all();
}

void Event::Reset() {
  std::lock_guard<std::mutex> g(Lock());
  set_ = false;
}

// The caller must hold Lock(); an auto-reset event is consumed by the one waiter that takes it.
bool Event::TakeLocked() {
  if (!set_)
    return false;
  if (!manual_)
    set_ = false;
  return true;
}

WaitResult Event::SpinThenWait(int spinUs, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::chrono::microseconds spin(spinUs);
  if (timeoutMs >= 0)
    spin = std::min<std::chrono::microseconds>(spin, std::chrono::milliseconds(timeoutMs));
  for (;;) {
    // The lock-free peek avoids the mutex while the flag is unset. Wait(0) then claims the flag;
    // if another thread takes an auto-reset event first, spinning just continues.
    if (set_.load(std::memory_order_acquire) && Wait(0) == WaitResult::Signaled)
      return WaitResult::Signaled;
    if (Clock::now() - start >= spin)
      break;
    for (int i = 0; i < 32; ++i) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }
  if (timeoutMs < 0)
    return Wait(-1);
  // Rounded up: with timeoutMs 5 and 4.2 ms already gone, the final wait gets 1 ms, not 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      start + std::chrono::milliseconds(timeoutMs) - Clock::now());
  return Wait(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
}

WaitResult Event::Wait(int timeoutMs) {
  std::unique_lock<std::mutex> lk(Lock());
  auto ready = [this] {
    return set_.load();
  };
  if (timeoutMs < 0) {
    Changed().wait(lk, ready);
  } else if (!Changed().wait_for(lk, std::chrono::milliseconds(timeoutMs), ready)) {
    return WaitResult::Timeout;
  }
  TakeLocked();
  return WaitResult::Signaled;
}

int Event::WaitEither(Event& first, Event& second, int timeoutMs) {
  std::unique_lock<std::mutex> lk(Lock());
  auto ready = [&] {
    return first.set_.load() || second.set_.load();
  };
  if (timeoutMs < 0) {
    Changed().wait(lk, ready);
  } else if (!Changed().wait_for(lk, std::chrono::milliseconds(timeoutMs), ready)) {
    return -1;
  }
  // When both are set, only first is taken and 0 is returned.
  if (first.TakeLocked())
    return 0;
  second.TakeLocked();
  return 1;
}

}  // namespace plat
