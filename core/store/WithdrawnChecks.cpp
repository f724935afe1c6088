#include "core/store/WithdrawnChecks.h"

#include <sqlite3.h>

#include "core/logs/DurLogger.h"
#include "core/records/ResidentScramble.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurDb.h"
#include "platform/files/Files.h"
#include "platform/text/Text.h"

namespace core {

namespace {

constexpr char kFileName[] = "tarvenix-withdrawn.db";
constexpr char kSchema[] = "withdrawn";

constexpr char kCreateSql[] =
    "CREATE TABLE IF NOT EXISTS DUR_PRSC_WITHDRAWN (PRSC_KEY VARCHAR2(6), PAT_JUMIN_NO VARCHAR2(13), "
    "PRSC_GRANT_NO VARCHAR2(13), CRE_YMD_HMS DATE)";
constexpr char kInsertKeySql[] =
    "INSERT INTO DUR_PRSC_WITHDRAWN (PRSC_KEY, CRE_YMD_HMS) VALUES (?, datetime('now','localtime'))";
constexpr char kInsertPrescriptionSql[] =
    "INSERT INTO DUR_PRSC_WITHDRAWN (PAT_JUMIN_NO, PRSC_GRANT_NO, CRE_YMD_HMS) "
    "VALUES (?, ?, datetime('now','localtime'))";

// A DUR_PRSC row that a note names. A note leaves the parts it does not name NULL, which equal nothing.
constexpr char kNamed[] =
    "EXISTS (SELECT 1 FROM withdrawn.DUR_PRSC_WITHDRAWN w WHERE w.PRSC_KEY = DUR_PRSC.PRSC_KEY OR "
    "(w.PAT_JUMIN_NO = DUR_PRSC.PAT_JUMIN_NO AND w.PRSC_GRANT_NO = DUR_PRSC.PRSC_GRANT_NO))";

void LogError(const std::string& message) {
  g_durLogger.Log(message, nullptr, LOG_ERROR, 0);
}

bool Attached(CppSQLite3DB& db) {
  return sqlite3_db_filename(db.handle(), kSchema) != nullptr;
}

// Whether the notes are attached and hold their table. Without the attachment there is no "withdrawn"
// schema to ask, so the answer is no.
bool NotesExist(CppSQLite3DB& db) {
  if (!Attached(db))
    return false;
  return db.execScalar("SELECT COUNT(0) FROM withdrawn.sqlite_master WHERE type = 'table' AND name = ?",
                       {"DUR_PRSC_WITHDRAWN"}) > 0;
}

bool WriteNote(const std::string& unsentDbPath, const char* sql, const SqlParams& params, int waitMs) {
  try {
    CppSQLite3DB db;
    db.setBusyTimeout(waitMs);
    db.open(WithdrawnChecksPath(unsentDbPath));
    db.execDML(kCreateSql);
    db.execDML(sql, params);
    g_durLogger.Log("Unsent store: it cannot be changed now; a stored check is noted never to be sent",
                    nullptr, LOG_INFO, 0);
    return true;
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    LogError("Unsent store: a stored check that must not be sent could not be noted");
    return false;
  }
}

}  // namespace

std::string WithdrawnChecksPath(const std::string& unsentDbPath) {
  return plat::FolderOf(unsentDbPath) + "/" + kFileName;
}

bool WithdrawStoredChecks(const std::string& unsentDbPath, const std::string& juminNo,
                          const std::string& grantNo, int waitMs) {
  const std::optional<CResidentScramble> key = CResidentScramble::Load();
  if (!key) {
    // Every check is stored and read with the key: without one, none can be sent.
    if (CResidentScramble::Probe() == CResidentScramble::KeyState::Missing)
      return true;
    LogError("Unsent store: " + CResidentScramble::Describe(CResidentScramble::Probe()) +
             "; a stored check that must not be sent could not be noted");
    return false;
  }
  return WriteNote(unsentDbPath, kInsertPrescriptionSql, {key->Apply(juminNo), grantNo}, waitMs);
}

bool WithdrawSentCheck(const std::string& unsentDbPath, const std::string& prscKey, int waitMs) {
  return WriteNote(unsentDbPath, kInsertKeySql, {prscKey}, waitMs);
}

void AttachWithdrawnChecks(CppSQLite3DB& db) {
  if (Attached(db))
    return;
  const char* main = sqlite3_db_filename(db.handle(), "main");
  if (main == nullptr || *main == '\0')
    return;
  const std::string path = WithdrawnChecksPath(main);
  if (plat::FileExists(path))
    db.execDML("ATTACH DATABASE ? AS withdrawn", {path});
}

int ApplyWithdrawnChecks(CppSQLite3DB& db) {
  if (!NotesExist(db))
    return 0;
  int deleted = 0;
  if (db.tableExists("DUR_PRSC")) {
    const std::string keys = std::string("SELECT PRSC_KEY FROM DUR_PRSC WHERE ") + kNamed +
                             " UNION SELECT PRSC_KEY FROM withdrawn.DUR_PRSC_WITHDRAWN";
    for (const char* table : {"DUR_MEDI", "DUR_RESULT"}) {
      if (db.tableExists(table))
        db.execDML(std::string("DELETE FROM ") + table + " WHERE PRSC_KEY IN (" + keys + ")");
    }
    deleted = db.execDML(std::string("DELETE FROM DUR_PRSC WHERE ") + kNamed);
  }
  db.execDML("DELETE FROM withdrawn.DUR_PRSC_WITHDRAWN");
  if (deleted > 0) {
    g_durLogger.Log(
        plat::FormatC("Unsent store: %d stored checks that must not be sent were deleted", deleted), nullptr,
        LOG_INFO, 0);
  }
  return deleted;
}

bool IsWithdrawn(CppSQLite3DB& db, const std::string& prscKey) {
  if (!NotesExist(db) || !db.tableExists("DUR_PRSC"))
    return false;
  return db.execScalar(std::string("SELECT COUNT(0) FROM DUR_PRSC WHERE PRSC_KEY = ? AND ") + kNamed,
                       {prscKey}) > 0;
}

int CountNotWithdrawn(CppSQLite3DB& db) {
  if (!db.tableExists("DUR_PRSC"))
    return 0;
  if (NotesExist(db))
    return db.execScalar(std::string("SELECT COUNT(0) FROM DUR_PRSC WHERE NOT ") + kNamed);
  return db.execScalar("SELECT COUNT(0) FROM DUR_PRSC");
}

}  // namespace core
