#pragma once
// The injectable clock: local wall time and a monotonic 64-bit millisecond tick count. Production code
// takes a `Clock&` (or uses SystemClock()); tests pass a FakeClock and move time by hand.
#include <cstdint>
#include <mutex>

namespace plat {

struct LocalTime {
  int year = 1970, month = 1, day = 1;  // month 1-12
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;
  int dayOfWeek = 4;  // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
  virtual uint64_t TickCount() const = 0;  // ms since an arbitrary start, never goes back
};

Clock& SystemClock();

// A clock that moves only when told to; thread safe.
class FakeClock : public Clock {
 public:
  explicit FakeClock(LocalTime start = {2026, 12, 12, 9, 0, 0, 0, 6}, uint64_t tick = 1000);
  LocalTime Now() const override;
  uint64_t TickCount() const override;
  void Set(const LocalTime& t);
  // Moves both the wall time and the tick count forward.
  void Advance(uint64_t ms);

 private:
  mutable std::mutex m_mu;
  LocalTime m_now;
  uint64_t m_tick;
};

}  // namespace plat
