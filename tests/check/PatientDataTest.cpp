/*
 * Checks the check engine's patient-data helpers against fixed tables and, for month and year
 * arithmetic, against SQLite on an in-memory database. Resident numbers go through
 * SexFromResidentNo and BirthDateFromResidentNo. Dates from ParseYmdDate feed AgeLimitDate, and
 * its result is the limit date that IsWithinAgeLimit and IsWithinAgeSexLimit compare a birth date
 * with. A failure comes back as a DateOutcome that tests false and carries error text, so each
 * table writes an expected error as an empty string.
 */
#include "check/engine/PatientData.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

using namespace check;

// Gives the outcome's yyyymmdd, or its error text after "error: ", so a failed comparison prints
// why no date was made.
std::string Ymd(const DateOutcome& outcome) {
  return outcome ? (*outcome).Ymd() : "error: " + outcome.error;
}

// A bad literal is recorded as a test failure and then replaced by 1 January 2000, so the test
// goes on instead of reading an empty optional.
DateValue Date(const char* ymd) {
  const auto date = ParseYmdDate(ymd);
  EXPECT_TRUE(date.has_value()) << ymd;
  return date.value_or(*DateValue::FromYmd(2000, 1, 1));
}

// Only the seventh character decides. Odd digits give "M". Even digits, 0, a non-digit and a
// number too short to have a seventh character all give "F".
TEST(PatientDataTest, SexFromTheSeventhCharacter) {
  const struct {
    const char* number;
    const char* sex;
  } cases[] = {
      {"0001011000000", "M"}, {"0001012000000", "F"}, {"0001013000000", "M"}, {"0001014000000", "F"},
      {"0001015000000", "M"}, {"0001016000000", "F"}, {"0001017000000", "M"}, {"0001018000000", "F"},
      {"0001019000000", "M"}, {"0001010000000", "F"}, {"000101X000000", "F"}, {"000101", "F"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SexFromResidentNo(c.number), c.sex) << c.number;
}

// The seventh character picks the century: 1, 2, 5 and 6 give 19xx, 3, 4, 7 and 8 give 20xx, and 9
// or 0 with a third character 0 or 1 give 18xx. With 9 or 0, a third character 5, 3 or 7 gives 1
// January of 19xx, 4, 6 or 8 gives 1 January of 20xx, and 2 or 9 is an error.
TEST(PatientDataTest, BirthDateByCenturyDigits) {
  const struct {
    const char* number;
    const char* birth;  // yyyymmdd, or "" for an error
  } cases[] = {
      {"8005121000000", "19800512"},
      {"8005122000000", "19800512"},
      {"8005125000000", "19800512"},
      {"8005126000000", "19800512"},
      {"1005123000000", "20100512"},
      {"1005124000000", "20100512"},
      {"1005127000000", "20100512"},
      {"1005128000000", "20100512"},
      {"8011129000000", "18801112"},
      {"8001120000000", "18800112"},
      {"8050129000000", "19800101"},
      {"8030120000000", "19800101"},
      {"8070129000000", "19800101"},
      {"1040120000000", "20100101"},
      {"1060129000000", "20100101"},
      {"1080120000000", "20100101"},
      {"8020129000000", ""},
      {"8090120000000", ""},
      {"8013121000000", ""},  // month 13 is no calendar date
      {"800230100", ""},      // 30 February
      {"800512", ""},         // too short for the 7th character
  };
  for (const auto& c : cases) {
    const DateOutcome birth = BirthDateFromResidentNo(c.number);
    if (*c.birth == '\0') {
      EXPECT_FALSE(birth) << c.number;
      EXPECT_FALSE(birth.error.empty());
    } else {
      EXPECT_EQ(Ymd(birth), c.birth) << c.number;
    }
  }
  EXPECT_EQ(BirthDateFromResidentNo("8020129000000").error,
            "출생일을 산출할 수 없습니다. 주민등록번호의 7번째 자리가 0 또는 9 이며, 3번째 자리가 2 입니다.");
}

// Only calendar dates parse. 29 February passes in 2020 and fails in 2019. Month 13, day 0, year
// 99, an empty string, a short string and letters all fail.
TEST(PatientDataTest, ParseYmdDateKeepsToCalendarDates) {
  EXPECT_EQ(Date("20200229").Ymd(), "20200229");
  EXPECT_EQ(Date("01000101").Ymd(), "1000101");  // "%d%02d%02d": year 100 has three digits
  for (const char* bad : {"20190229", "20201301", "20200100", "00991231", "", "2020", "abcdefgh"})
    EXPECT_FALSE(ParseYmdDate(bad).has_value()) << bad;
}

// Unit "1" counts weeks (20200301 less 1 gives 20200223), "2" counts months and "3" to "6" all
// count years. A month end stays on month ends: 20200430 less 2 months is 20200229. Other days can
// run over: 20200330 less 1 month is 30 February, giving 20200301, and 20200229 less 1 year gives
// 20190301.
TEST(PatientDataTest, AgeLimitDateWeeksMonthsYears) {
  const struct {
    const char* date;
    const char* amount;
    const char* unit;
    const char* expected;  // yyyymmdd or "" for an error
  } cases[] = {
      {"20200315", "2", "1", "20200301"},  {"20200301", "1", "1", "20200223"},
      {"20200331", "1", "2", "20200229"},  {"20190331", "1", "2", "20190228"},
      {"20200315", "1", "2", "20200215"},  {"20200430", "2", "2", "20200229"},
      {"20200330", "1", "2", "20200301"},                               // 30 February runs over into March
      {"20200315", "0", "2", "20200315"},  {"20200331", "0", "2", ""},  // a month end takes at least 1
      {"20200315", "-1", "2", ""},         {"20200229", "1", "3", "20190301"},
      {"20200229", "4", "4", "20160229"},  {"20200515", "12", "5", "20080515"},
      {"20200515", "12", "6", "20080515"}, {"20200515", "-3", "6", ""},
      {"20200515", "3000", "3", ""},       {"20200515", "1", "7", ""},
      {"20200515", "1", "", ""},           {"20201315", "1", "1", ""},
  };
  for (const auto& c : cases) {
    const DateOutcome limit = AgeLimitDate(c.date, c.amount, c.unit);
    if (*c.expected == '\0')
      EXPECT_FALSE(limit) << c.date << " " << c.amount << " " << c.unit;
    else
      EXPECT_EQ(Ymd(limit), c.expected) << c.date << " " << c.amount << " " << c.unit;
  }
  EXPECT_EQ(AgeLimitDate("20200515", "1", "7").error, "정의 되지 않은 연령 단위입니다.");
}

// Month and year arithmetic must give what SQLite's date functions give for the statements the checks
// were written against; SQLite itself is the reference here.
TEST(PatientDataTest, MonthAndYearArithmeticMatchesSqlite) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  // Returns the first column as text. A statement that gives no row or a NULL gives "", the same
  // value an AgeLimitDate error is compared as below.
  auto sqliteYmd = [&](const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    std::string out;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr)
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
  };
  int compared = 0;
  for (int year : {1900, 1999, 2000, 2019, 2020, 2024}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day : {1, 15, 28, 29, 30, 31}) {
        const auto date = DateValue::FromYmd(year, month, day);
        if (!date)
          continue;
        const std::string ymd = date->Ymd();
        const std::string iso = ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2);
        // A date is a month end when its first of the month, plus one month, less one day gives
        // the date back. For 20200229 that is 20200301 less a day.
        const bool monthEnd = sqliteYmd("select strftime('%Y%m%d', date('" + iso +
                                        "', 'start of month', '+1 month','-1 day'))") == ymd;
        // A month end steps n-1 months from the start of its month and then goes back one day, so
        // 20200430 less 2 months is 20200301 less a day, 20200229. Other dates use SQLite's plain
        // month step.
        for (int n : {0, 1, 2, 5, 11, 12, 13, 25, 100}) {
          std::string months =
              monthEnd
                  ? "select strftime('%Y%m%d', date('" + iso + "', 'start of month', '-" +
                        std::to_string(n - 1) + " month' ), '-1 day')"
                  : "select strftime('%Y%m%d', date('" + iso + "', '-" + std::to_string(n) + " month' ))";
          const std::string years =
              "select strftime('%Y%m%d', date('" + iso + "', '-" + std::to_string(n) + " year' ))";
          const std::string expectMonths = sqliteYmd(months);
          const std::string expectYears = sqliteYmd(years);
          const DateOutcome gotMonths = AgeLimitDate(ymd, std::to_string(n), "2");
          const DateOutcome gotYears = AgeLimitDate(ymd, std::to_string(n), "3");
          EXPECT_EQ(gotMonths ? (*gotMonths).Ymd() : "", expectMonths) << ymd << " -" << n << " month";
          EXPECT_EQ(gotYears ? (*gotYears).Ymd() : "", expectYears) << ymd << " -" << n << " year";
          ++compared;
        }
      }
    }
  }
  sqlite3_close(db);
  // Skipping days that do not exist leaves 65 dates in each of 1900, 1999 and 2019 and 66 in each
  // of the three leap years, 393 in all. With 9 amounts that makes 3537 comparisons, so this floor
  // catches loops that stop producing dates.
  EXPECT_GT(compared, 2000);
}

// For year units only the age on the check date counts, so the limit date passed here can be any
// date. Born 20080601, the patient is 11 on 20200531 and 12 on 20200601.
TEST(PatientDataTest, IsWithinAgeLimitByYearsAndByDates) {
  const DateValue birth = Date("20080601");
  const DateValue any = Date("20000101");
  // Years: age from the check date; the operator compares the age with the value.
  EXPECT_TRUE(IsWithinAgeLimit(birth, any, "12", "<", "3", "20200531"));   // age 11
  EXPECT_FALSE(IsWithinAgeLimit(birth, any, "12", "<", "3", "20200601"));  // age 12
  const struct {
    const char* op;
    bool age11, age12, age13;
  } yearOps[] = {
      {"<", true, false, false}, {"<=", true, true, false},  {">", false, false, true},
      {">=", false, true, true}, {"=", false, false, false}, {"", false, false, false},
  };
  // "=" and an empty operator give false even when the age equals the value 12.
  for (const auto& c : yearOps) {
    EXPECT_EQ(IsWithinAgeLimit(birth, any, "12", c.op, "4", "20200531"), c.age11) << c.op;
    EXPECT_EQ(IsWithinAgeLimit(birth, any, "12", c.op, "5", "20200601"), c.age12) << c.op;
    EXPECT_EQ(IsWithinAgeLimit(birth, any, "12", c.op, "6", "20210601"), c.age13) << c.op;
  }
  // Months: the limit date lies the value before the check date.
  const DateValue limit = *AgeLimitDate("20200815", "6", "2");
  EXPECT_TRUE(IsWithinAgeLimit(Date("20200315"), limit, "6", "<", "2", "20200815"));   // five months old
  EXPECT_FALSE(IsWithinAgeLimit(Date("20200115"), limit, "6", "<", "2", "20200815"));  // seven months old
  const struct {
    const char* op;
    bool younger, same, older;
  } dateOps[] = {
      {"<", true, false, false}, {"<=", true, true, false},   {">", false, false, true},
      {">=", false, true, true}, {"==", false, false, false},
  };
  for (const auto& c : dateOps) {
    EXPECT_EQ(IsWithinAgeLimit(Date("20200216"), limit, "6", c.op, "2", "20200815"), c.younger) << c.op;
    EXPECT_EQ(IsWithinAgeLimit(Date("20200215"), limit, "6", c.op, "1", "20200815"), c.same) << c.op;
    EXPECT_EQ(IsWithinAgeLimit(Date("20200214"), limit, "6", c.op, "2", "20200815"), c.older) << c.op;
  }
}

// With an age of 12, unit "3" passes below the value, "4" at or above it, "5" above it and "6" at
// or below it. Sex code "A" takes either sex. A sex code that differs from the patient's sex gives
// false even when the age would pass. Unit "2" compares the birth with the limit date.
TEST(PatientDataTest, IsWithinAgeSexLimitBySexAndUnit) {
  const DateValue birth = Date("20080601");  // 12 on 20200601
  const DateValue limit = Date("20080101");
  const struct {
    const char* unit;
    const char* sexCode;
    const char* sex;
    const char* value;
    bool expected;
  } cases[] = {
      {"3", "A", "M", "13", true},  {"3", "A", "M", "12", false}, {"4", "M", "M", "12", true},
      {"4", "M", "M", "13", false}, {"5", "F", "F", "11", true},  {"5", "F", "F", "12", false},
      {"6", "A", "F", "12", true},  {"6", "A", "F", "11", false}, {"3", "F", "M", "99", false},
      {"2", "A", "M", "5", true},   {"1", "M", "F", "5", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsWithinAgeSexLimit(birth, limit, c.value, c.unit, c.sexCode, c.sex, "20200601"), c.expected)
        << c.unit << c.sexCode << c.sex << c.value;
  EXPECT_FALSE(
      IsWithinAgeSexLimit(birth, Date("20080601"), "5", "2", "A", "M", "20200601"));  // born on the limit
}

}  // namespace
