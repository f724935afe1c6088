/*
 * Reads and stores doctors' licence numbers in DUR_DOCINFO, with each call opening its own
 * connection through Open. The overloads without a path use the configured local database, and
 * database exceptions are caught and logged inside each call.
 */
#include "shell/tray/LicenceStore.h"

#include <sys/stat.h>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurDb.h"
#include "platform/text/Text.h"

namespace shell {

namespace {

// Up to 60 seconds of waiting on another connection's lock before a statement fails.
constexpr int kBusyTimeoutMs = 60000;
constexpr char kTableCountSql[] =
    "SELECT count(*) AS cnt FROM sqlite_master WHERE type = 'table' AND name = 'DUR_DOCINFO';";
constexpr char kCreateSql[] =
    "CREATE TABLE DUR_DOCINFO (DOC_LIC_NO VARCHAR2(6) NOT NULL, DOC_EXT VARCHAR2(20), Primary "
    "Key(DOC_LIC_NO));";
constexpr char kSelectSql[] = "SELECT DOC_LIC_NO FROM DUR_DOCINFO;";
constexpr char kCountSql[] = "SELECT COUNT(*) AS cnt FROM DUR_DOCINFO WHERE DOC_LIC_NO = ?;";
constexpr char kInsertSql[] = "INSERT INTO DUR_DOCINFO (DOC_LIC_NO) VALUES (?);";

// The main database exists and holds something: a fresh installation has no licences to offer.
bool HasDatabase(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

void Open(core::CppSQLite3DB& db, const std::string& path) {
  db.setBusyTimeout(kBusyTimeoutMs);
  db.open(path);
  // count(*) is 0 when the table is absent, and creating it here means the select and insert below
  // always find a table.
  if (db.execScalar(kTableCountSql, {}, 0) < 1)
    db.execDML(kCreateSql);
}

void LogFailure(const core::CppSQLite3Exception& e) {
  core::g_durLogger.Log(plat::FormatC("SQLite DB Error : %d", e.errorCode()), nullptr, core::LOG_ERROR);
}

}  // namespace

void LoadDoctorLicences(std::vector<std::u16string>& list) {
  LoadDoctorLicences(core::g_cfgDur->m_strLocalDbPathUtf8, list);
}

void LoadDoctorLicences(const std::string& dbPathUtf8, std::vector<std::u16string>& list) {
  if (!HasDatabase(dbPathUtf8))
    return;
  try {
    core::CppSQLite3DB db;
    Open(db, dbPathUtf8);
    std::vector<std::u16string> found;
    for (core::CppSQLite3Query q = db.execQuery(kSelectSql); !q.eof(); q.nextRow())
      found.push_back(plat::Utf8ToUtf16(q.getStringField(0)));
    // Rows are gathered apart and appended only after the whole query has run, so a failure
    // part-way adds none of them.
    list.insert(list.end(), found.begin(), found.end());
  } catch (const core::CppSQLite3Exception& e) {
    LogFailure(e);
  }
}

void AddDoctorLicence(const std::u16string& licence) {
  AddDoctorLicence(core::g_cfgDur->m_strLocalDbPathUtf8, licence);
}

void AddDoctorLicence(const std::string& dbPathUtf8, const std::u16string& licence) {
  if (licence.empty() || !HasDatabase(dbPathUtf8))
    return;
  const std::string value = plat::Utf16ToUtf8(licence);
  try {
    core::CppSQLite3DB db;
    Open(db, dbPathUtf8);
    // The look-up and the insert are one write, so two programs never store the same number twice.
    core::DbTransaction transaction(db);
    // DOC_LIC_NO is the primary key, so inserting a stored number would raise a constraint error
    // that gets logged. The count turns a duplicate into a quiet no-op.
    if (db.execScalar(kCountSql, {value}, 0) < 1)
      db.execDML(kInsertSql, {value});
    transaction.Commit();
  } catch (const core::CppSQLite3Exception& e) {
    LogFailure(e);
  }
}

}  // namespace shell
