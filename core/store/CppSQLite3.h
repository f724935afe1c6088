#pragma once
// A thin object layer over SQLite's C interface: a connection, a result cursor, a fully read result and
// the exception every failing operation raises. Values always travel as bound parameters ('?' in the
// statement text) and come back as the bytes that were stored, so narrow wire text (CP949) survives
// unchanged next to UTF-8 text. The layer knows nothing of the program's files or settings.
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace core {

// Code of the errors this layer raises itself (a cursor or table used wrongly).
inline constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception : public std::exception {
 public:
  // The message reads "<code name>[<code>]: <text>".
  CppSQLite3Exception(int code, std::string_view text);

  int errorCode() const { return m_code; }
  // Whether another connection held the database past the wait (SQLite's busy or locked result).
  bool isBusy() const { return (m_code & 0xFF) == 5 || (m_code & 0xFF) == 6; }
  const char* errorMessage() const { return m_message.c_str(); }
  const char* what() const noexcept override { return m_message.c_str(); }

  // "SQLITE_BUSY", "SQLITE_CONSTRAINT", ... and "CPPSQLITE_ERROR" for 1000; "UNKNOWN_ERROR" else.
  static const char* errorCodeAsString(int code);

 private:
  int m_code;
  std::string m_message;
};

// Values bound to the '?' placeholders of a statement, in order; every value binds as text.
using SqlParams = std::vector<std::string>;

// A result cursor. It owns its statement; moving one cursor into another hands the statement over
// (the old statement of the target is finalised). A cursor without a statement raises code 1000
// "Null Virtual Machine pointer" from every operation.
class CppSQLite3Query {
 public:
  CppSQLite3Query() = default;
  ~CppSQLite3Query();
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;

  bool hasStatement() const { return m_stmt != nullptr; }
  int numFields() const;
  bool eof() const;
  void nextRow();
  // The bytes of column `field` of the current row, NULL read as `nullValue`.
  std::string getStringField(int field, std::string_view nullValue = {}) const;
  int getIntField(int field, int nullValue = 0) const;
  bool fieldIsNull(int field) const;
  // Finalises the statement; the cursor is empty afterwards.
  void finalize();

 private:
  friend class CppSQLite3DB;
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof);
  void checkStatement() const;
  void checkField(int field) const;

  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_stmt = nullptr;
  bool m_eof = true;
};

// A fully read result: every row copied out of the statement.
class CppSQLite3Table {
 public:
  CppSQLite3Table() = default;

  int numFields() const { return static_cast<int>(m_columns.size()); }
  int numRows() const { return static_cast<int>(m_rows.size()); }
  // Selects the current row; "Invalid row index requested" when out of range.
  void setRow(int row);
  bool fieldIsNull(int field) const;
  std::string getStringField(int field, std::string_view nullValue = {}) const;
  const std::string& fieldName(int field) const;

 private:
  friend class CppSQLite3DB;
  const std::optional<std::string>& cell(int field) const;

  std::vector<std::string> m_columns;
  std::vector<std::vector<std::optional<std::string>>> m_rows;
  int m_current = 0;
};

// A connection. Every statement text must hold exactly one statement. The statements of execDML and
// execScalar stay prepared on the connection while it is open, by their text (at most 64 of them), and
// are compiled again only for a new text or after that statement failed (SQLite itself compiles one
// again when the schemas it reads changed, an ATTACH or DETACH among them): a writer that runs the same
// statements for many rows in one transaction compiles each once. Between runs they are reset, holding
// no lock.
class CppSQLite3DB {
 public:
  CppSQLite3DB() = default;
  virtual ~CppSQLite3DB();
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

  // Opens (creating when missing) a database file for reading and writing. A new file is made 0600.
  void open(const std::string& pathUtf8);
  // Opens an existing database read-only: never creates it, and only statements that read are
  // allowed on the connection.
  void openReadOnly(const std::string& pathUtf8);
  bool isOpen() const { return m_db != nullptr; }
  void close();

  // Kept by the connection and applied at every open.
  void setBusyTimeout(int milliseconds);
  int busyTimeout() const { return m_busyTimeoutMs; }

  // Runs a statement that changes data; the number of changed rows.
  int execDML(const std::string& sql, const SqlParams& params = {});
  // The first column of the first row as an integer (NULL as `nullValue`); a result without rows or
  // columns raises "Invalid scalar query".
  int execScalar(const std::string& sql, const SqlParams& params = {}, int nullValue = 0);
  CppSQLite3Query execQuery(const std::string& sql, const SqlParams& params = {});
  CppSQLite3Table getTable(const std::string& sql, const SqlParams& params = {});

  bool tableExists(const std::string& table);

  sqlite3* handle() const { return m_db; }

 private:
  void openWith(const std::string& pathUtf8, int flags, bool readOnly);
  sqlite3_stmt* compile(const std::string& sql, const SqlParams& params);
  // The kept statement of `sql` (prepared and kept when new), reset, with `params` bound.
  sqlite3_stmt* KeptStatement(const std::string& sql, const SqlParams& params);
  // Ends a use of a kept statement: reset, so that it holds no lock; `failed`: it is dropped.
  void ReleaseStatement(const std::string& sql, sqlite3_stmt* stmt, bool failed);
  void DropKeptStatements();
  void checkDb() const;

  sqlite3* m_db = nullptr;
  int m_busyTimeoutMs = 60000;
  std::map<std::string, sqlite3_stmt*, std::less<>> m_kept;
};

}  // namespace core
