#pragma once
// The patient's data as the local checks need it: sex and birth date from the resident registration
// number, the date that lies an age before the check date, and the test of a patient against an age
// rule of the reference data. Failures come back as values (a message for the log), never as
// exceptions, so a check can treat the row as not applicable and go on.
//
// Dates are calendar dates of the years 100 to 9999 (the range of the automation date type). Every
// date these helpers make is at the same minute of its day (00:01), so two dates are equal when their
// days are: that is how "within half a second" reads here.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace check {

class DateValue {
 public:
  // The date when (year, month, day) is a calendar date of the years 100 to 9999.
  static std::optional<DateValue> FromYmd(int64_t year, int64_t month, int64_t day);
  // The date of a day number (days since 1899-12-30) when it lies in the years 100 to 9999.
  static std::optional<DateValue> FromDayNumber(int64_t days);

  int64_t DayNumber() const { return m_days; }
  int Year() const;
  int Month() const;
  int Day() const;
  // "%d%02d%02d" of year, month and day.
  std::string Ymd() const;

  friend auto operator<=>(const DateValue&, const DateValue&) = default;

 private:
  explicit DateValue(int64_t days) : m_days(days) {}
  int64_t m_days;
};

// A computed date, or the message that says why there is none.
struct DateOutcome {
  std::optional<DateValue> date;
  std::string error;  // UTF-8; empty when there is a date

  explicit operator bool() const { return date.has_value(); }
  const DateValue& operator*() const { return *date; }
};

// Whether the age checks pass the patient over as a foreign resident: the 3rd character is 3, 4 or 5.
bool IsForeignResidentNo(std::string_view residentNo);

// The 7th character of the number read as a digit (anything else counts as 0): odd "M", even "F".
std::string SexFromResidentNo(std::string_view residentNo);

// The birth date by the 7th (century and sex) and 3rd characters and the first six (yymmdd). A number
// shorter than seven characters, a 7th character 0 or 9 with a 3rd character 2 or 9, and a birth date
// that is not a calendar date give an error.
DateOutcome BirthDateFromResidentNo(std::string_view residentNo);

// yyyymmdd: year from characters 1-4, month 5-6, day 7-8, each read as a whole number. Nothing when
// that is not a calendar date of the years 100 to 9999.
std::optional<DateValue> ParseYmdDate(std::string_view ymd);

// The date `amount` units before `date` (yyyymmdd). Units: "1" weeks; "2" months; "3", "4", "5", "6"
// years. Months and years are counted the way SQLite's date modifiers count them: the day of the month
// is kept and runs over into the next month when the target month is shorter (31 March less one month
// is 2 or 3 March), except that the last day of a month less N months is the last day of the month N
// months earlier. An unknown unit, a negative amount (or, for a month end, an amount below 1) and a
// result outside the years 100 to 9999 give an error.
DateOutcome AgeLimitDate(std::string_view date, std::string_view amount, std::string_view unit);

// The patient against an age rule: the operator ("<", "<=", ">", ">=") compares the patient's age with
// `value`. For the year units ("3" to "6") the age is (checkDate - birth as yyyymmdd) / 10000; for the
// other units the birth date is compared with `limit` (AgeLimitDate of the check date): "<" holds for a
// patient born after the limit. Any other operator gives false.
bool IsWithinAgeLimit(const DateValue& birth, const DateValue& limit, std::string_view value,
                      std::string_view op, std::string_view unit, std::string_view checkDate);

// A pair rule limited to an age window and a sex: false unless `sexCode` is "A" or the patient's sex.
// Year units choose the comparison themselves ("3" age < value, "4" age >= value, "5" age > value,
// "6" age <= value); other units hold for a patient born after `limit`.
bool IsWithinAgeSexLimit(const DateValue& birth, const DateValue& limit, std::string_view value,
                         std::string_view unit, std::string_view sexCode, std::string_view patientSex,
                         std::string_view checkDate);

// The age in whole years that the year units use: (checkDate read as a whole number - birth as
// yyyymmdd) / 10000, truncated toward zero.
int64_t AgeInYears(const DateValue& birth, std::string_view checkDate);

}  // namespace check
