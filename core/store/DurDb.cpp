#include "core/store/DurDb.h"

#include <sqlite3.h>

#include <atomic>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"

namespace core {
namespace {

std::atomic<int> callWaitMs{CDurDb::kCallWaitMs};
// The wait the innermost scope of this thread set: none, the call's (read when a connection is made,
// so a wait the program sets later counts), or its own in milliseconds.
constexpr int kNoScope = -1;
constexpr int kCallsWait = -2;
thread_local int scopeWaitMs = kNoScope;
thread_local uint64_t storeHeld = 0;

}  // namespace

CDurDb::CallWaitScope::CallWaitScope() : m_previous(scopeWaitMs) {
  scopeWaitMs = kCallsWait;
}

CDurDb::CallWaitScope::CallWaitScope(int waitMs) : m_previous(scopeWaitMs) {
  scopeWaitMs = waitMs < 0 ? 0 : waitMs;
}

CDurDb::CallWaitScope::~CallWaitScope() {
  scopeWaitMs = m_previous;
}

int CDurDb::DefaultWaitMs() {
  switch (scopeWaitMs) {
    case kNoScope:
      return kBusyTimeoutMs;
    case kCallsWait:
      return CallWaitMs();
    default:
      return scopeWaitMs;
  }
}

int CDurDb::CallWaitMs() {
  return callWaitMs.load();
}

void CDurDb::SetCallWaitMs(int milliseconds) {
  callWaitMs.store(milliseconds);
}

CDurDb::CDurDb(int busyTimeoutMs) {
  setBusyTimeout(busyTimeoutMs);
}

CDurDb::~CDurDb() {
  Close();
}

bool CDurDb::Open(const std::string& pathUtf8) {
  try {
    open(pathUtf8);
    return true;
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
}

bool CDurDb::Open() {
  return Open(g_cfgDur->m_strLocalDbPathUtf8);
}

void CDurDb::Close() {
  for (auto& query : m_queries)
    query.finalize();
  close();
}

DbTransaction::DbTransaction(CppSQLite3DB& db) : m_db(db) {
  m_db.execDML("BEGIN IMMEDIATE");
}

DbTransaction::~DbTransaction() {
  if (m_done)
    return;
  try {
    m_db.execDML("ROLLBACK");
  } catch (const CppSQLite3Exception&) {
    // SQLite has already rolled back when a failed statement ended the transaction.
  }
}

void DbTransaction::Commit() {
  m_db.execDML("COMMIT");
  m_done = true;
}

std::string SetStoreJournalMode(CppSQLite3DB& db) {
  try {
    const CppSQLite3Table mode = db.getTable("PRAGMA journal_mode = DELETE");
    return mode.numRows() > 0 ? mode.getStringField(0) : std::string();
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    try {
      const CppSQLite3Table mode = db.getTable("PRAGMA journal_mode");
      return mode.numRows() > 0 ? mode.getStringField(0) : std::string();
    } catch (const CppSQLite3Exception&) {
      return {};
    }
  }
}

uint64_t StoreHeldCount() {
  return storeHeld;
}

void CountStoreHeld() {
  ++storeHeld;
}

void LogDbException(const CppSQLite3Exception& e) {
  g_durLogger.Log(e.errorMessage(), nullptr, LOG_ERROR, 0);
  // A database that is only held is not damaged, whatever the code of the failure.
  if (e.isBusy()) {
    CountStoreHeld();
    g_durLogger.Log(
        "the database is held by another program (a backup, a database browser, another session's tarvenix) "
        "past the wait: it is not damaged, and what failed may be done again once it is free",
        nullptr, LOG_ERROR, 0);
  }
}

}  // namespace core
