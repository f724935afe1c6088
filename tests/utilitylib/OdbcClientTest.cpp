// libolvix.so driven as a billing program drives it, on SQL Server databases through unixODBC (SQLite
// files behind SQLite's ODBC driver, see SqliteBehindFreeTds): each value is read with every digit
// the driver gives, and copied into and out of such a database as what it is.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/Text.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/utilitylib/support/DbClient.h"
#include "tests/utilitylib/support/SqliteBehindFreeTds.h"

namespace tvxtest {
namespace {

using namespace automation;

class OdbcClientTest : public DbClient {
 protected:
  void SetUp() override {
    DbClient::SetUp();
    ASSERT_TRUE(m_odbc.Ready());
  }

  // A connection that DB_Connection opened as the SQL Server database `name` (a SQLite file behind
  // unixODBC, see SqliteBehindFreeTds); none when SQLite's ODBC driver is missing outside CI.
  std::optional<Invoker> ConnectOdbc(const std::string& name) {
    Invoker cn = Create(u"Olvix.Connection");
    m_db.Put(u"DB_Type", {int32_t{1}});
    m_db.Put(u"SQL_Server", {u"127.0.0.1"});
    m_db.Put(u"SQL_DbName", {plat::Utf8ToUtf16(name)});
    m_db.Put(u"SQL_ID", {u"sa"});
    m_db.Put(u"SQL_PassWord", {u"pw"});
    EXPECT_EQ(m_db.Call(u"DB_Connection", {Variant(cn.object)}), kOk);
    if (m_db.result == Variant(true))
      return cn;
    EXPECT_FALSE(ToolsRequired()) << "SQLite's ODBC driver (scripts/setup installs it) opens " << name;
    return std::nullopt;
  }

  // The SQL Server database "src" with the table `table` made (in the target file too) and filled by
  // `rows`, and its connection as ConnectOdbc makes it.
  std::optional<Invoker> SourceWith(const char* table, const char* rows) {
    Exec(m_odbc.File("src"), table);
    Exec(m_odbc.File("src"), rows);
    Exec(m_target, table);
    return ConnectOdbc("src");
  }

  SqliteBehindFreeTds m_odbc{m_home};
};

// Decimal columns that SQL Server keeps 16 to 19 digits in, read through unixODBC: SQLite's driver
// reports NUMERIC as a float and gives its text whole. The value keeps every digit, in the fields and
// in a copy. (That driver gives a REAL, and a MONEY that SQLite keeps as one, as a text of 15 digits:
// what it drops cannot be told from its answer, so those are not among the cases.)
TEST_F(OdbcClientTest, DecimalsFromAnOdbcSourceKeepTheirDigits) {
  std::optional<Invoker> from =
      SourceWith("CREATE TABLE codes(n NUMERIC(19,0), v NUMERIC(19,4), s NUMERIC(10,2));",
                 "INSERT INTO codes VALUES(1234567890123456789, 9007199254740993, 12.5);");
  if (!from)
    GTEST_SKIP() << "SQLite's ODBC driver is not installed";
  const std::vector<Variant> expected = {int64_t{1234567890123456789}, int64_t{9007199254740993}, 12.5};
  const std::vector<Variant> row = FirstRow(*from, u"SELECT n, v, s FROM codes");
  ASSERT_EQ(row.size(), expected.size());
  for (size_t i = 0; i < row.size(); ++i)
    EXPECT_TRUE(row[i] == expected[i]) << i << ": " << Shown(row[i]);

  std::vector<std::string> boxes;
  EXPECT_TRUE(Copy(*from, Connect(m_target), u"codes", boxes)) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(Rows(m_target, "SELECT n, typeof(n), v, typeof(v), s FROM codes"),
            (std::vector<std::string>{"1234567890123456789|integer|9007199254740993|integer|12.5"}));
}

// Decimals of more than 15 digits, which SQL Server keeps exactly, copied into SQLite files. A SQLite
// column whose type makes it one of numbers keeps a text that reads as a number as that number: a
// 64-bit whole number exactly, any other as a float of 15 digits. Such a value reaches a column that
// keeps texts whole, and the copy into a column of numbers is refused. (The source file holds the
// digits as texts, as SQL Server holds them, and its columns are declared NUMERIC afterwards: SQLite
// itself would have made floats of them.)
TEST_F(OdbcClientTest, LongDecimalsReachASqliteFileWholeOrTheCopyAnswersFalse) {
  const struct {
    const char* what;
    const char* row;     // n and v of the source's one row, as SQL Server holds them
    const char* target;  // the target's columns
    bool copied;
    std::vector<std::string> rows;
  } cases[] = {
      {"19 digits past 64 bits",
       "('9223372036854775809', '12.5')",
       "n NUMERIC(19,0), v NUMERIC(19,4)",
       false,
       {}},
      {"19 digits with a fraction (a currency amount)",
       "('1', '123456789012345.6789')",
       "n NUMERIC(19,0), v NUMERIC(19,4)",
       false,
       {}},
      {"19 digits of a 64-bit whole number",
       "('1234567890123456789', '12.5')",
       "n NUMERIC(19,0), v NUMERIC(19,4)",
       true,
       {"1234567890123456789|integer|12.5|real"}},
      {"into columns that keep texts",
       "('9223372036854775808', '123456789012345.6789')",
       "n VARCHAR(20), v TEXT",
       true,
       {"9223372036854775808|text|123456789012345.6789|text"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string name = "decimals" + std::to_string(i), target = m_home.file(name + ".db");
    Exec(m_odbc.File(name),
         (std::string("CREATE TABLE d(n TEXT, v TEXT); INSERT INTO d VALUES") + c.row +
          "; PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE TABLE d(n "
          "NUMERIC(19,0), v NUMERIC(19,4))' WHERE name = 'd';")
             .c_str());
    Exec(target, (std::string("CREATE TABLE d(") + c.target + ");").c_str());
    std::optional<Invoker> from = ConnectOdbc(name);
    if (!from)
      GTEST_SKIP() << "SQLite's ODBC driver is not installed";
    std::vector<std::string> boxes;
    EXPECT_EQ(Copy(*from, Connect(target), u"d", boxes), c.copied);
    EXPECT_EQ(boxes.size(), c.copied ? 0u : 1u);
    EXPECT_EQ(Rows(target, "SELECT n, typeof(n), v, typeof(v) FROM d"), c.rows);
  }
}

// From a SQLite file into a SQL Server database through unixODBC, each value reaches the database as
// what it is: a double with all its digits, a Boolean as the number (an INT column takes no word).
TEST_F(OdbcClientTest, AnOdbcTargetGetsEachValueAsWhatItIs) {
  Exec(m_source,
       "CREATE TABLE v(r REAL, third DOUBLE, m MONEY, n NUMERIC(19,0), b BOOLEAN, flag BOOLEAN);"
       "INSERT INTO v VALUES(0.1 + 0.2, 1.0 / 3, 922337203685477.58, 1234567890123456789, 1, 1),"
       "(123456789.12345678, -2.5e-300, 0.01, -9007199254740993, 0, 0);");
  Exec(m_odbc.File("dst"),
       "CREATE TABLE v(r REAL, third DOUBLE, m MONEY, n NUMERIC(19,0), b BOOLEAN, flag INT);");
  std::optional<Invoker> to = ConnectOdbc("dst");
  if (!to)
    GTEST_SKIP() << "SQLite's ODBC driver is not installed";
  std::vector<std::string> boxes;
  EXPECT_TRUE(Copy(Connect(m_source), *to, u"v", boxes)) << (boxes.empty() ? "" : boxes[0]);
  const char* read =
      "SELECT printf('%!.17g|%!.17g|%!.17g', r, third, m), typeof(m), n, typeof(n), b, typeof(b), flag, "
      "typeof(flag) FROM v ORDER BY rowid";
  EXPECT_EQ(Rows(m_odbc.File("dst"), read),
            (std::vector<std::string>{"0.30000000000000004|0.33333333333333331|922337203685477.63|real|"
                                      "1234567890123456789|integer|1|integer|1|integer",
                                      "123456789.12345678|-2.5e-300|0.01|real|-9007199254740993|integer|"
                                      "0|integer|0|integer"}));
}

// Dates and Booleans from a SQL Server database through unixODBC: a fraction of a second is kept (a
// client reads a Date of a date field that holds it, as it reads the same file through SQLite; the
// copy writes the driver's text, which holds it exactly), and a BIT's number is what the copy writes.
TEST_F(OdbcClientTest, OdbcDatesKeepTheirFractionAndBooleansTheirNumber) {
  std::optional<Invoker> from =
      SourceWith("CREATE TABLE d(at DATETIME, b BOOLEAN);",
                 "INSERT INTO d VALUES('2024-03-05 13:45:30.123', 2), ('2024-03-05 13:45:30.000', 1), "
                 "('2024-03-05', 0);");
  if (!from)
    GTEST_SKIP() << "SQLite's ODBC driver is not installed";
  const double at = 45356 + (13 * 3600 + 45 * 60 + 30.123) / 86400;  // 2024-03-05 is day 45356
  Invoker direct = Connect(m_odbc.File("src"));
  for (Invoker* cn : {&*from, &direct}) {
    SCOPED_TRACE(cn == &direct ? "through SQLite" : "through unixODBC");
    std::vector<int32_t> types;
    const std::vector<Variant> row = FirstRow(*cn, u"SELECT at, b FROM d", &types);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(types, (std::vector<int32_t>{7, 11})) << "adDate and adBoolean";
    ASSERT_EQ(row[0].type(), VarType::Date) << Shown(row[0]);
    EXPECT_NEAR(row[0].DateValue().days, at, 1e-9);
    EXPECT_TRUE(row[1] == Variant(true)) << Shown(row[1]);
  }

  std::vector<std::string> boxes;
  EXPECT_TRUE(Copy(*from, Connect(m_target), u"d", boxes)) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(Rows(m_target, "SELECT at, b, typeof(b) FROM d ORDER BY rowid"),
            (std::vector<std::string>{"2024-03-05 13:45:30.123|2|integer", "2024-03-05 13:45:30|1|integer",
                                      "2024-03-05|0|integer"}));
}

// Decimal columns whose values the driver gives as texts of other forms (SQL Server's texts, kept in
// the source file as texts and the columns declared NUMERIC afterwards, as above): a text with an
// exponent is read as the plain decimal it writes, by the same rule; a text with a thousands
// separator or an old exponent letter, whose meaning the driver's locale decides, and a number past
// the double's range, are kept as the texts they are. A decimal zero has no sign.
TEST_F(OdbcClientTest, DecimalTextsOfEveryFormAreReadWithoutLoss) {
  const struct {
    const char* text;
    Variant value;
  } cases[] = {
      {"1.2345678901234567890E+5", u"1.2345678901234567890E+5"},  // 20 digits, no double holds them
      {"1.5E+2", 150.0},
      {"-1.234567890123456789E+18", int64_t{-1234567890123456789}},
      {"1,234", u"1,234"},
      {"1d5", u"1d5"},
      {"1E+400", u"1E+400"},
      {"12.50", 12.5},
      {"-0", 0.0},
      {"-0.00", 0.0},
  };
  std::string values = "('1' || printf('%.400c', '0'))";  // 401 digits, past the double's range
  for (const auto& c : cases)
    values += std::string(", ('") + c.text + "')";
  Exec(m_odbc.File("forms"), ("CREATE TABLE d(v TEXT); INSERT INTO d VALUES " + values +
                              "; PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE TABLE "
                              "d(v NUMERIC(38,4))' WHERE name = 'd';")
                                 .c_str());
  std::optional<Invoker> from = ConnectOdbc("forms");
  if (!from)
    GTEST_SKIP() << "SQLite's ODBC driver is not installed";
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    const std::vector<Variant> row = FirstRow(
        *from, u"SELECT v FROM d ORDER BY rowid LIMIT 1 OFFSET " + plat::Utf8ToUtf16(std::to_string(i + 1)));
    if (row.size() != 1u) {
      ADD_FAILURE() << "not read: " << plat::Utf16ToUtf8(from->error.description);
      continue;
    }
    EXPECT_EQ(row[0].type(), cases[i].value.type()) << Shown(row[0]);
    EXPECT_TRUE(row[0] == cases[i].value) << Shown(row[0]);
    if (row[0].type() == VarType::R8 && row[0].R8() == 0) {
      EXPECT_FALSE(std::signbit(row[0].R8())) << "a decimal zero has no sign";
    }
  }
  const std::vector<Variant> first = FirstRow(*from, u"SELECT v FROM d ORDER BY rowid LIMIT 1");
  ASSERT_EQ(first.size(), 1u) << "the number past the double's range is read: "
                              << plat::Utf16ToUtf8(from->error.description);
  EXPECT_TRUE(first[0] == Variant(u"1" + std::u16string(400, u'0'))) << Shown(first[0]);
}

// A Boolean column through unixODBC that holds no whole number keeps its value, as a client reads it
// and as the copy writes it, the same as through SQLite: 1.5 stays 1.5, and a text stays that text.
TEST_F(OdbcClientTest, BooleansThatAreNoWholeNumberKeepTheirValue) {
  std::optional<Invoker> from =
      SourceWith("CREATE TABLE b(flag BOOLEAN);", "INSERT INTO b VALUES(1.5), ('x');");
  if (!from)
    GTEST_SKIP() << "SQLite's ODBC driver is not installed";
  Invoker direct = Connect(m_odbc.File("src"));
  const std::vector<Variant> expected = {1.5, u"x"};
  for (Invoker* cn : {&*from, &direct}) {
    SCOPED_TRACE(cn == &direct ? "through SQLite" : "through unixODBC");
    for (size_t i = 0; i < expected.size(); ++i) {
      const std::vector<Variant> row = FirstRow(
          *cn, u"SELECT flag FROM b ORDER BY rowid LIMIT 1 OFFSET " + plat::Utf8ToUtf16(std::to_string(i)));
      ASSERT_EQ(row.size(), 1u);
      EXPECT_TRUE(row[0] == expected[i]) << Shown(row[0]);
    }
  }
  std::vector<std::string> boxes;
  EXPECT_TRUE(Copy(*from, Connect(m_target), u"b", boxes)) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(Rows(m_target, "SELECT flag, typeof(flag) FROM b ORDER BY rowid"),
            (std::vector<std::string>{"1.5|real", "x|text"}));
}

// Floats copied into columns of texts (TEXT, VARCHAR(40), CHAR(20), NVARCHAR(50)), in a SQLite file
// and in a SQL Server database behind unixODBC: such a column keeps 15 digits of a float bound as
// one, so each gets the shortest text that reads back as the same float. A decimal that a SQL Server
// database gives as its text ("12.50", "-0") keeps that text there, not a float's.
TEST_F(OdbcClientTest, FloatsAndDecimalsKeepEveryDigitInColumnsOfTexts) {
  const char* floats[] = {"0.1 + 0.2", "123456789.12345678", "1.0 / 3"};
  const double expected[] = {0.1 + 0.2, 123456789.12345678, 1.0 / 3};
  std::string rows;
  for (const char* v : floats)
    rows += std::string(rows.empty() ? "" : ", ") + "(" + v + ", " + v + ", " + v + ", " + v + ")";
  Exec(m_source,
       ("CREATE TABLE f(a REAL, b REAL, c REAL, d REAL); INSERT INTO f VALUES " + rows + ";").c_str());
  Exec(m_odbc.File("decimals"),
       "CREATE TABLE f(a TEXT, b TEXT, c TEXT, d TEXT); INSERT INTO f VALUES ('-5', '-5', '-5', '-5'), "
       "('12.50', '12.50', '12.50', '12.50'), ('-0', '-0', '-0', '-0'); PRAGMA writable_schema = ON; "
       "UPDATE sqlite_master SET sql = 'CREATE TABLE f(a NUMERIC(10,2), b NUMERIC(10,2), c MONEY, d "
       "DECIMAL(10,2))' WHERE name = 'f';");
  const char* texts = "CREATE TABLE f(a TEXT, b VARCHAR(40), c CHAR(20), d NVARCHAR(50));";
  for (const bool decimals : {false, true}) {
    for (const bool odbcTarget : {false, true}) {
      SCOPED_TRACE(std::string(decimals ? "decimals through unixODBC" : "floats from a SQLite file") +
                   " into " + (odbcTarget ? "a SQL Server database" : "a SQLite file"));
      const std::string name = std::string("texts") + (decimals ? "1" : "0") + (odbcTarget ? "1" : "0");
      const std::string target = odbcTarget ? m_odbc.File(name) : m_home.file(name + ".db");
      Exec(target, texts);
      std::optional<Invoker> from =
          decimals ? ConnectOdbc("decimals") : std::optional<Invoker>(Connect(m_source));
      std::optional<Invoker> to = odbcTarget ? ConnectOdbc(name) : std::optional<Invoker>(Connect(target));
      if (!from || !to)
        GTEST_SKIP() << "SQLite's ODBC driver is not installed";
      std::vector<std::string> boxes;
      ASSERT_TRUE(Copy(*from, *to, u"f", boxes)) << (boxes.empty() ? "" : boxes[0]);
      EXPECT_EQ(Rows(target, "SELECT DISTINCT typeof(a) || typeof(b) || typeof(c) || typeof(d) FROM f"),
                (std::vector<std::string>{"texttexttexttext"}));
      const std::vector<std::string> held = Rows(target, "SELECT a, b, c, d FROM f ORDER BY rowid");
      if (decimals) {
        EXPECT_EQ(held, (std::vector<std::string>{"-5|-5|-5|-5", "12.50|12.50|12.50|12.50", "-0|-0|-0|-0"}));
        continue;
      }
      ASSERT_EQ(held.size(), std::size(expected));
      for (size_t r = 0; r < held.size(); ++r) {
        std::istringstream cells(held[r]);
        for (std::string cell; std::getline(cells, cell, '|');) {
          double back = 0;
          std::from_chars(cell.data(), cell.data() + cell.size(), back);
          EXPECT_EQ(back, expected[r]) << cell << " reads back as another number";
        }
      }
      // And as the client reads it back: the text converts to the same float.
      std::vector<Variant> first = FirstRow(*to, u"SELECT a, b, c, d FROM f ORDER BY rowid");
      for (const Variant& cell : first) {
        Variant back;
        ASSERT_EQ(cell.ChangeType(VarType::R8, back), kOk) << Shown(cell);
        EXPECT_EQ(back.R8(), expected[0]) << Shown(cell);
      }
    }
  }
}

}  // namespace
}  // namespace tvxtest
