/*
 * Supplies the real clock, read from the system's realtime and monotonic clocks, and the fake
 * clock. The fake clock keeps its wall time normalised by a round trip through milliseconds from
 * 1970-01-01, in its constructor, Set and Advance alike.
 */
#include "platform/time/Clock.h"

#include <time.h>

#include "platform/time/CivilDate.h"

namespace plat {
namespace {

class RealClock : public Clock {
 public:
  // The local time of the current realtime second, with milliseconds from its nanoseconds; tm
  // counts years from 1900 and months from 0, so both are shifted to LocalTime's ranges.
  LocalTime Now() const override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    ::localtime_r(&ts.tv_sec, &parts);
    LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    t.dayOfWeek = parts.tm_wday;
    return t;
  }

  uint64_t TickCount() const override {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The monotonic clock cannot be set, so wall-clock changes do not move the tick count back.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  }
};

constexpr int64_t kMsPerDay = 86400000;

int64_t ToMs(const LocalTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * kMsPerDay + int64_t{t.hour} * 3600000 +
         int64_t{t.minute} * 60000 + int64_t{t.second} * 1000 + t.millisecond;
}

// The fake clock's wall time has no time zone and no daylight-saving jumps: it is plain calendar arithmetic.
LocalTime FromMs(int64_t ms) {
  // Floor division, so times before 1970 land on the earlier day: ms = -1 gives days = -1 and rest
  // = 86399999, that is 23:59:59.999 on 1969-12-31.
  int64_t days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
  int64_t rest = ms - days * kMsPerDay;
  LocalTime t;
  const CivilDate date = CivilFromDays(days);
  t.year = static_cast<int>(date.year);
  t.month = date.month;
  t.day = date.day;
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.millisecond = static_cast<int>(rest % 1000);
  t.dayOfWeek = WeekdayFromDays(days);
  return t;
}

}  // namespace

Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

// The start time is normalised as Set does it: out-of-range fields carry over and dayOfWeek is
// recomputed from the date.
FakeClock::FakeClock(LocalTime start, uint64_t tick) : m_now(FromMs(ToMs(start))), m_tick(tick) {}

LocalTime FakeClock::Now() const {
  std::lock_guard<std::mutex> lock(m_mu);
  return m_now;
}

uint64_t FakeClock::TickCount() const {
  std::lock_guard<std::mutex> lock(m_mu);
  return m_tick;
}

void FakeClock::Set(const LocalTime& t) {
  std::lock_guard<std::mutex> lock(m_mu);
  m_now = FromMs(ToMs(t));  // normalised, with the day of the week that belongs to the date
}

void FakeClock::Advance(uint64_t ms) {
  std::lock_guard<std::mutex> lock(m_mu);
  m_tick += ms;
  m_now = FromMs(ToMs(m_now) + static_cast<int64_t>(ms));
}

}  // namespace plat
