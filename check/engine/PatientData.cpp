/*
 * Turns resident numbers and YYYYMMDD texts into DateValue day numbers counted from 1899-12-30,
 * and works out the age-limit dates the rules compare against. BirthDateFromResidentNo picks a
 * century from the 7th (or 3rd) digit and parses the result with ParseYmdDate. AgeLimitDate moves
 * the check date back by weeks, months or years, and the two IsWithin functions compare the birth
 * date with that limit, or whole years of age with the rule's value. Failures come back as a
 * DateOutcome with no date and a message for the caller to log.
 */
#include "check/engine/PatientData.h"

#include "core/records/Convert.h"
#include "platform/text/Text.h"
#include "platform/time/CivilDate.h"

namespace check {
namespace {

// DateValue only holds years in this range; FromYmd and FromDayNumber answer nullopt outside it.
constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;
// Days from 1970-01-01 to 1899-12-30, the origin of the day numbers.
constexpr int64_t kOriginFromUnixDays = -25569;

using plat::DaysFromCivil;
using plat::DaysInMonth;
using Civil = plat::CivilDate;

Civil CivilFromDays(int64_t days) {
  return plat::CivilFromDays(days);
}

// The digit value of the character at `index` the way atoi reads a one-character text: a digit gives
// its value, anything else (a missing character too) 0.
int DigitAt(std::string_view text, size_t index) {
  if (index >= text.size() || text[index] < '0' || text[index] > '9')
    return 0;
  return text[index] - '0';
}

bool IsYearUnit(std::string_view unit) {
  return unit == "3" || unit == "4" || unit == "5" || unit == "6";
}

DateOutcome Fail(std::string message) {
  return DateOutcome{std::nullopt, std::move(message)};
}

// First day of the month `months` months after (year, month), as a day number from 1970.
int64_t FirstOfMonthShifted(int64_t year, int month, int64_t months) {
  const int64_t total = year * 12 + (month - 1) + months;
  // Floor division keeps the month in 1 to 12 for a negative total: March 2024 shifted by -5 gives
  // total 24285, y 2023, m 10, so 2023-10-01.
  const int64_t y = total >= 0 ? total / 12 : (total - 11) / 12;
  const int64_t m = total - y * 12 + 1;
  return DaysFromCivil(y, m, 1);
}

// Amounts beyond these cannot give a date in the years 100 to 9999 from any such date.
constexpr int64_t kMaxWeeks = 600000;
constexpr int64_t kMaxMonths = 120000;
constexpr int64_t kMaxYears = 10000;

}  // namespace

std::optional<DateValue> DateValue::FromYmd(int64_t year, int64_t month, int64_t day) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, static_cast<int>(month)))
    return std::nullopt;
  // Stored relative to 1899-12-30: 1970-01-01 gives 0 + 25569 = 25569.
  return DateValue(DaysFromCivil(year, month, day) - kOriginFromUnixDays);
}

std::optional<DateValue> DateValue::FromDayNumber(int64_t days) {
  const Civil c = CivilFromDays(days + kOriginFromUnixDays);
  if (c.year < kMinYear || c.year > kMaxYear)
    return std::nullopt;
  return DateValue(days);
}

int DateValue::Year() const {
  return static_cast<int>(CivilFromDays(m_days + kOriginFromUnixDays).year);
}

int DateValue::Month() const {
  return CivilFromDays(m_days + kOriginFromUnixDays).month;
}

int DateValue::Day() const {
  return CivilFromDays(m_days + kOriginFromUnixDays).day;
}

std::string DateValue::Ymd() const {
  const Civil c = CivilFromDays(m_days + kOriginFromUnixDays);
  return plat::FormatC("%d%02d%02d", static_cast<int>(c.year), c.month, c.day);
}

bool IsForeignResidentNo(std::string_view residentNo) {
  const char third = residentNo.size() > 2 ? residentNo[2] : '\0';
  return third == '3' || third == '4' || third == '5';
}

std::string SexFromResidentNo(std::string_view residentNo) {
  // An even 7th digit gives "F"; a missing or non-digit character reads 0 and so also gives "F".
  return DigitAt(residentNo, 6) % 2 == 0 ? "F" : "M";
}

std::optional<DateValue> ParseYmdDate(std::string_view ymd) {
  auto part = [&](size_t from, size_t length) {
    // A part that starts past the text's end reads 0, which FromYmd rejects as a month or day of
    // 0.
    return from < ymd.size() ? core::AtolC(ymd.substr(from, length)) : 0;
  };
  return DateValue::FromYmd(part(0, 4), part(4, 2), part(6, 2));
}

DateOutcome BirthDateFromResidentNo(std::string_view residentNo) {
  if (residentNo.size() < 7)
    return Fail("출생일을 산출할 수 없습니다. 주민등록번호가 7자리보다 짧습니다.");
  const int d7 = DigitAt(residentNo, 6);
  const int d3 = DigitAt(residentNo, 2);
  const std::string_view yymmdd = residentNo.substr(0, 6);
  const std::string_view yy = residentNo.substr(0, 2);
  std::string text;
  switch (d7) {
    case 1:
    case 2:
    case 5:
    case 6:
      text = "19" + std::string(yymmdd);
      break;
    case 3:
    case 4:
    case 7:
    case 8:
      text = "20" + std::string(yymmdd);
      break;
    default:  // 0 or 9: the 3rd character tells the century
      // A non-digit 7th character reads 0 and lands here too; a 3rd digit of 3 to 8 keeps only the
      // year, dated 1 January, and a 3rd digit of 2 or 9 fails.
      if (d3 == 0 || d3 == 1)
        text = "18" + std::string(yymmdd);
      else if (d3 == 3 || d3 == 5 || d3 == 7)
        text = "19" + std::string(yy) + "0101";
      else if (d3 == 4 || d3 == 6 || d3 == 8)
        text = "20" + std::string(yy) + "0101";
      else
        return Fail(
            "출생일을 산출할 수 없습니다. 주민등록번호의 7번째 자리가 0 또는 9 이며, 3번째 자리가 2 "
            "입니다.");
      break;
  }
  const auto date = ParseYmdDate(text);
  if (!date)
    return Fail("출생일을 산출할 수 없습니다. 주민등록번호의 생년월일이 올바른 날짜가 아닙니다.");
  return DateOutcome{date, {}};
}

DateOutcome AgeLimitDate(std::string_view dateText, std::string_view amount, std::string_view unit) {
  const auto date = ParseYmdDate(dateText);
  if (!date)
    return Fail("연령 기준일을 산출할 수 없습니다. 점검일자가 올바른 날짜가 아닙니다.");
  const int64_t n = core::AtolC(amount);
  const Civil c = CivilFromDays(date->DayNumber() + kOriginFromUnixDays);
  std::optional<DateValue> result;
  if (unit == "1") {
    if (n >= -kMaxWeeks && n <= kMaxWeeks)
      result = DateValue::FromDayNumber(date->DayNumber() - 7 * n);
  } else if (unit == "2") {
    // A negative amount would make the modifier "--N month", which SQLite refuses.
    if (c.day == DaysInMonth(c.year, c.month)) {
      // On a month's last day the limit is the last day of the month n months back: 2024-03-31
      // with n 1 gives 1 March minus one day, 2024-02-29; n must be at least 1 here.
      if (n >= 1 && n <= kMaxMonths)
        result = DateValue::FromDayNumber(FirstOfMonthShifted(c.year, c.month, -(n - 1)) - 1 -
                                          kOriginFromUnixDays);
    } else if (n >= 0 && n <= kMaxMonths) {
      // Otherwise the same day of the month n months back: 2024-03-15 with n 1 gives 2024-02-01 +
      // 14 = 2024-02-15.
      result = DateValue::FromDayNumber(FirstOfMonthShifted(c.year, c.month, -n) + c.day - 1 -
                                        kOriginFromUnixDays);
    }
  } else if (IsYearUnit(unit)) {
    // The day is added to the first of the month, so a day the earlier month lacks rolls over:
    // 2024-02-29 with n 1 gives 2023-02-01 + 28 = 2023-03-01.
    if (n >= 0 && n <= kMaxYears)
      result =
          DateValue::FromDayNumber(DaysFromCivil(c.year - n, c.month, 1) + c.day - 1 - kOriginFromUnixDays);
  } else {
    // Any unit code other than 1 to 6 fails before the amount is range-checked.
    return Fail("정의 되지 않은 연령 단위입니다.");
  }
  if (!result)
    return Fail("연령 기준일을 산출할 수 없습니다. 연령 값이 범위를 벗어났습니다.");
  return DateOutcome{result, {}};
}

int64_t AgeInYears(const DateValue& birth, std::string_view checkDate) {
  // Whole years from the YYYYMMDD numbers: 20240315 - 20100316 = 139999, and / 10000 gives 13,
  // since the birthday has not been reached.
  return (core::AtolC(checkDate) - core::AtolC(birth.Ymd())) / 10000;
}

bool IsWithinAgeLimit(const DateValue& birth, const DateValue& limit, std::string_view value,
                      std::string_view op, std::string_view unit, std::string_view checkDate) {
  // Year units compare whole years of age with the value; other units compare dates, where a later
  // birth date means a younger patient, so "<" holds when birth is after the limit. An unknown op
  // never matches.
  if (IsYearUnit(unit)) {
    const int64_t age = AgeInYears(birth, checkDate);
    const int64_t v = core::AtolC(value);
    if (op == "<")
      return age < v;
    if (op == "<=")
      return age <= v;
    if (op == ">")
      return age > v;
    if (op == ">=")
      return age >= v;
    return false;
  }
  if (op == "<")
    return birth > limit;
  if (op == "<=")
    return birth >= limit;
  if (op == ">")
    return birth < limit;
  if (op == ">=")
    return birth <= limit;
  return false;
}

bool IsWithinAgeSexLimit(const DateValue& birth, const DateValue& limit, std::string_view value,
                         std::string_view unit, std::string_view sexCode, std::string_view patientSex,
                         std::string_view checkDate) {
  // Sex code "A" matches either sex. Year units 3, 4, 5 and 6 choose <, >=, > and <= in that
  // order; any other unit only asks whether the patient was born after the limit date.
  if (sexCode != "A" && sexCode != patientSex)
    return false;
  if (IsYearUnit(unit)) {
    const int64_t age = AgeInYears(birth, checkDate);
    const int64_t v = core::AtolC(value);
    if (unit == "3")
      return age < v;
    if (unit == "4")
      return age >= v;
    if (unit == "5")
      return age > v;
    return age <= v;
  }
  return birth > limit;
}

}  // namespace check
