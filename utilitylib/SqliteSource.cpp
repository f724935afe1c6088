/*
 * Implements the SQLite backend behind IDataSource. OpenSqliteSource opens an existing file
 * read-write with a busy timeout, turns off double-quoted string literals and probes
 * sqlite_master, so a file that is not a database fails at once. Every query, cursor and prepared
 * statement goes through Compile, which accepts exactly one statement. SqliteCursor steps it row
 * by row, typing fields by their declared column type (TypeOfDeclared) and values by their stored
 * SQLite type (ColumnValue). Query hands such a cursor to ReadAll, and SqliteSource closes the
 * connection when it is destroyed.
 */
#include "utilitylib/SqliteSource.h"

#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "platform/Text.h"
#include "utilitylib/VbConversion.h"
#include "utilitylib/VbDate.h"

namespace olvix {
namespace {

using automation::Variant;
using automation::VarType;

// A locked database is retried for up to 60000 ms, one minute, before the call fails as busy.
constexpr int kBusyTimeoutMs = 60000;

// The first matching substring wins, so order matters. "TINYINT" and "BIGINT" give kAdInteger,
// "FLOATING POINT" hits "INT" first, "DATETIME" gives kAdDate, and an unmatched type such as
// "DECIMAL" gives kAdNumeric. A column with no declared type, such as an expression, gives
// kAdVarChar.
int32_t TypeOfDeclared(const char* declared) {
  if (!declared)
    return kAdVarChar;
  const std::string type = plat::AsciiUpper(declared);
  const auto has = [&type](const char* part) {
    return type.find(part) != std::string::npos;
  };
  if (has("INT"))
    return kAdInteger;
  if (has("CHAR") || has("CLOB"))
    return kAdVarChar;
  if (has("TEXT") || has("MEMO"))
    return kAdLongVarChar;
  if (has("DATE") || has("TIME"))
    return kAdDate;
  if (has("MONEY") || has("CURRENCY"))
    return kAdCurrency;
  if (has("REAL") || has("FLOA") || has("DOUB"))
    return kAdDouble;
  if (has("BOOL") || has("BIT"))
    return kAdBoolean;
  if (has("BLOB"))
    return kAdLongVarBinary;
  return kAdNumeric;
}

std::u16string ColumnText(sqlite3_stmt* statement, int column) {
  // The text is fetched before its byte count, and the count is used as the length, so embedded
  // NUL bytes are kept; a null pointer gives an empty string.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return plat::Utf8ToUtf16(
      text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
           : std::string_view());
}

Variant ColumnValue(sqlite3_stmt* statement, int column, int32_t type) {
  // The branch follows the value's stored type, not the declared one. The declared type only turns
  // integers into booleans and text into dates.
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      return Variant::Null();
    case SQLITE_INTEGER: {
      const sqlite3_int64 n = sqlite3_column_int64(statement, column);
      // Any nonzero value is true, so the -1 that Bind writes for true reads back as true.
      if (type == kAdBoolean)
        return n != 0;
      // A value outside the int32 range, such as 3000000000, comes back as a double.
      if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
        return static_cast<int32_t>(n);
      return static_cast<double>(n);
    }
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    default: {
      const std::u16string text = ColumnText(statement, column);
      // Text in a date column becomes a Date only when it parses; other text stays a string.
      if (type == kAdDate) {
        if (const auto serial = ParseDateText(text))
          return automation::Date{*serial};
      }
      return text;
    }
  }
}

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Wraps one compiled statement for repeated Runs; every Run resets it and clears the old bindings,
// so unbound placeholders are NULL.
class SqliteStatement : public IPreparedStatement {
 public:
  SqliteStatement(sqlite3* db, Statement statement) : db_(db), statement_(std::move(statement)) {}
  void Run(const std::vector<Variant>& values) override {
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
    for (size_t i = 0; i < values.size(); ++i)
      Bind(static_cast<int>(i) + 1, values[i]);
    // The statement is stepped once: SQLITE_ROW is accepted, and only the first row of a statement
    // that returns rows is reached.
    const int rc = sqlite3_step(statement_.get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
      throw DataError(sqlite3_errmsg(db_));
  }

 private:
  void Bind(int index, const Variant& value) {
    const Variant plain = PlainValue(value);
    int rc = SQLITE_OK;
    switch (plain.type()) {
      case VarType::Null:
      case VarType::Empty:
        rc = sqlite3_bind_null(statement_.get(), index);
        break;
      case VarType::I2:
      case VarType::I4:
        rc = sqlite3_bind_int64(statement_.get(), index, ToLong(plain));
        break;
      case VarType::Bool:
        // True is stored as -1 and false as 0.
        rc = sqlite3_bind_int64(statement_.get(), index, plain.Bool() ? -1 : 0);
        break;
      case VarType::R4:
      case VarType::R8:
      case VarType::Currency:
        rc = sqlite3_bind_double(statement_.get(), index, ToDouble(plain));
        break;
      default: {
        const std::string text = plat::Utf16ToUtf8(ToText(plain));
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because `text` ends with
        // this block.
        rc = sqlite3_bind_text(statement_.get(), index, text.data(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
      }
    }
    if (rc != SQLITE_OK)
      throw DataError(sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  Statement statement_;
};

// A column whose name comes back null gets an empty name.
std::vector<DataField> FieldsOf(sqlite3_stmt* statement) {
  std::vector<DataField> fields;
  const int columns = sqlite3_column_count(statement);
  for (int c = 0; c < columns; ++c) {
    const char* name = sqlite3_column_name(statement, c);
    fields.push_back(
        {plat::Utf8ToUtf16(name ? name : ""), TypeOfDeclared(sqlite3_column_decltype(statement, c))});
  }
  return fields;
}

class SqliteCursor : public ICursor {
 public:
  SqliteCursor(sqlite3* db, Statement statement)
      : db_(db), statement_(std::move(statement)), fields_(FieldsOf(statement_.get())) {}
  const std::vector<DataField>& Fields() const override { return fields_; }
  // The row is cleared first, so a false return leaves it empty. Once SQLITE_DONE is seen, later
  // calls return false without stepping again.
  bool Next(std::vector<Variant>& row) override {
    row.clear();
    if (done_)
      return false;
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_DONE) {
      done_ = true;
      return false;
    }
    if (rc != SQLITE_ROW)
      throw DataError(sqlite3_errmsg(db_));
    for (size_t c = 0; c < fields_.size(); ++c)
      row.push_back(ColumnValue(statement_.get(), static_cast<int>(c), fields_[c].type));
    return true;
  }

 private:
  sqlite3* db_;
  Statement statement_;
  std::vector<DataField> fields_;
  bool done_ = false;
};

class SqliteSource : public IDataSource {
 public:
  explicit SqliteSource(sqlite3* db) : db_(db) {}
  ~SqliteSource() override { sqlite3_close_v2(db_); }

  DataTable Query(const std::u16string& sql) override {
    SqliteCursor cursor(db_, Compile(sql));
    return ReadAll(cursor);
  }

  // The statement is compiled to read its columns but never stepped, and the temporary is
  // finalized at the end of the line.
  std::vector<DataField> Columns(const std::u16string& sql) override { return FieldsOf(Compile(sql).get()); }

  std::unique_ptr<ICursor> OpenCursor(const std::u16string& sql) override {
    return std::make_unique<SqliteCursor>(db_, Compile(sql));
  }

  std::unique_ptr<IPreparedStatement> Prepare(const std::u16string& sql) override {
    return std::make_unique<SqliteStatement>(db_, Compile(sql));
  }

  std::string Identity() const override {
    const char* file = sqlite3_db_filename(db_, "main");
    // The prefix names the backend; a database with no file name gives just "sqlite:".
    return std::string("sqlite:") + (file ? file : "");
  }

  std::vector<std::u16string> TableNames() override {
    std::vector<std::u16string> names;
    // The underscore is escaped because in LIKE it matches any one character. Only names that
    // begin with "sqlite_" are left out, so a table named "sqlitex" is listed.
    for (const auto& row : Query(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                 u"'sqlite\\_%' ESCAPE '\\' "
                                 u"ORDER BY name")
                               .rows)
      names.push_back(ToText(row.at(0)));
    return names;
  }

 private:
  // Exactly one statement is accepted: only blanks or a single ';' may follow it, so "SELECT 1;
  // SELECT 2" throws. SQL that holds no statement, such as blanks, gives a null statement and
  // throws "no statement".
  Statement Compile(const std::u16string& sql) {
    const std::string text = plat::Utf16ToUtf8(sql);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &raw, &tail);
    // The handle is wrapped before the checks, so it is finalized even when a check throws.
    Statement statement(raw, &sqlite3_finalize);
    if (rc != SQLITE_OK)
      throw DataError(sqlite3_errmsg(db_));
    if (!statement)
      throw DataError("no statement");
    if (tail && !plat::TrimBlanks(tail).empty() && plat::TrimBlanks(tail) != ";")
      throw DataError("one statement only");
    return statement;
  }

  sqlite3* db_;
};

}  // namespace

std::unique_ptr<IDataSource> OpenSqliteSource(const std::string& path) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE, a missing file fails here instead of being created as an empty
  // database.
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // The handle may be null when SQLite could not allocate one, hence the generic message.
    const std::string message = db ? sqlite3_errmsg(db) : "cannot open the database";
    sqlite3_close_v2(db);
    throw DataError(message);
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // A double-quoted name is always a name: a missing column must fail, not read as a text literal.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // A file that is not a database fails here, not at the first query.
  if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    throw DataError(message);
  }
  return std::make_unique<SqliteSource>(db);
}

bool IsSqliteFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[16] = {};
  // The whole 16-byte header, including its final NUL, must match; a shorter file fails the read
  // and gives false.
  return in.read(header, sizeof header) &&
         std::string(header, sizeof header) == std::string("SQLite format 3\0", 16);
}

std::u16string SqliteVersion() {
  // The version of the SQLite library in use at run time, as UTF-16.
  return plat::Utf8ToUtf16(sqlite3_libversion());
}

}  // namespace olvix
