/*
 * Wraps the SQLite C interface in a connection class, a forward-only query cursor and an in-memory
 * table, and reports failures as CppSQLite3Exception, whose message holds the code's name, its
 * number and SQLite's text. CppSQLite3DB opens a database read-write, or read-only under an
 * authorizer that denies everything except reads. It compiles exactly one statement per SQL text
 * and binds every parameter as text. execDML and execScalar reuse up to 64 prepared statements per
 * connection, kept in a map keyed by the SQL text; each is reset after a run and dropped after a
 * failure. execQuery hands a fresh statement to a CppSQLite3Query, which owns and finalizes it,
 * and getTable copies all rows of such a query into a CppSQLite3Table.
 */
#include "core/store/CppSQLite3.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>

namespace core {

namespace {

// Builds the message as name, bracketed number and text: code 5 with "database is locked" gives
// "SQLITE_BUSY[5]: database is locked".
std::string FormatMessage(int code, std::string_view text) {
  std::string message = CppSQLite3Exception::errorCodeAsString(code);
  message += '[';
  message += std::to_string(code);
  message += "]: ";
  message += text;
  return message;
}

[[noreturn]] void Raise(int code, std::string_view text) {
  throw CppSQLite3Exception(code, text);
}

// Prefers the connection's last message, which describes the call that failed. Without a
// connection it falls back to SQLite's generic text for the code. A null text becomes empty, so
// the string_view is never built from null.
[[noreturn]] void RaiseFromDb(sqlite3* db, int code) {
  const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  Raise(code, text != nullptr ? text : "");
}

// Only statements that read pass on a read-only connection (the reference database's rule texts
// come from a downloaded file and must not write, attach or load anything).
int ReadOnlyAuthorizer(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

// At most this many statements are kept per connection; others are prepared for each run.
constexpr size_t kMaxKept = 64;

// A null tail counts as blank. compile uses this to refuse a second statement: "select 1; select
// 2" leaves the tail " select 2", which is not blank.
bool OnlyBlanks(const char* text) {
  for (; text != nullptr && *text != '\0'; ++text) {
    if (!std::isspace(static_cast<unsigned char>(*text)) && *text != ';')
      return false;
  }
  return true;
}

}  // namespace

// ---- CppSQLite3Exception ------------------------------------------------------------------------

CppSQLite3Exception::CppSQLite3Exception(int code, std::string_view text)
    : m_code(code), m_message(FormatMessage(code, text)) {}

// Codes not listed here give UNKNOWN_ERROR. openWith turns extended codes off, so statements on
// its connections report primary codes.
const char* CppSQLite3Exception::errorCodeAsString(int code) {
  switch (code) {
    case SQLITE_OK:
      return "SQLITE_OK";
    case SQLITE_ERROR:
      return "SQLITE_ERROR";
    case SQLITE_INTERNAL:
      return "SQLITE_INTERNAL";
    case SQLITE_PERM:
      return "SQLITE_PERM";
    case SQLITE_ABORT:
      return "SQLITE_ABORT";
    case SQLITE_BUSY:
      return "SQLITE_BUSY";
    case SQLITE_LOCKED:
      return "SQLITE_LOCKED";
    case SQLITE_NOMEM:
      return "SQLITE_NOMEM";
    case SQLITE_READONLY:
      return "SQLITE_READONLY";
    case SQLITE_INTERRUPT:
      return "SQLITE_INTERRUPT";
    case SQLITE_IOERR:
      return "SQLITE_IOERR";
    case SQLITE_CORRUPT:
      return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND:
      return "SQLITE_NOTFOUND";
    case SQLITE_FULL:
      return "SQLITE_FULL";
    case SQLITE_CANTOPEN:
      return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL:
      return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY:
      return "SQLITE_EMPTY";
    case SQLITE_SCHEMA:
      return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG:
      return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT:
      return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH:
      return "SQLITE_MISMATCH";
    case SQLITE_MISUSE:
      return "SQLITE_MISUSE";
    case SQLITE_NOLFS:
      return "SQLITE_NOLFS";
    case SQLITE_AUTH:
      return "SQLITE_AUTH";
    case SQLITE_FORMAT:
      return "SQLITE_FORMAT";
    case SQLITE_RANGE:
      return "SQLITE_RANGE";
    case SQLITE_NOTADB:
      return "SQLITE_NOTADB";
    case SQLITE_ROW:
      return "SQLITE_ROW";
    case SQLITE_DONE:
      return "SQLITE_DONE";
    case CPPSQLITE_ERROR:
      return "CPPSQLITE_ERROR";
    default:
      return "UNKNOWN_ERROR";
  }
}

// ---- CppSQLite3Query ----------------------------------------------------------------------------

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof)
    : m_db(db), m_stmt(stmt), m_eof(eof) {}

// The query owns its statement and finalizes it here. Once that statement is gone, a connection
// closed earlier with close_v2 can finish closing.
CppSQLite3Query::~CppSQLite3Query() {
  finalize();
}

// The source is left with no statement and at eof, so its destructor finalizes nothing and its
// accessors raise "Null Virtual Machine pointer".
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_eof(other.m_eof) {
  other.m_db = nullptr;
  other.m_stmt = nullptr;
  other.m_eof = true;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  if (this != &other) {
    // The statement held before the move is finalized first, so it is not leaked.
    finalize();
    m_db = other.m_db;
    m_stmt = other.m_stmt;
    m_eof = other.m_eof;
    other.m_db = nullptr;
    other.m_stmt = nullptr;
    other.m_eof = true;
  }
  return *this;
}

// Clearing the pointers makes a second call do nothing, including the destructor's call after an
// explicit finalize.
void CppSQLite3Query::finalize() {
  if (m_stmt != nullptr)
    sqlite3_finalize(m_stmt);
  m_stmt = nullptr;
  m_db = nullptr;
  m_eof = true;
}

void CppSQLite3Query::checkStatement() const {
  if (m_stmt == nullptr)
    Raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

// Indexes are zero-based: with three result columns, only 0, 1 and 2 pass.
void CppSQLite3Query::checkField(int field) const {
  checkStatement();
  if (field < 0 || field >= sqlite3_column_count(m_stmt))
    Raise(CPPSQLITE_ERROR, "Invalid field index requested");
}

int CppSQLite3Query::numFields() const {
  checkStatement();
  return sqlite3_column_count(m_stmt);
}

// execQuery sets eof to true from the start when the query returned no rows.
bool CppSQLite3Query::eof() const {
  checkStatement();
  return m_eof;
}

// Steps once. SQLITE_ROW makes the new row current, SQLITE_DONE turns eof true, and any other code
// raises.
void CppSQLite3Query::nextRow() {
  checkStatement();
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW)
    return;
  if (rc == SQLITE_DONE) {
    m_eof = true;
    return;
  }
  // Keep the message before the statement is reset.
  const std::string text = sqlite3_errmsg(m_db);
  // The reset leaves the statement ready to run again from its start.
  sqlite3_reset(m_stmt);
  Raise(rc, text);
}

// A NULL column yields nullValue rather than text, so a caller can tell NULL apart from an empty
// value by choosing nullValue.
std::string CppSQLite3Query::getStringField(int field, std::string_view nullValue) const {
  checkField(field);
  if (m_eof)
    Raise(CPPSQLITE_ERROR, "No current row");
  if (sqlite3_column_type(m_stmt, field) == SQLITE_NULL)
    return std::string(nullValue);
  // Text first, then its length: the bytes are returned as stored, whatever they encode.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, field));
  // The byte length is passed to std::string, so embedded zero bytes are kept.
  const int bytes = sqlite3_column_bytes(m_stmt, field);
  return text != nullptr ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// A non-NULL value goes through SQLite's own conversion to int: the text "12abc" gives 12, and the
// real 3.9 gives 3.
int CppSQLite3Query::getIntField(int field, int nullValue) const {
  checkField(field);
  if (m_eof)
    Raise(CPPSQLITE_ERROR, "No current row");
  if (sqlite3_column_type(m_stmt, field) == SQLITE_NULL)
    return nullValue;
  return sqlite3_column_int(m_stmt, field);
}

bool CppSQLite3Query::fieldIsNull(int field) const {
  checkField(field);
  if (m_eof)
    Raise(CPPSQLITE_ERROR, "No current row");
  return sqlite3_column_type(m_stmt, field) == SQLITE_NULL;
}

// ---- CppSQLite3Table ----------------------------------------------------------------------------

void CppSQLite3Table::setRow(int row) {
  // Rows are zero-based, and on an empty table every index fails.
  if (row < 0 || row >= numRows())
    Raise(CPPSQLITE_ERROR, "Invalid row index requested");
  m_current = row;
}

// Both indexes are checked on each read. A stored NULL is an empty optional, which is how
// fieldIsNull tells it apart from empty text.
const std::optional<std::string>& CppSQLite3Table::cell(int field) const {
  if (field < 0 || field >= numFields())
    Raise(CPPSQLITE_ERROR, "Invalid field index requested");
  if (m_current < 0 || m_current >= numRows())
    Raise(CPPSQLITE_ERROR, "Invalid row index requested");
  return m_rows[static_cast<size_t>(m_current)][static_cast<size_t>(field)];
}

bool CppSQLite3Table::fieldIsNull(int field) const {
  return !cell(field).has_value();
}

std::string CppSQLite3Table::getStringField(int field, std::string_view nullValue) const {
  const auto& value = cell(field);
  return value ? *value : std::string(nullValue);
}

// The names come from sqlite3_column_name when getTable runs; a missing name is stored as empty
// text.
const std::string& CppSQLite3Table::fieldName(int field) const {
  if (field < 0 || field >= numFields())
    Raise(CPPSQLITE_ERROR, "Invalid field index requested");
  return m_columns[static_cast<size_t>(field)];
}

// ---- CppSQLite3DB -------------------------------------------------------------------------------

CppSQLite3DB::~CppSQLite3DB() {
  close();
}

void CppSQLite3DB::close() {
  // Kept statements belong to this connection, so they are finalized before the handle is closed.
  // A query handed out earlier is not among them.
  DropKeptStatements();
  if (m_db != nullptr) {
    // Statements still open keep the handle alive until they are finalised (close_v2).
    sqlite3_close_v2(m_db);
    m_db = nullptr;
  }
}

// The value is stored so that the next open applies it too; a connection that is already open gets
// it at once.
void CppSQLite3DB::setBusyTimeout(int milliseconds) {
  m_busyTimeoutMs = milliseconds;
  if (m_db != nullptr)
    sqlite3_busy_timeout(m_db, milliseconds);
}

// Any open connection is closed first, so a failed open leaves the object with none. SQLite may
// return a handle even on failure; its message is taken before that handle is closed and raised.
void CppSQLite3DB::openWith(const std::string& pathUtf8, int flags, bool readOnly) {
  close();
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(pathUtf8.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    Raise(rc, text);
  }
  m_db = db;
  // With extended codes off, prepares and steps report primary codes, which errorCodeAsString
  // names.
  sqlite3_extended_result_codes(m_db, 0);
  sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
  // The authorizer is set before any statement is compiled, so every statement on a read-only
  // connection passes through it.
  if (readOnly)
    sqlite3_set_authorizer(m_db, ReadOnlyAuthorizer, nullptr);
}

void CppSQLite3DB::open(const std::string& pathUtf8) {
  // The databases hold patient data: a file this open creates is the owner's only. The empty file is
  // made first with mode 0600 (SQLite takes an empty file for a new database, and gives its journal
  // the database file's mode).
  const int fd = ::open(pathUtf8.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // Because of O_EXCL, an existing file is left untouched, mode included. A failure here is
  // ignored, and SQLite's own open reports any real problem.
  if (fd >= 0)
    ::close(fd);
  // URI file names are understood where they begin with "file:" (an ATTACH may name a database to read
  // only); a path, absolute as the program's are, is taken as it is.
  openWith(pathUtf8, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_URI,
           false);
}

void CppSQLite3DB::openReadOnly(const std::string& pathUtf8) {
  // Without SQLITE_OPEN_CREATE, a missing file fails with SQLITE_CANTOPEN instead of being
  // created; the flag for URI names is not passed.
  openWith(pathUtf8, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, true);
}

void CppSQLite3DB::checkDb() const {
  if (m_db == nullptr)
    Raise(CPPSQLITE_ERROR, "Database not open");
}

// Prepares exactly one statement and binds the parameters in order, as text, to ?1, ?2 and onward.
// After a successful prepare, every failure finalizes the statement before throwing. For example,
// "select ?, ?" given one parameter fails with SQLITE_RANGE.
sqlite3_stmt* CppSQLite3DB::compile(const std::string& sql, const SqlParams& params) {
  checkDb();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK)
    RaiseFromDb(m_db, rc);
  // SQL holding only blanks or comments prepares to no statement.
  if (stmt == nullptr)
    Raise(CPPSQLITE_ERROR, "Empty statement");
  if (!OnlyBlanks(tail)) {
    sqlite3_finalize(stmt);
    Raise(CPPSQLITE_ERROR, "Only one statement is allowed");
  }
  if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(params.size())) {
    sqlite3_finalize(stmt);
    Raise(SQLITE_RANGE, "Parameter count does not match the statement");
  }
  for (size_t i = 0; i < params.size(); ++i) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the params may be destroyed as soon as this
    // returns.
    rc = sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(),
                           static_cast<int>(params[i].size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      RaiseFromDb(m_db, rc);
    }
  }
  return stmt;
}

// Returns the kept statement for this exact SQL text with fresh bindings. Otherwise it compiles
// one and keeps it while fewer than 64 are kept. A statement past that limit is returned unkept,
// and ReleaseStatement finalizes it. Texts are matched byte for byte, so texts differing only in
// spacing are kept apart.
sqlite3_stmt* CppSQLite3DB::KeptStatement(const std::string& sql, const SqlParams& params) {
  checkDb();
  const auto found = m_kept.find(sql);
  if (found == m_kept.end()) {
    sqlite3_stmt* stmt = compile(sql, params);
    if (m_kept.size() < kMaxKept)
      m_kept.emplace(sql, stmt);
    return stmt;
  }
  sqlite3_stmt* stmt = found->second;
  // Resetting and clearing the bindings starts the statement over, with no value left over from
  // its previous run.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(params.size()))
    Raise(SQLITE_RANGE, "Parameter count does not match the statement");
  for (size_t i = 0; i < params.size(); ++i) {
    const int rc = sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(),
                                     static_cast<int>(params[i].size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
      RaiseFromDb(m_db, rc);
  }
  return stmt;
}

// A statement the map does not hold is finalized. So is a kept one that failed, which is also
// removed so the next run prepares it anew. A kept statement that succeeded is reset, releasing
// its read state until its next use.
void CppSQLite3DB::ReleaseStatement(const std::string& sql, sqlite3_stmt* stmt, bool failed) {
  const auto found = m_kept.find(sql);
  if (found == m_kept.end() || found->second != stmt) {
    sqlite3_finalize(stmt);
    return;
  }
  if (failed) {
    m_kept.erase(found);
    sqlite3_finalize(stmt);
    return;
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
}

void CppSQLite3DB::DropKeptStatements() {
  for (auto& [sql, stmt] : m_kept)
    sqlite3_finalize(stmt);
  m_kept.clear();
}

// Steps until done, passing over any rows the statement returns. It returns sqlite3_changes: 3 for
// an UPDATE that matched three rows.
int CppSQLite3DB::execDML(const std::string& sql, const SqlParams& params) {
  sqlite3_stmt* stmt = KeptStatement(sql, params);
  int rc = sqlite3_step(stmt);
  while (rc == SQLITE_ROW)
    rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) {
    const std::string text = sqlite3_errmsg(m_db);
    ReleaseStatement(sql, stmt, true);
    Raise(rc, text);
  }
  ReleaseStatement(sql, stmt, false);
  return sqlite3_changes(m_db);
}

// Always compiles a fresh statement rather than a kept one, because the returned query owns and
// finalizes it. The first step runs here: a result with rows comes back on its first row, and one
// without comes back already at eof.
CppSQLite3Query CppSQLite3DB::execQuery(const std::string& sql, const SqlParams& params) {
  sqlite3_stmt* stmt = compile(sql, params);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW)
    return CppSQLite3Query(m_db, stmt, false);
  if (rc == SQLITE_DONE)
    return CppSQLite3Query(m_db, stmt, true);
  const std::string text = sqlite3_errmsg(m_db);
  sqlite3_finalize(stmt);
  Raise(rc, text);
}

// Returns column 0 of the first row as an int, or nullValue when that value is NULL. A query that
// returns no row raises "Invalid scalar query" instead of returning nullValue.
int CppSQLite3DB::execScalar(const std::string& sql, const SqlParams& params, int nullValue) {
  sqlite3_stmt* stmt = KeptStatement(sql, params);
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    const std::string text = sqlite3_errmsg(m_db);
    ReleaseStatement(sql, stmt, true);
    Raise(rc, text);
  }
  if (rc == SQLITE_DONE || sqlite3_column_count(stmt) < 1) {
    ReleaseStatement(sql, stmt, false);
    Raise(CPPSQLITE_ERROR, "Invalid scalar query");
  }
  const int value = sqlite3_column_type(stmt, 0) == SQLITE_NULL ? nullValue : sqlite3_column_int(stmt, 0);
  ReleaseStatement(sql, stmt, false);
  return value;
}

// Copies every row into memory, each value in its text form (12 becomes "12"), with NULL kept as
// an empty optional. The query's statement is finalized when the query goes out of scope at the
// return.
CppSQLite3Table CppSQLite3DB::getTable(const std::string& sql, const SqlParams& params) {
  CppSQLite3Query query = execQuery(sql, params);
  CppSQLite3Table table;
  const int fields = query.numFields();
  for (int i = 0; i < fields; ++i) {
    const char* name = sqlite3_column_name(query.m_stmt, i);
    table.m_columns.emplace_back(name != nullptr ? name : "");
  }
  while (!query.eof()) {
    std::vector<std::optional<std::string>> row;
    row.reserve(static_cast<size_t>(fields));
    for (int i = 0; i < fields; ++i) {
      if (query.fieldIsNull(i)) {
        row.emplace_back(std::nullopt);
      } else {
        row.emplace_back(query.getStringField(i));
      }
    }
    table.m_rows.push_back(std::move(row));
    query.nextRow();
  }
  return table;
}

bool CppSQLite3DB::tableExists(const std::string& table) {
  // Counts rows of type table with that exact name in the main database's sqlite_master, with the
  // name bound as a parameter. Views, indexes and attached databases' tables do not count.
  return execScalar("select count(*) from sqlite_master where type='table' and name=?", {table}) >= 1;
}

}  // namespace core
