/*
 * Builds a disposable SQLite reference database from the shipped rule script and lets tests change
 * it. The script is read once per process from TVX_CHECK_RULES_SQL and run into each new fixture
 * database. It is also run once into a private in-memory database whose TBDUD231 rows give
 * DefaultRule its answers. SetRule, RemoveRule and Insert all go through Exec, which binds every
 * parameter as text except the kNull marker.
 */
#include "tests/support/ReferenceDbFixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tvxtest {
namespace {

// The rule tables and texts the program ships (resources/reference/check-rules.sql).
const std::string& RulesSql() {
  // Read once per process. A missing file throws, and because the initialiser did not finish, the
  // next call tries again.
  static const std::string text = [] {
    std::ifstream in(TVX_CHECK_RULES_SQL, std::ios::binary);
    if (!in)
      throw std::runtime_error(std::string("cannot read ") + TVX_CHECK_RULES_SQL);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }();
  return text;
}

void ExecScript(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  // sqlite3_exec runs each statement of the script in turn and stops at the first error, whose
  // message it allocates for the caller to free.
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error != nullptr ? error : "";
    sqlite3_free(error);
    throw std::runtime_error("check rules: " + text);
  }
}

// The rule texts as the shipped rules hold them, read once from a database of their own.
const std::map<std::string, std::string>& DefaultRules() {
  // Kept apart from every fixture, so SetRule or RemoveRule in a test never changes what
  // DefaultRule answers.
  static const std::map<std::string, std::string> rules = [] {
    std::map<std::string, std::string> read;
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    ExecScript(db, RulesSql());
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT EXM_KND_CD, DSQ FROM TBDUD231", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      // Keyed by kind: if the script held a kind twice, the later row read wins.
      read[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
          reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return read;
  }();
  return rules;
}

}  // namespace

// Starts with a control byte, so ordinary text values never equal it; Exec binds exactly this
// value as SQL NULL.
const std::string ReferenceDbFixture::kNull = "\x01NULL";

// Any earlier file at path is removed first, so each fixture starts from the script alone and not
// from an earlier test's rows.
ReferenceDbFixture::ReferenceDbFixture(const std::string& path) {
  ::unlink(path.c_str());
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 hands back a handle even when it fails, and that handle must still be
    // closed.
    sqlite3_close(db_);
    throw std::runtime_error("cannot create " + path);
  }
  // A fixture, not a store: no waiting for the disk.
  sqlite3_exec(db_, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY", nullptr, nullptr, nullptr);
  ExecScript(db_, RulesSql());
}

ReferenceDbFixture::~ReferenceDbFixture() {
  sqlite3_close(db_);
}

std::string ReferenceDbFixture::DefaultRule(const std::string& kind) {
  const auto it = DefaultRules().find(kind);
  return it != DefaultRules().end() ? it->second : std::string();
}

void ReferenceDbFixture::SetRule(const std::string& kind, const std::string& dsq) {
  // Changes only this fixture's database. With INSERT OR REPLACE, a row that conflicts with a
  // unique key of the table is replaced instead of failing the statement.
  Exec("INSERT OR REPLACE INTO TBDUD231 (EXM_KND_CD, DSQ) VALUES (?, ?)", {kind, dsq});
}

void ReferenceDbFixture::RemoveRule(const std::string& kind) {
  Exec("DELETE FROM TBDUD231 WHERE EXM_KND_CD = ?", {kind});
}

void ReferenceDbFixture::Insert(const std::string& table,
                                const std::vector<std::pair<std::string, std::string>>& values) {
  std::string names;
  std::string marks;
  std::vector<std::string> params;
  for (const auto& [column, value] : values) {
    // Pairs become a column list and as many placeholders. For example, {{"A","1"},{"B","2"}}
    // gives "INSERT INTO T (A, B) VALUES (?, ?)" with "1" and "2" bound in order. Table and column
    // names go into the SQL text as given; only values are bound.
    names += (names.empty() ? "" : ", ") + column;
    marks += marks.empty() ? "?" : ", ?";
    params.push_back(value);
  }
  Exec("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", params);
}

void ReferenceDbFixture::Exec(const std::string& sql, const std::vector<std::string>& params) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
  // Placeholders number from 1, so params[0] binds to the first "?".
  for (size_t i = 0; i < params.size(); ++i) {
    if (params[i] == kNull)
      sqlite3_bind_null(stmt, static_cast<int>(i + 1));
    else
      sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(), static_cast<int>(params[i].size()),
                        SQLITE_TRANSIENT);
  }
  int rc = sqlite3_step(stmt);
  // Any rows the statement returns are stepped over and discarded; only reaching SQLITE_DONE
  // counts as success.
  while (rc == SQLITE_ROW)
    rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE)
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
}

}  // namespace tvxtest
