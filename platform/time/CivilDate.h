#pragma once
// Calendar arithmetic of the proleptic Gregorian calendar, the one rule behind the fake clock, the
// automation date values and the reason keys: days counted from 1970-01-01 to a date and back.
#include <cstdint>

namespace plat {

struct CivilDate {
  int64_t year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Days since 1970-01-01 of a date; a month outside 1-12 and a day past the month's end carry over.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
// The date `days` after 1970-01-01 (negative: before it).
CivilDate CivilFromDays(int64_t days);
// 0 = Sunday.
int WeekdayFromDays(int64_t days);
// Days of a month (0 for a month outside 1-12).
int DaysInMonth(int64_t year, int month);
// Whether year-month-day names a real date.
bool IsRealDate(int64_t year, int64_t month, int64_t day);

}  // namespace plat
