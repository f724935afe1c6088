#include "core/store/UnsentStore.h"

#include "core/logs/DurLogger.h"
#include "core/records/DurTables.h"
#include "core/records/ResidentScramble.h"
#include "core/store/DurSql.h"
#include "core/store/StoredResidentNumbers.h"
#include "core/store/TableStatements.h"
#include "core/store/WithdrawnChecks.h"
#include "platform/text/Text.h"

namespace core {

namespace {

constexpr size_t kJuminNoLength = 13;

void LogError(const std::string& message) {
  g_durLogger.Log(message, nullptr, LOG_ERROR, 0);
}

bool HasStoredRows(CppSQLite3DB& db) {
  return db.tableExists(g_tblDurPrsc.name) && db.execScalar("SELECT COUNT(0) FROM DUR_PRSC;") > 0;
}

// Stored rows without the key that scrambled them are kept, but nothing may read or add to them:
// a new key would make the old rows unreadable for good. The line says what is wrong with the key.
void LogKeyProblem() {
  LogError("Unsent store: " + CResidentScramble::Describe(CResidentScramble::Probe()) +
           "; stored checks are not read");
}

// The header is named by its store key as well as by its primary key: a check stored again under the
// same primary key since is another check, whose rows stay.
bool DeleteStoredCheck(CDurDb& db, const C점검일반& stored, const CResidentScramble& key) {
  CDurRow prscRow(g_tblDurPrsc);
  prscRow[prsc::PAT_JUMIN_NO] = key.Apply(stored.patient.PAT_JUMIN_NO);
  prscRow[prsc::PRSC_GRANT_NO] = stored.prescription.PRSC_GRANT_NO;
  prscRow[prsc::PAT_SERIAL] = stored.patient.PAT_SERIAL;
  prscRow[prsc::PRSC_KEY] = stored.PRSC_KEY;
  std::vector<int> conditions = g_tblDurPrsc.whereColumns;
  conditions.push_back(prsc::PRSC_KEY);
  try {
    CDurSql sql;
    sql.BuildDelete(g_tblDurPrsc, &conditions, prscRow);
    db.execDML(sql.Text(), sql.Params());
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
  CDurRow mediRow(g_tblDurMedi);
  mediRow[medi::PRSC_KEY] = stored.PRSC_KEY;
  CDurRow resultRow(g_tblDurResult);
  resultRow[result::PRSC_KEY] = stored.PRSC_KEY;
  return DeleteRows(db, g_tblDurMedi, mediRow) && DeleteRows(db, g_tblDurResult, resultRow);
}

// The highest store key ever given: kept in a table of its own, since the rows that carried it may all
// be gone. Store keys of rows left by older versions count as given too.
constexpr const char* kKeyTable = "DUR_PRSC_SEQ";

long long HighestKeyGiven(CppSQLite3DB& db) {
  db.execDML(std::string("CREATE TABLE IF NOT EXISTS ") + kKeyTable + " (LAST_KEY INTEGER NOT NULL)");
  std::string sql = std::string("SELECT MAX(LAST_KEY) AS k FROM ") + kKeyTable;
  for (const CDurTableDef* def : {&g_tblDurPrsc, &g_tblDurMedi, &g_tblDurResult}) {
    // The cast keeps the order numeric past 999999, where text order would not.
    if (db.tableExists(def->name))
      sql += " UNION ALL SELECT MAX(CAST(PRSC_KEY AS INTEGER)) FROM " + def->name;
  }
  const CppSQLite3Table table = db.getTable("SELECT MAX(k) FROM (" + sql + ")");
  if (table.numRows() == 0 || table.fieldIsNull(0))
    return 0;
  return std::stoll(table.getStringField(0));
}

void RememberKeyGiven(CppSQLite3DB& db, long long key) {
  db.execDML(std::string("DELETE FROM ") + kKeyTable);
  db.execDML(std::string("INSERT INTO ") + kKeyTable + " (LAST_KEY) VALUES (?)", {std::to_string(key)});
}

}  // namespace

// The precision alone pads with zeros; a '0' flag next to it would be ignored.
std::string FormatUnsentKey(long long number) {
  return plat::FormatC("%.6lld", number);
}

bool InsertUnsentPrsc(C점검일반& header, CDurDb& db, const UnsentFailure& failure) {
  if (header.patient.PAT_JUMIN_NO.size() != kJuminNoLength) {
    LogError("Unsent store: a resident number must have 13 characters; the check is not stored");
    return false;
  }
  std::string key;
  try {
    if (!CreateTableIfMissing(db, g_tblDurPrsc))
      return false;
    if (!MayStoreResidentNumbers(db))
      return false;
    // On the caller's connection, so that the key and the insert belong to one transaction. A key is
    // never given twice: whatever still refers to a deleted check by its key (a resend waiting for its
    // answer) must never meet a later check under it.
    const long long next = HighestKeyGiven(db) + 1;
    RememberKeyGiven(db, next);
    key = FormatUnsentKey(next);
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
  const std::string oldKey = header.PRSC_KEY;
  header.PRSC_KEY = key;
  CDurRow row(g_tblDurPrsc);
  if (!header.StoreToTable(row)) {
    header.PRSC_KEY = oldKey;
    LogError("Unsent store: the resident number key cannot be made; the check is not stored");
    return false;
  }
  if (!InsertRow(db, g_tblDurPrsc, row, failure)) {
    header.PRSC_KEY = oldKey;
    return false;
  }
  return true;
}

bool StoreUnsentCheck(CDurDb& db, C점검일반& header, const std::vector<CMediUnit*>& medicines,
                      std::vector<CDurRow>& resultRows, const UnsentFailure& failure) {
  const std::string oldKey = header.PRSC_KEY;
  try {
    AttachWithdrawnChecks(db);
    DbTransaction transaction(db);
    // What was withdrawn goes before anything is stored, so a note never reaches a check stored after it.
    ApplyWithdrawnChecks(db);
    if (!InsertUnsentPrsc(header, db, failure))
      return false;
    bool stored = true;
    for (CMediUnit* unit : medicines) {
      unit->PRSC_KEY = header.PRSC_KEY;
      CDurRow row(g_tblDurMedi);
      unit->StoreToTable(row);
      if (!(stored = InsertRow(db, g_tblDurMedi, row)))
        break;
    }
    for (size_t i = 0; stored && i < resultRows.size(); ++i) {
      CDurRow& row = resultRows[i];
      row[result::PRSC_KEY] = header.PRSC_KEY;
      row[result::RESULT_NO] = plat::FormatC("%d", static_cast<int>(i + 1));
      stored = InsertRow(db, g_tblDurResult, row);
    }
    if (stored) {
      transaction.Commit();
      return true;
    }
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
  }
  header.PRSC_KEY = oldKey;
  return false;
}

bool DeleteUnsentCheck(CDurDb& db, const C점검일반& header) {
  const auto key = CResidentScramble::Load();
  if (!key) {
    LogKeyProblem();
    return false;
  }
  try {
    AttachWithdrawnChecks(db);
    DbTransaction transaction(db);
    ApplyWithdrawnChecks(db);
    if (!DeleteStoredCheck(db, header, *key))
      return false;
    transaction.Commit();
    return true;
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
}

UnsentDeleteResult DeleteUnsentChecks(CDurDb& db, const std::string& juminNo, const std::string& grantNo) {
  const auto key = CResidentScramble::Load();
  try {
    if (!key) {
      if (!HasStoredRows(db))
        return UnsentDeleteResult::NoneStored;
      LogKeyProblem();
      return UnsentDeleteResult::Failed;
    }
    AttachWithdrawnChecks(db);
    DbTransaction transaction(db);
    // Copies that a note withdrew count as deleted by this call: they were stored until now.
    const bool found = SelectUnsentPrsc(juminNo, grantNo, db);
    std::vector<C점검일반> stored;
    for (C점검일반 header; found && ReadPrscRow(header, db);)
      stored.push_back(header);
    db.PrscQuery().finalize();
    ApplyWithdrawnChecks(db);
    if (!found) {
      transaction.Commit();
      return UnsentDeleteResult::NoneStored;
    }
    for (const C점검일반& header : stored) {
      if (!DeleteStoredCheck(db, header, *key))
        return UnsentDeleteResult::Failed;
    }
    transaction.Commit();
    return UnsentDeleteResult::Deleted;
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return UnsentDeleteResult::Failed;
  }
}

bool ExistsUnsentPrsc(const std::string& juminNo, const std::string& grantNo) {
  CDurDb db;
  if (!db.Open())
    return false;
  const bool found = SelectUnsentPrsc(juminNo, grantNo, db);
  db.Close();
  return found;
}

std::optional<bool> FindUnsentPrsc(CDurDb& db, const std::string& juminNo, const std::string& grantNo) {
  try {
    if (!db.tableExists(g_tblDurPrsc.name))
      return false;
    const auto key = CResidentScramble::Load();
    if (!key)
      return false;
    return db.execScalar("SELECT COUNT(0) FROM DUR_PRSC WHERE PAT_JUMIN_NO = ? AND PRSC_GRANT_NO = ?",
                         {key->Apply(juminNo), grantNo}) > 0;
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return std::nullopt;
  }
}

bool SelectUnsentPrsc(const std::string& juminNo, const std::string& grantNo, CDurDb& db) {
  try {
    if (!db.tableExists(g_tblDurPrsc.name))
      return false;
    const auto key = CResidentScramble::Load();
    if (!key) {
      if (HasStoredRows(db))
        LogKeyProblem();
      return false;
    }
    CDurRow where(g_tblDurPrsc);
    where[prsc::PAT_JUMIN_NO] = key->Apply(juminNo);
    where[prsc::PRSC_GRANT_NO] = grantNo;
    const std::vector<int> conditions = {prsc::PAT_JUMIN_NO, prsc::PRSC_GRANT_NO};
    const std::vector<std::string> order = {"PAT_SERIAL"};
    CDurSql sql;
    sql.BuildSelect(g_tblDurPrsc.selectColumns, g_tblDurPrsc, &conditions, &order, true, where);
    db.PrscQuery() = db.execQuery(sql.Text(), sql.Params());
    return !db.PrscQuery().eof();
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

bool SelectUnsentPrscByKey(const std::string& prscKey, CDurDb& db) {
  if (!db.tableExists(g_tblDurPrsc.name))
    return false;
  CDurRow where(g_tblDurPrsc);
  where[prsc::PRSC_KEY] = prscKey;
  const std::vector<int> conditions = {prsc::PRSC_KEY};
  CDurSql sql;
  sql.BuildSelect(g_tblDurPrsc.selectColumns, g_tblDurPrsc, &conditions, nullptr, false, where);
  db.PrscQuery() = db.execQuery(sql.Text(), sql.Params());
  return !db.PrscQuery().eof();
}

bool ReadPrscRow(C점검일반& header, CDurDb& db) {
  CppSQLite3Query& query = db.PrscQuery();
  if (query.eof())
    return false;
  CDurRow row(g_tblDurPrsc);
  ReadSelectedRow(g_tblDurPrsc, query, row);
  C점검일반 loaded = header;
  if (!loaded.LoadFromTable(row)) {
    LogKeyProblem();
    return false;
  }
  header = loaded;
  query.nextRow();
  return true;
}

bool SelectUnsentMedi(const std::string& prscKey, CDurDb& db) {
  CDurRow where(g_tblDurMedi);
  where[medi::PRSC_KEY] = prscKey;
  return SelectRows(db, g_tblDurMedi, db.MediQuery(), true, where);
}

bool ReadMediRow(CMediUnit& unit, CDurDb& db) {
  CppSQLite3Query& query = db.MediQuery();
  if (query.eof())
    return false;
  CDurRow row(g_tblDurMedi);
  row[medi::PRSC_KEY] = unit.PRSC_KEY;
  ReadSelectedRow(g_tblDurMedi, query, row);
  unit.LoadFromTable(row);
  query.nextRow();
  return true;
}

std::optional<int> CountUnsentChecks(CppSQLite3DB& db) {
  try {
    AttachWithdrawnChecks(db);
    return CountNotWithdrawn(db);
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return std::nullopt;
  }
}

bool RemoveWithdrawnChecks(CDurDb& db) {
  try {
    AttachWithdrawnChecks(db);
    DbTransaction transaction(db);
    ApplyWithdrawnChecks(db);
    transaction.Commit();
    return true;
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
}

int GetUnsentCount(CppSQLite3DB& db, CppSQLite3Query& query) {
  try {
    CDurSql sql;
    sql.BuildCount(g_tblDurPrsc);
    query = db.execQuery(sql.Text(), sql.Params());
    return query.getIntField(0, 0);
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return 0;
  }
}

}  // namespace core
