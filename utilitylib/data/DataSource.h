#pragma once
// The data access under the database connection class, one interface over its backends: SQLite
// (the embedded default), and ODBC (an Access file read-only through MDBTools, SQL Server through
// FreeTDS). Queries are read whole (a static cursor); fields carry the ADO type numbers that the
// library's callers branch on. Failures throw DataError.
//
// Values are read as what they are, never changed on the way: a whole number is an I4 when it fits
// and an I8 otherwise, a binary value is a byte array, and a text is read whole (a NUL inside
// included); a text whose bytes are no UTF-8 is refused rather than read with characters replaced.
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"

namespace olvix {

// ADO field types.
enum AdoType : int32_t {
  kAdSmallInt = 2,
  kAdInteger = 3,
  kAdDouble = 5,
  kAdCurrency = 6,
  kAdDate = 7,
  kAdBoolean = 11,
  kAdBigInt = 20,
  kAdNumeric = 131,
  kAdVarChar = 200,
  kAdLongVarChar = 201,
  kAdLongVarBinary = 205,
};

// What a column makes of a value written into it, by its declared type (SQLite's affinity): kNumber
// turns a text that reads as a number into that number (INTEGER and NUMERIC affinity), kReal does so
// too and holds a whole number as a float (REAL affinity); kText turns a number into a text, SQLite's
// of a float keeping 15 digits (TEXT affinity, and a server's character columns); kKept keeps each
// value as it is given (BLOB affinity or none, and a server's other columns, which convert by their
// own types).
enum class Affinity {
  kKept,
  kNumber,
  kReal,
  kText
};

struct DataField {
  std::u16string name;
  int32_t type = kAdVarChar;
  // The column declares no type (SQLite's may not): each value is of its own kind, whatever `type`.
  bool untyped = false;
  Affinity affinity = Affinity::kKept;
  // A text value of the field writes a decimal number: the driver's own text of it, every digit kept.
  bool decimalText = false;
};

// How a cursor gives its values: as a client reads them (a Boolean field's as Booleans, a decimal as
// a number that holds its digits where one does, a date with a fraction of a second as a Date), or as
// the database holds them, which is what a copy writes (a Boolean's number: 1 stays 1, and 2 stays 2;
// a decimal's own text; a date's text when it has a fraction of a second).
enum class ValueForm {
  kAsRead,
  kAsStored
};

struct DataTable {
  std::vector<DataField> fields;
  std::vector<std::vector<automation::Variant>> rows;
};

class DataError : public std::runtime_error {
 public:
  explicit DataError(const std::string& message) : std::runtime_error(message) {}
};

class IPreparedStatement {
 public:
  virtual ~IPreparedStatement() = default;
  // Runs the statement once with these values bound to its '?' placeholders, in order.
  virtual void Run(const std::vector<automation::Variant>& values) = 0;
};

// A query's rows read one at a time: only the current row is held.
class ICursor {
 public:
  virtual ~ICursor() = default;
  virtual const std::vector<DataField>& Fields() const = 0;
  // The next row into `row`; false after the last.
  virtual bool Next(std::vector<automation::Variant>& row) = 0;
};

class IDataSource {
 public:
  virtual ~IDataSource() = default;
  // The whole result (nothing is fetched from a statement without columns).
  virtual DataTable Query(const std::u16string& sql) = 0;
  // The columns a query answers with, without reading a row.
  virtual std::vector<DataField> Columns(const std::u16string& sql) = 0;
  virtual std::unique_ptr<ICursor> OpenCursor(const std::u16string& sql, ValueForm form) = 0;
  // A statement to run with values; `columns` are the columns its '?' placeholders write, in order
  // (as Columns describes them; fewer or none when not known). A value that such a column would not
  // keep with every digit (a long decimal text in a column of numbers) fails its Run.
  virtual std::unique_ptr<IPreparedStatement> Prepare(const std::u16string& sql,
                                                      const std::vector<DataField>& columns) = 0;
  virtual std::vector<std::u16string> TableNames() = 0;
  // Names the database behind the source (a file by its device and inode, whatever name reached it;
  // a server's database), so that two sources can tell whether they reach the same one; never holds
  // a password.
  virtual std::string Identity() const = 0;
  // Bounds each statement from now on: one that runs longer than `seconds` is ended and fails with a
  // DataError; 0 or less leaves statements unbounded. A source that cannot bound them ignores it.
  virtual void SetCommandTimeout(int seconds) { (void)seconds; }
};

// The time-out failure's text, the same from every source.
std::string CommandTimeoutText(int seconds);

// A whole number as the value a field gives: an I4 when it fits, else an I8.
automation::Variant WholeNumber(int64_t value);

// A decimal number as its significant digits (no leading or trailing zeros) and the power of ten
// that puts the point before the first, so that every way of writing one number ("12.50", "1.25e1",
// " +12.5 ") gives the same; zero has no digits and no sign.
struct DecimalNumber {
  bool negative = false;
  std::string digits;
  long exponent = 0;
  bool operator==(const DecimalNumber&) const = default;
};

// The number a decimal text writes: an optional sign, digits with at most one point, an optional
// exponent ("e" or "E"), blanks around it as SQLite skips them; nothing for any other text (one with
// a thousands separator, or the "d" of an old exponent, whose meaning a driver's locale decides).
std::optional<DecimalNumber> DecimalOf(std::string_view text);

// True when `value`, written with the 15 significant digits that a double keeps of any decimal, is
// `number`: false for a number of more digits, one past the double's range and one below its full
// precision.
bool KeepsDecimal(double value, const DecimalNumber& number);

// True when `value`'s shortest text (the one that reads back as it, up to 17 significant digits) is
// `number`: a float column that holds `value` gives that number back as it was written.
bool ReadsBackAs(double value, const DecimalNumber& number);

// A decimal number's text as a driver gives it ("-12.3400", "1.25E+3"), as a value that holds its
// digits: a double when it has at most 15 significant digits and the double gives them back (zero
// without a sign), else a whole number (I8), else a currency amount (at most four decimals), else the
// text itself (also one past the double's range). nullopt when the text is no decimal number.
std::optional<automation::Variant> DecimalValue(std::string_view text);

// A date text as a database gives it, a fraction of a second included ("2024-03-05 13:45:30.123"):
// the Date it writes, the fraction in it, when `form` is kAsRead, or when the fraction is all zeros;
// nullopt for a text that is no date, and for a fraction that the text alone keeps (kAsStored).
std::optional<automation::Date> DateOfText(std::u16string_view text, ValueForm form);

// The shortest text that reads back as the same number (up to 17 digits for a double), where a
// column of texts would keep 15 digits of it. For a double and a float (DataSource.cpp makes those).
template <std::floating_point Number>
std::u16string ShortestText(Number value);

// UTF-8 bytes of a text value as UTF-16; a DataError when they are no UTF-8 (a replacement
// character would change the value).
std::u16string TextOfUtf8(std::string_view bytes);

// The rest of a cursor's rows.
DataTable ReadAll(ICursor& cursor);

// A cursor over rows already read.
class TableCursor : public ICursor {
 public:
  explicit TableCursor(DataTable table) : m_table(std::move(table)) {}
  const std::vector<DataField>& Fields() const override { return m_table.fields; }
  bool Next(std::vector<automation::Variant>& row) override;

 private:
  DataTable m_table;
  size_t m_next = 0;
};

// A table or field name as delimited identifiers: each dot-separated part in double quotes (a
// quote inside doubled); parts already delimited ("..." or [...]) are kept. nullopt for a name
// that cannot be read so (an empty part, an unclosed delimiter).
std::optional<std::u16string> DelimitedName(std::u16string_view name);

// A name as a database gave it (a column's), as one delimited identifier whatever it holds.
std::u16string QuotedName(std::u16string_view name);

}  // namespace olvix
