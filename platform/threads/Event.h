#pragma once
// Events as the workers and their requesters use them: auto-reset or manual-reset, timed waits and a
// wait for either of two events. A wait's time-out is real time (the transport's [Server] time-outs);
// tests pass short time-outs rather than sleeping.
#include <condition_variable>
#include <mutex>

namespace plat {

enum class WaitResult {
  Signaled,
  Timeout
};

class Event {
 public:
  explicit Event(bool manualReset = false, bool initiallySet = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // Waits at most timeoutMs (negative: no limit). An auto-reset event is reset by the wait it ends.
  WaitResult Wait(int timeoutMs);
  // As Wait(0), but never enters the condition's wait: a thread that looks often stays in user space.
  bool TryWait();

  // Waits until `first` or `second` is set, at most timeoutMs. Returns 0 when `first` ended the wait,
  // 1 for `second` (the first one wins when both are set) and -1 on time-out.
  static int WaitEither(Event& first, Event& second, int timeoutMs);

 private:
  bool TakeLocked();

  // One lock and one condition for every event keeps a wait on two events simple and race free;
  // the workers signal a handful of events per exchange, so sharing costs nothing noticeable.
  static std::mutex& Lock();
  static std::condition_variable& Changed();

  const bool m_manual;
  bool m_set;
};

}  // namespace plat
