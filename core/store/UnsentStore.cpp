/*
 * Keeps unsent check requests in DUR_PRSC, DUR_MEDI and DUR_RESULT, linked by the header's
 * PRSC_KEY store key. Storing goes from StoreUnsentCheck through ChangeKeptWords, which applies
 * pending withdrawal notes and commits only when InsertUnsentCheck succeeds. InsertUnsentCheck
 * inserts the header through InsertUnsentPrsc and stamps the new key on each medicine and result
 * row. Reading is select-then-step: the Select functions fill the connection's PrscQuery or
 * MediQuery, and ReadPrscRow and ReadMediRow take one row per call.
 */
#include "core/store/UnsentStore.h"

#include "core/logs/DurLogger.h"
#include "core/records/DurTables.h"
#include "core/records/ResidentScramble.h"
#include "core/store/DurSql.h"
#include "core/store/OwedWords.h"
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
  // The && skips the count when DUR_PRSC is missing, so no statement is prepared against an absent
  // table.
  return db.tableExists(g_tblDurPrsc.name) && db.execScalar("SELECT COUNT(0) FROM DUR_PRSC;") > 0;
}

// Stored rows without the key that scrambled them are kept, but nothing may read or add to them:
// a new key would make the old rows unreadable for good. The line says what is wrong with the key.
void LogKeyProblem() {
  LogError("Unsent store: " + CResidentScramble::Describe(CResidentScramble::Probe()) +
           "; stored checks are not read");
}

}  // namespace

// The precision alone pads with zeros; a '0' flag next to it would be ignored.
std::string FormatUnsentKey(long long number) {
  // For example, 42 gives "000042" and 1234567 gives "1234567".
  return plat::FormatC("%.6lld", number);
}

bool InsertUnsentPrsc(C점검일반& header, CDurDb& db, const UnsentFailure& failure) {
  // Checked before any database work, so a wrong length neither creates the table nor takes a
  // store key.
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
    // On the caller's connection, so that the key and the insert belong to one transaction.
    key = TakeStoreKey(db);
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
  const std::string oldKey = header.PRSC_KEY;
  // The new key is set before StoreToTable builds the row from the header; each failure after this
  // point puts the old key back.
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

bool InsertUnsentCheck(CDurDb& db, C점검일반& header, const std::vector<CMediUnit*>& medicines,
                       std::vector<CDurRow>& resultRows, const UnsentFailure& failure) {
  // InsertUnsentPrsc leaves the new key on success, so a later medicine or result failure needs
  // this copy to restore it.
  const std::string oldKey = header.PRSC_KEY;
  if (!InsertUnsentPrsc(header, db, failure))
    return false;
  bool stored = true;
  for (CMediUnit* unit : medicines) {
    // Medicine units keep this key even if a later insert fails; only the header's key is
    // restored.
    unit->PRSC_KEY = header.PRSC_KEY;
    CDurRow row(g_tblDurMedi);
    unit->StoreToTable(row);
    // Stops at the first failed insert; the rows already inserted are not removed here, and the
    // result loop below is skipped.
    if (!(stored = InsertRow(db, g_tblDurMedi, row)))
      break;
  }
  for (size_t i = 0; stored && i < resultRows.size(); ++i) {
    CDurRow& row = resultRows[i];
    row[result::PRSC_KEY] = header.PRSC_KEY;
    // Numbered by position from 1: resultRows[0] gets "1" and resultRows[2] gets "3". The caller's
    // rows are changed in place.
    row[result::RESULT_NO] = plat::FormatC("%d", static_cast<int>(i + 1));
    stored = InsertRow(db, g_tblDurResult, row);
  }
  if (!stored)
    header.PRSC_KEY = oldKey;
  return stored;
}

bool StoreUnsentCheck(CDurDb& db, C점검일반& header, const std::vector<CMediUnit*>& medicines,
                      std::vector<CDurRow>& resultRows, const UnsentFailure& failure) {
  // InsertUnsentCheck restores the key only on its own failure; this copy also covers
  // ChangeKeptWords returning false after the insert succeeded.
  const std::string oldKey = header.PRSC_KEY;
  if (ChangeKeptWords(db, [&](CDurDb& writing) {
        return InsertUnsentCheck(writing, header, medicines, resultRows, failure);
      }))
    return true;
  header.PRSC_KEY = oldKey;
  return false;
}

bool ExistsUnsentPrsc(const std::string& juminNo, const std::string& grantNo) {
  CDurDb db;
  if (!db.Open())
    return false;
  const bool found = SelectUnsentPrsc(juminNo, grantNo, db);
  db.Close();
  return found;
}

bool SelectUnsentPrsc(const std::string& juminNo, const std::string& grantNo, CDurDb& db) {
  try {
    if (!db.tableExists(g_tblDurPrsc.name))
      return false;
    const auto key = CResidentScramble::Load();
    if (!key) {
      // Without the key, a line is logged only when there are rows it would leave unreadable; an
      // empty store stays quiet.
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
    // True when at least one header matched; the cursor is left on it for ReadPrscRow.
    return !db.PrscQuery().eof();
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

bool SelectUnsentPrscByKey(const std::string& prscKey, CDurDb& db) {
  // There is no try here, so a database error, the table-exists test included, reaches the caller.
  // No resident-number key is needed, because the store key is matched as given.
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
  // Loaded into a copy so that a row LoadFromTable refuses leaves the header untouched; the cursor
  // then stays on that row.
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
  // The row starts with the unit's own key before the select columns are copied in.
  row[medi::PRSC_KEY] = unit.PRSC_KEY;
  ReadSelectedRow(g_tblDurMedi, query, row);
  unit.LoadFromTable(row);
  query.nextRow();
  return true;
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

std::optional<int> CountUnsentChecks(CDurDb& db) {
  try {
    // A store without its table of checks answers 0 as the count of the table does, with its line.
    if (!db.tableExists(g_tblDurPrsc.name) && !db.tableExists(kCancelTable))
      return GetUnsentCount(db, db.PrscQuery());
    const PendingNotes notes = FindNotes(db);
    return CountOwedWords(db, notes);
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return std::nullopt;
  }
}

}  // namespace core
