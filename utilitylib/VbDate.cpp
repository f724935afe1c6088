/*
 * Converts between proleptic Gregorian dates and day serials, where day 0 is 1899-12-30 and a
 * fraction holds the time of day. It also parses text such as year-month-day with an optional time
 * into such a serial. DaysFromCivil and CivilFromDays do the calendar arithmetic counted from
 * 1970-01-01, and SerialOf and CivilOf shift by kSerialOf1970 to move to and from the serial's
 * origin. ParseDateText reads its fields with Digits and checks the day with DaysInMonth before it
 * builds the serial.
 */
#include "utilitylib/VbDate.h"

#include <cmath>
#include <cstdint>

#include "platform/Text.h"

namespace olvix {
namespace {

constexpr int64_t kSerialOf1970 = 25569;  // 1970-01-01

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so the leap day falls at the end of the year and January and
  // February belong to the year before. A trace of 1970-01-01 gives y=1969, era=4, yoe=369,
  // doy=306, doe=135080, and 4*146097+135080-719468=0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(int64_t z) {
  z += 719468;
  // This floors the division for negative counts, so doe stays within the 146097 days of one
  // 400-year era.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

// Reads 1 to `maxDigits` digits at `i`.
std::optional<int> Digits(const std::string& s, size_t& i, size_t maxDigits) {
  size_t start = i;
  int value = 0;
  // At most maxDigits digits are read, so value cannot overflow. When there is no digit, i stays
  // where it was.
  while (i < s.size() && i - start < maxDigits && s[i] >= '0' && s[i] <= '9')
    value = value * 10 + (s[i++] - '0');
  if (i == start)
    return std::nullopt;
  return value;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12)
    return 0;
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

double SerialOf(const CivilDate& date) {
  return static_cast<double>(DaysFromCivil(date.year, date.month, date.day) + kSerialOf1970);
}

std::optional<CivilDate> CivilOf(double serial) {
  if (!std::isfinite(serial) || serial < kFirstDateSerial || serial >= kLastDateSerial + 1)
    return std::nullopt;
  // The whole part counts the days, also below zero (the fraction's magnitude is the time).
  return CivilFromDays(static_cast<int64_t>(std::trunc(serial)) - kSerialOf1970);
}

int WeekdayOf(double serial) {
  const int64_t days = static_cast<int64_t>(std::trunc(serial));
  // Serial 1 gives (7%7+7)%7=0 and serial -1 gives 5, so 0 is Sunday and 6 is Saturday. The added
  // 7 keeps negative remainders within 0..6.
  return static_cast<int>(((days + 6) % 7 + 7) % 7);  // day 0 (1899-12-30) was a Saturday
}

std::optional<double> ParseDateText(std::u16string_view text) {
  const std::string s(plat::TrimBlanks(plat::Utf16ToUtf8(text)));
  size_t i = 0;
  const auto year = Digits(s, i, 4);
  // The year must be exactly four digits and must be followed by a separator.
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
    // Any run of spaces may come before the time. The time needs hour:minute and takes seconds
    // only after a second colon.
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
  // A zero-padded year below 100, such as "0099", is rejected. February 29 passes only in leap
  // years.
  if (*year < 100 || *month < 1 || *month > 12 || day < 1 || day > DaysInMonth(*year, *month))
    return std::nullopt;
  const double whole = SerialOf({*year, *month, day});
  return whole < 0 ? whole - time : whole + time;  // before day 0 the fraction's magnitude is the time
}

}  // namespace olvix
