#include "core/store/OwedWords.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "core/store/UnsentStore.h"
#include "platform/text/Text.h"

namespace core {

namespace {

// The highest store key ever given: kept in a table of its own, since the rows that carried it may all
// be gone.
constexpr char kKeyTable[] = "DUR_PRSC_SEQ";

constexpr char kCreateCancelSql[] =
    "CREATE TABLE IF NOT EXISTS DUR_PRSC_CANCEL (PRSC_KEY VARCHAR2(6) NOT NULL, PRSC_MAKE VARCHAR2(1), "
    "PAT_JUMIN_NO VARCHAR2(13) NOT NULL, PRSC_DD VARCHAR2(8), PRSC_ADM_SYM VARCHAR2(8), "
    "PRSC_GRANT_NO VARCHAR2(13) NOT NULL, RS_CD VARCHAR2(2), RS_TXT VARCHAR2(200), "
    "CPMD_ADM_SYM VARCHAR2(8), CRE_YMD_HMS DATE, Primary Key(PAT_JUMIN_NO, PRSC_GRANT_NO))";

// The store's header (its "user version") carries this bit while the store has never given a key.
constexpr long long kNeverKeptBit = 0x20000000;

long long UserVersion(CppSQLite3DB& db) {
  return db.execScalar("PRAGMA user_version");
}

// The store key as a number, for comparisons past 999999, where text order would not hold.
constexpr char kKeyNumber[] = "CAST(PRSC_KEY AS INTEGER)";

// " AND <key> <= ?" with the floor among the parameters, when there is one.
std::string FloorCondition(KeyFloor floor, SqlParams& params) {
  if (!floor)
    return {};
  params.push_back(std::to_string(*floor));
  return std::string(" AND ") + kKeyNumber + " <= CAST(? AS INTEGER)";
}

std::string PrescriptionCondition(const StoredPrescription& p, KeyFloor floor, SqlParams& params) {
  params = {p.juminNo, p.grantNo};
  return "PAT_JUMIN_NO = ? AND PRSC_GRANT_NO = ?" + FloorCondition(floor, params);
}

// Deletes the kept checks whose DUR_PRSC rows meet `condition`, with their medicine and result rows.
int DeleteChecksWhere(CppSQLite3DB& db, const std::string& condition, const SqlParams& params) {
  if (!db.tableExists("DUR_PRSC"))
    return 0;
  const std::string keys = "SELECT PRSC_KEY FROM DUR_PRSC WHERE " + condition;
  for (const char* table : {"DUR_MEDI", "DUR_RESULT"}) {
    if (db.tableExists(table))
      db.execDML(std::string("DELETE FROM ") + table + " WHERE PRSC_KEY IN (" + keys + ")", params);
  }
  return db.execDML("DELETE FROM DUR_PRSC WHERE " + condition, params);
}

int DeleteCancelsWhere(CppSQLite3DB& db, const std::string& condition, const SqlParams& params) {
  if (!db.tableExists(kCancelTable))
    return 0;
  return db.execDML(std::string("DELETE FROM ") + kCancelTable + " WHERE " + condition, params);
}

}  // namespace

long long HighestKeyGiven(CppSQLite3DB& db) {
  db.execDML(std::string("CREATE TABLE IF NOT EXISTS ") + kKeyTable + " (LAST_KEY INTEGER NOT NULL)");
  // Keys of rows left by older versions, which took no key from the sequence, count as given too. Each
  // table's highest key is read from an index of the key as a number, so a store of thousands of kept
  // words answers as fast as an empty one.
  std::string sql = std::string("SELECT MAX(LAST_KEY) AS k FROM ") + kKeyTable;
  for (const char* table : {"DUR_PRSC", "DUR_MEDI", "DUR_RESULT", kCancelTable}) {
    if (!db.tableExists(table))
      continue;
    db.execDML(std::string("CREATE INDEX IF NOT EXISTS ") + table + "_KEY_NUMBER ON " + table + " (" +
               kKeyNumber + ")");
    sql += std::string(" UNION ALL SELECT MAX(") + kKeyNumber + ") FROM " + table;
  }
  const CppSQLite3Table table = db.getTable("SELECT MAX(k) FROM (" + sql + ")");
  if (table.numRows() == 0 || table.fieldIsNull(0))
    return 0;
  return std::stoll(table.getStringField(0));
}

std::string TakeStoreKey(CppSQLite3DB& db) {
  // On the caller's connection, so that the key and its row belong to one transaction. A key is never
  // given twice: whatever still refers to a deleted word by its key (a resend waiting for its answer)
  // must never meet a later word under it.
  const long long next = HighestKeyGiven(db) + 1;
  if (const long long version = UserVersion(db); (version & kNeverKeptBit) != 0)
    db.execDML("PRAGMA user_version = " + std::to_string(version & ~kNeverKeptBit));
  db.execDML(std::string("DELETE FROM ") + kKeyTable);
  db.execDML(std::string("INSERT INTO ") + kKeyTable + " (LAST_KEY) VALUES (?)", {std::to_string(next)});
  return FormatUnsentKey(next);
}

bool NeverKeptAWord(const std::string& storePath) {
  // The database file's header (its first 100 bytes): the magic text, the file format versions at 18
  // and 19 (2 in WAL mode) and the big-endian user version at 60. The header of a store in the rollback
  // journal mode the program keeps is written with every commit, and the mark only ever goes away.
  const int fd = ::open(storePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT;
  unsigned char header[100] = {};
  ssize_t n;
  do {
    n = ::pread(fd, header, sizeof header, 0);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n == 0)
    return true;  // an empty file is a store that holds nothing yet
  if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0 ||
      header[18] != 1 || header[19] != 1)
    return false;
  const long long version =
      (static_cast<long long>(header[60]) << 24) | (header[61] << 16) | (header[62] << 8) | header[63];
  return (version & kNeverKeptBit) != 0;
}

bool MarkIfNeverKept(CppSQLite3DB& db) {
  if ((UserVersion(db) & kNeverKeptBit) != 0)
    return true;
  DbTransaction transaction(db);
  const long long version = UserVersion(db);
  const bool never = HighestKeyGiven(db) == 0;
  if (never)
    db.execDML("PRAGMA user_version = " + std::to_string(version | kNeverKeptBit));
  transaction.Commit();
  return never;
}

OwedWord KeptWordOf(CppSQLite3DB& db, const StoredPrescription& prescription, KeyFloor floor) {
  SqlParams params;
  const std::string condition = PrescriptionCondition(prescription, floor, params);
  if (db.tableExists("DUR_PRSC") &&
      db.execScalar("SELECT COUNT(0) FROM DUR_PRSC WHERE " + condition, params) > 0)
    return OwedWord::VersionOwed;
  if (db.tableExists(kCancelTable) &&
      db.execScalar(std::string("SELECT COUNT(0) FROM ") + kCancelTable + " WHERE " + condition, params) > 0)
    return OwedWord::CancelOwed;
  return OwedWord::Settled;
}

bool KeptForPatient(CppSQLite3DB& db, const std::string& juminNo, KeyFloor floor) {
  SqlParams params = {juminNo};
  const std::string condition = "PAT_JUMIN_NO = ?" + FloorCondition(floor, params);
  for (const char* table : {"DUR_PRSC", kCancelTable}) {
    if (db.tableExists(table) &&
        db.execScalar(std::string("SELECT EXISTS (SELECT 1 FROM ") + table + " WHERE " + condition + ")",
                      params) != 0)
      return true;
  }
  return false;
}

int DeleteKeptWords(CppSQLite3DB& db, const StoredPrescription& prescription, KeyFloor floor) {
  SqlParams params;
  const std::string condition = PrescriptionCondition(prescription, floor, params);
  return DeleteChecksWhere(db, condition, params) + DeleteCancelsWhere(db, condition, params);
}

bool DeleteKeptWord(CppSQLite3DB& db, const std::string& key) {
  const SqlParams params = {key};
  return DeleteChecksWhere(db, "PRSC_KEY = ?", params) + DeleteCancelsWhere(db, "PRSC_KEY = ?", params) > 0;
}

int MoveKeptWords(CppSQLite3DB& db, const StoredPrescription& prescription, const std::string& newGrantNo,
                  KeyFloor floor) {
  if (newGrantNo == prescription.grantNo)
    return 0;
  DeleteKeptWords(db, {prescription.juminNo, newGrantNo}, floor);
  SqlParams params;
  const std::string condition = PrescriptionCondition(prescription, floor, params);
  params.insert(params.begin(), newGrantNo);
  int moved = 0;
  for (const char* table : {"DUR_PRSC", kCancelTable}) {
    if (db.tableExists(table))
      moved +=
          db.execDML(std::string("UPDATE ") + table + " SET PRSC_GRANT_NO = ? WHERE " + condition, params);
  }
  return moved;
}

std::optional<StoredPrescription> KeptWordPrescription(CppSQLite3DB& db, const std::string& key) {
  for (const char* table : {"DUR_PRSC", kCancelTable}) {
    if (!db.tableExists(table))
      continue;
    const CppSQLite3Table t = db.getTable(
        std::string("SELECT PAT_JUMIN_NO, PRSC_GRANT_NO FROM ") + table + " WHERE PRSC_KEY = ?", {key});
    if (t.numRows() > 0)
      return StoredPrescription{t.getStringField(0), t.getStringField(1)};
  }
  return std::nullopt;
}

std::string InsertKeptCancel(CppSQLite3DB& db, const CancelFields& cancel, const CResidentScramble& key) {
  db.execDML(kCreateCancelSql);
  const std::string storeKey = TakeStoreKey(db);
  db.execDML(
      "INSERT INTO DUR_PRSC_CANCEL (PRSC_KEY, PRSC_MAKE, PAT_JUMIN_NO, PRSC_DD, PRSC_ADM_SYM, PRSC_GRANT_NO, "
      "RS_CD, RS_TXT, CPMD_ADM_SYM, CRE_YMD_HMS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "datetime('now','localtime'))",
      {storeKey, cancel.prscMake, key.Apply(cancel.patJuminNo), cancel.prscDate, cancel.yKiHo,
       cancel.mprscGrantNo, cancel.reasonCd, cancel.reasonText, cancel.MakerCode});
  return storeKey;
}

std::optional<CancelFields> ReadKeptCancel(CppSQLite3DB& db, const std::string& storeKey,
                                           const CResidentScramble& key) {
  if (!db.tableExists(kCancelTable))
    return std::nullopt;
  CppSQLite3Query q = db.execQuery(
      "SELECT PRSC_MAKE, PAT_JUMIN_NO, PRSC_DD, PRSC_ADM_SYM, PRSC_GRANT_NO, RS_CD, RS_TXT, CPMD_ADM_SYM "
      "FROM DUR_PRSC_CANCEL WHERE PRSC_KEY = ?",
      {storeKey});
  if (q.eof())
    return std::nullopt;
  CancelFields cancel;
  std::string* fields[] = {&cancel.prscMake,     &cancel.patJuminNo, &cancel.prscDate,   &cancel.yKiHo,
                           &cancel.mprscGrantNo, &cancel.reasonCd,   &cancel.reasonText, &cancel.MakerCode};
  for (int i = 0; i < 8; ++i)
    *fields[i] = q.getStringField(i);
  cancel.patJuminNo = key.Apply(cancel.patJuminNo);
  if (cancel.patJuminNo.size() != CResidentScramble::kKeyLength)
    return std::nullopt;
  return cancel;
}

std::vector<KeptWordRef> ListKeptWords(CppSQLite3DB& db, int limit) {
  std::vector<std::string> parts;
  if (db.tableExists("DUR_PRSC"))
    parts.push_back("SELECT PRSC_KEY, 0 AS C, CRE_YMD_HMS FROM DUR_PRSC");
  if (db.tableExists(kCancelTable))
    parts.push_back("SELECT PRSC_KEY, 1, CRE_YMD_HMS FROM DUR_PRSC_CANCEL");
  std::vector<KeptWordRef> words;
  if (parts.empty())
    return words;
  std::string sql = parts[0];
  for (size_t i = 1; i < parts.size(); ++i)
    sql += " UNION ALL " + parts[i];
  sql = "SELECT PRSC_KEY, C FROM (" + sql + ") ORDER BY CRE_YMD_HMS, " + kKeyNumber + " LIMIT ?";
  for (CppSQLite3Query q = db.execQuery(sql, {std::to_string(limit)}); !q.eof(); q.nextRow())
    words.push_back(
        {q.getStringField(0), q.getIntField(1) != 0 ? OwedWord::CancelOwed : OwedWord::VersionOwed});
  return words;
}

int CountKeptWords(CppSQLite3DB& db) {
  int count = 0;
  for (const char* table : {"DUR_PRSC", kCancelTable}) {
    if (db.tableExists(table))
      count += db.execScalar(std::string("SELECT COUNT(0) FROM ") + table);
  }
  return count;
}

}  // namespace core
