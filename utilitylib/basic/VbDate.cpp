/*
 * Converts between automation Date serials and civil dates by offsetting the platform's day count
 * from 1970 by 25569, and parses the library's date texts into serials. ParseDateText reads the
 * year, month, optional day and optional time with Digits. It checks the values of the parts last
 * and builds the serial with SerialOf.
 */
#include "utilitylib/basic/VbDate.h"

#include <cmath>
#include <cstdint>

#include "platform/text/Text.h"
#include "platform/time/CivilDate.h"

namespace olvix {
namespace {

constexpr int64_t kSerialOf1970 = 25569;  // 1970-01-01

CivilDate CivilFromDays(int64_t days) {
  const plat::CivilDate date = plat::CivilFromDays(days);
  return {static_cast<int>(date.year), date.month, date.day};
}

// Reads 1 to `maxDigits` digits at `i`.
std::optional<int> Digits(const std::string& s, size_t& i, size_t maxDigits) {
  size_t start = i;
  int value = 0;
  while (i < s.size() && i - start < maxDigits && s[i] >= '0' && s[i] <= '9')
    value = value * 10 + (s[i++] - '0');
  if (i == start)
    return std::nullopt;
  return value;
}

}  // namespace

int DaysInMonth(int year, int month) {
  return plat::DaysInMonth(year, month);
}

double SerialOf(const CivilDate& date) {
  return static_cast<double>(plat::DaysFromCivil(date.year, date.month, date.day) + kSerialOf1970);
}

std::optional<CivilDate> CivilOf(double serial) {
  // The upper bound admits the whole last day: any serial below 2958466 passes, such as
  // 2958465.99.
  if (!std::isfinite(serial) || serial < kFirstDateSerial || serial >= kLastDateSerial + 1)
    return std::nullopt;
  // The whole part counts the days, also below zero (the fraction's magnitude is the time).
  return CivilFromDays(static_cast<int64_t>(std::trunc(serial)) - kSerialOf1970);
}

int WeekdayOf(double serial) {
  const int64_t days = static_cast<int64_t>(std::trunc(serial));
  // The outer + 7 and % 7 lift the negative remainders that C++ gives for days before day 0:
  // serial -1 gives 5, Friday, and serial -7 gives 6.
  return static_cast<int>(((days + 6) % 7 + 7) % 7);  // day 0 (1899-12-30) was a Saturday
}

std::optional<double> ParseDateText(std::u16string_view text) {
  const std::string s(plat::TrimBlanks(plat::Utf16ToUtf8(text)));
  size_t i = 0;
  const auto year = Digits(s, i, 4);
  // The year must be exactly 4 digits with something after it, so "24-3-5" and "2024" are refused.
  if (!year || i != 4 || i == s.size())
    return std::nullopt;
  const char separator = s[i];
  if (separator != '-' && separator != '/' && separator != '.')
    return std::nullopt;
  ++i;
  const auto month = Digits(s, i, 2);
  if (!month)
    return std::nullopt;
  int day = 1;
  // The day must use the same separator as the month. In "2024-03/05" the "/05" is left over, and
  // the text is refused.
  if (i < s.size() && s[i] == separator) {
    ++i;
    const auto d = Digits(s, i, 2);
    if (!d)
      return std::nullopt;
    day = *d;
  }
  double time = 0;
  if (i < s.size()) {
    if (s[i] != ' ')
      return std::nullopt;
    // One or more spaces may separate the date from the time. Seconds are optional, so "13:05"
    // gives (13*3600 + 5*60) / 86400, about 0.5451.
    while (i < s.size() && s[i] == ' ')
      ++i;
    const auto hour = Digits(s, i, 2);
    if (!hour || i == s.size() || s[i] != ':')
      return std::nullopt;
    ++i;
    const auto minute = Digits(s, i, 2);
    std::optional<int> second = 0;
    if (minute && i < s.size() && s[i] == ':') {
      ++i;
      second = Digits(s, i, 2);
    }
    if (!minute || !second || i != s.size() || *hour > 23 || *minute > 59 || *second > 59)
      return std::nullopt;
    time = (*hour * 3600 + *minute * 60 + *second) / 86400.0;
  }
  // The year is checked here, after the time. Four-digit years below 100, such as 0099, are
  // refused.
  if (*year < 100 || *month < 1 || *month > 12 || day < 1 || day > DaysInMonth(*year, *month))
    return std::nullopt;
  const double whole = SerialOf({*year, *month, day});
  // 1899-12-29 12:00 has a whole part of -1 and becomes -1.5, not -0.5.
  return whole < 0 ? whole - time : whole + time;  // before day 0 the fraction's magnitude is the time
}

}  // namespace olvix
