/*
 * Checks FakeClock's calendar arithmetic: carries into the next day, month and year, leap years,
 * and normalising an impossible date with the weekday worked out again. It also checks that
 * SystemClock::Now agrees field by field with localtime_r.
 */
#include "platform/time/Clock.h"

#include <gtest/gtest.h>
#include <time.h>

using namespace plat;

namespace {

// The weekday is printed as w followed by dayOfWeek, with Sunday as 0 (2026-12-13 prints w0).
std::string Show(const LocalTime& t) {
  char buf[64];
  snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d w%d", t.year, t.month, t.day, t.hour,
           t.minute, t.second, t.millisecond, t.dayOfWeek);
  return buf;
}

TEST(FakeClock, AdvanceCarriesAcrossCalendarBoundaries) {
  // start is given in LocalTime field order: year, month, day, hour, minute, second, millisecond,
  // dayOfWeek. For example, 2026-01-31 plus 86400000 ms (one day) becomes 2026-02-01, and the
  // weekday goes from 6 to 0.
  struct Case {
    LocalTime start;
    uint64_t ms;
    const char* expected;
  } cases[] = {
      {{2026, 12, 12, 9, 0, 0, 0, 6}, 1, "2026-12-12 09:00:00.001 w6"},
      {{2026, 12, 12, 23, 59, 59, 999, 6}, 1, "2026-12-13 00:00:00.000 w0"},
      {{2026, 1, 31, 12, 0, 0, 0, 6}, 86400000, "2026-02-01 12:00:00.000 w0"},
      {{2026, 12, 31, 23, 0, 0, 0, 4}, 3600000, "2027-01-01 00:00:00.000 w5"},
      {{2024, 2, 28, 12, 0, 0, 0, 3}, 86400000, "2024-02-29 12:00:00.000 w4"},  // leap year
      {{2025, 2, 28, 12, 0, 0, 0, 5}, 86400000, "2025-03-01 12:00:00.000 w6"},
      {{2100, 2, 28, 0, 0, 0, 0, 0}, 86400000, "2100-03-01 00:00:00.000 w1"},  // century, not leap
      {{2026, 1, 1, 0, 0, 0, 0, 4}, 365ull * 86400000, "2027-01-01 00:00:00.000 w5"},
  };
  for (const Case& c : cases) {
    FakeClock clock(c.start, 500);
    clock.Advance(c.ms);
    EXPECT_EQ(Show(clock.Now()), c.expected);
    EXPECT_EQ(clock.TickCount(), 500 + c.ms);
  }
}

TEST(FakeClock, SetNormalisesAndFixesTheWeekday) {
  FakeClock clock;
  EXPECT_EQ(Show(clock.Now()), "2026-12-12 09:00:00.000 w6");
  // 2026 is not a leap year, so 30 February is two days past the 28th and becomes 2 March. The
  // weekday given as 0 is replaced by 1.
  clock.Set({2026, 2, 30, 10, 0, 0, 0, 0});
  EXPECT_EQ(Show(clock.Now()), "2026-03-02 10:00:00.000 w1");
  EXPECT_EQ(clock.TickCount(), 1000u);  // wall time changes do not move the tick count
}

TEST(SystemClock, NowIsTheLocalTime) {
  // The clock is read three times at most. Each try where the seconds changed during the call is
  // thrown away, and the test fails only if all three are thrown away.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // time() may read a coarser clock that lags CLOCK_REALTIME by a tick, so compare with the same clock.
    auto seconds = [] {
      timespec ts{};
      clock_gettime(CLOCK_REALTIME, &ts);
      return ts.tv_sec;
    };
    time_t before = seconds();
    LocalTime now = SystemClock().Now();
    if (seconds() != before)
      continue;  // a second boundary passed in between
    tm expected{};
    localtime_r(&before, &expected);
    // tm counts years from 1900 and months from 0, whereas LocalTime holds the calendar values.
    EXPECT_EQ(now.year, expected.tm_year + 1900);
    EXPECT_EQ(now.month, expected.tm_mon + 1);
    EXPECT_EQ(now.day, expected.tm_mday);
    EXPECT_EQ(now.hour, expected.tm_hour);
    EXPECT_EQ(now.minute, expected.tm_min);
    EXPECT_EQ(now.second, expected.tm_sec);
    EXPECT_EQ(now.dayOfWeek, expected.tm_wday);
    EXPECT_LT(now.millisecond, 1000);
    return;
  }
  FAIL() << "no stable second";
}

}  // namespace
