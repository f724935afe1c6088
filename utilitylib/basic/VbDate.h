#pragma once
// Dates as the automation Date holds them (days since 1899-12-30, the fraction the time of day),
// and the date texts that the library's callers write: "2024-03-05", "2024/3/5", "2024.03.05",
// optionally followed by a time "13:05[:09]", or a year and month alone ("2024-03").
#include <optional>
#include <string>
#include <string_view>

namespace olvix {

struct CivilDate {
  int year = 1899, month = 12, day = 30;
};

// The range of the Date type: years 100 to 9999.
constexpr double kFirstDateSerial = -657434;
constexpr double kLastDateSerial = 2958465;

int DaysInMonth(int year, int month);
double SerialOf(const CivilDate& date);
// nullopt outside the Date range.
std::optional<CivilDate> CivilOf(double serial);
// 0 = Sunday ... 6 = Saturday.
int WeekdayOf(double serial);

// The serial of a date text (see above); nullopt when the text is no valid date.
std::optional<double> ParseDateText(std::u16string_view text);

}  // namespace olvix
