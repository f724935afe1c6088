/*
 * Implements each DUR_AC and DUR_AC2 statement as one function that opens a fresh CppSQLite3DB
 * through OpenTables, binds its values and maps exceptions to the status codes 1 to 3. RunDml and
 * ReadTexts hold the shared pattern for single changes and for text-list queries. Counting,
 * deleting the oldest, appending, loading and the paired index update have their own bodies
 * because they read a value, check an argument or need a transaction. A busy exception becomes 1
 * in RunDml, ReadTexts and CountRecentReasons before any other mapping.
 */
#include "core/reasons/ReasonTables.h"

#include "core/records/Convert.h"
#include "core/store/CommonDb.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurDb.h"
#include "platform/text/Text.h"

namespace core {

namespace {

// SQLite's primary result code for a constraint violation; extended codes keep it in their low
// byte, which IsConstraint masks out.
constexpr int kSqliteConstraint = 19;

constexpr char kInsertRecentSql[] = "INSERT INTO DUR_AC VALUES(?, ?);";
constexpr char kCreateRecentSql[] =
    "CREATE TABLE DUR_AC(RS_TXT VARCHAR(200) NOT NULL PRIMARY KEY, CRE_YMD_HMS DATETIME NOT NULL);";
// The first parameter is the escaped prefix pattern and the second the raw prefix, so an exact
// match of the typed text is left out of the suggestions.
constexpr char kFindRecentSql[] =
    "select RS_TXT from DUR_AC where RS_TXT like ? escape '\\' and RS_TXT <> ? order by CRE_YMD_HMS DESC "
    "limit 10;";
constexpr char kLoadRecentSql[] =
    "select RS_TXT from DUR_AC where RS_TXT != ' ' order by CRE_YMD_HMS DESC limit ?;";
constexpr int kLoadRecentLimit = 20;
constexpr char kTouchRecentSql[] = "update DUR_AC set CRE_YMD_HMS = ? where RS_TXT = ?;";
constexpr char kCountRecentSql[] = "select count(*) from DUR_AC;";
// By rowid, so that exactly n rows go even when several share one second.
constexpr char kDeleteOldestRecentSql[] =
    "delete from DUR_AC where rowid in (select rowid from DUR_AC order by CRE_YMD_HMS asc, rowid asc limit "
    "?);";

// On an empty table MAX yields one row holding NULL, which AppendRegisteredReason turns into index
// 1.
constexpr char kMaxIndexSql[] = "select MAX(ROW_IDX) from DUR_AC2";
constexpr char kInsertRegisteredSql[] = "INSERT INTO DUR_AC2 VALUES(?, ?, ?);";
constexpr char kCreateRegisteredSql[] =
    "CREATE TABLE DUR_AC2(RS_TXT VARCHAR(200) NOT NULL PRIMARY KEY, CRE_YMD_HMS DATETIME NOT NULL, ROW_IDX "
    "INT "
    "NOT NULL);";
constexpr char kLoadRegisteredSql[] =
    "select RS_TXT, ROW_IDX from DUR_AC2 where ROW_IDX > 0 order by ROW_IDX LIMIT ?";
constexpr char kUpdateIndexSql[] = "update DUR_AC2 set CRE_YMD_HMS = ?, ROW_IDX = ? where RS_TXT = ?;";
// RS_TXT is the primary key, so giving a row a text that another row holds fails with a constraint
// error, reported as 2.
constexpr char kUpdateTextSql[] = "update DUR_AC2 set CRE_YMD_HMS = ?, RS_TXT = ? where ROW_IDX = ?;";
constexpr char kDeleteRegisteredSql[] = "delete from DUR_AC2 where RS_TXT = ?;";

bool IsConstraint(const CppSQLite3Exception& e) {
  return (e.errorCode() & 0xFF) == kSqliteConstraint;
}

// 2 for a constraint failure, else 3.
int ConstraintOr3(const CppSQLite3Exception& e) {
  return IsConstraint(e) ? 2 : 3;
}

std::string Number(int value) {
  return plat::FormatC("%d", value);
}

std::string Now(const plat::Clock& clock) {
  return ReasonTableTime(clock.Now());
}

// The prefix as a LIKE pattern with '\' as escape character: the typed text matches only itself.
std::string PrefixPattern(std::u16string_view prefix) {
  // For example, the prefix 5%_a becomes 5\%\_a% here; reserve only covers the unescaped length
  // plus the trailing wildcard.
  std::u16string pattern;
  pattern.reserve(prefix.size() + 1);
  for (char16_t ch : prefix) {
    if (ch == u'\\' || ch == u'%' || ch == u'_')
      pattern.push_back(u'\\');
    pattern.push_back(ch);
  }
  pattern.push_back(u'%');
  return WideToUtf8(pattern);
}

// A connection of its own for one call; false when the file cannot be opened.
bool OpenTables(CppSQLite3DB& db, const std::string& path) {
  // The busy timeout is set before open, so every statement on this connection waits up to the
  // default before raising a busy error.
  db.setBusyTimeout(CDurDb::DefaultWaitMs());
  try {
    db.open(path);
    return true;
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

// Runs one statement that changes data; the status from `onFailure` when it raises.
int RunDml(const std::string& path, const char* sql, const SqlParams& params,
           int (*onFailure)(const CppSQLite3Exception&)) {
  CppSQLite3DB db;
  if (!OpenTables(db, path))
    return 1;
  try {
    db.execDML(sql, params);
  } catch (const CppSQLite3Exception& e) {
    // Busy is tested first, so a held database yields 1 whatever onFailure would map it to.
    return e.isBusy() ? 1 : onFailure(e);
  }
  return 0;
}

// Runs a query and appends column 0 of every row; 2 when the statement fails, 3 when a later row
// cannot be read.
int ReadTexts(const std::string& path, const char* sql, const SqlParams& params,
              std::vector<std::u16string>& texts) {
  CppSQLite3DB db;
  if (!OpenTables(db, path))
    return 1;
  // Declared outside the first try so that the second try can step through it; rows pushed before
  // a failing row stay in texts.
  CppSQLite3Query query;
  try {
    query = db.execQuery(sql, params);
  } catch (const CppSQLite3Exception& e) {
    return e.isBusy() ? 1 : 2;
  }
  try {
    while (!query.eof()) {
      texts.push_back(Utf8ToWide(query.getStringField(0)));
      query.nextRow();
    }
  } catch (const CppSQLite3Exception&) {
    return 3;
  }
  return 0;
}

}  // namespace

std::string ReasonTableTime(const plat::LocalTime& t) {
  // Zero padding keeps every field a fixed width (month 3 becomes 03), so text order equals time
  // order.
  return plat::FormatC("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

int InsertRecentReason(std::u16string_view text, const std::string& path, const plat::Clock& clock) {
  return RunDml(path, kInsertRecentSql, {WideToUtf8(text), Now(clock)}, ConstraintOr3);
}

int CreateRecentReasonTable(const std::string& path) {
  return RunDml(path, kCreateRecentSql, {}, [](const CppSQLite3Exception&) { return 2; });
}

int FindRecentReasons(std::u16string_view prefix, std::vector<std::u16string>& texts,
                      const std::string& path) {
  return ReadTexts(path, kFindRecentSql, {PrefixPattern(prefix), WideToUtf8(prefix)}, texts);
}

int LoadRecentReasons(std::vector<std::u16string>& texts, const std::string& path) {
  return ReadTexts(path, kLoadRecentSql, {Number(kLoadRecentLimit)}, texts);
}

int TouchRecentReason(std::u16string_view text, const std::string& path, const plat::Clock& clock) {
  return RunDml(path, kTouchRecentSql, {Now(clock), WideToUtf8(text)}, ConstraintOr3);
}

int CountRecentReasons(const std::string& path, int& count) {
  CppSQLite3DB db;
  if (!OpenTables(db, path))
    return 1;
  CppSQLite3Query query;
  try {
    query = db.execQuery(kCountRecentSql);
  } catch (const CppSQLite3Exception& e) {
    return e.isBusy() ? 1 : 2;
  }
  try {
    if (query.eof())
      return 3;
    // The count is read as text and converted with AtolC; count is only written here, after a row
    // was found.
    count = AtolC(query.getStringField(0));
  } catch (const CppSQLite3Exception&) {
    return 3;
  }
  return 0;
}

int DeleteOldestRecentReasons(const std::string& path, int n) {
  CppSQLite3DB db;
  if (!OpenTables(db, path))
    return 1;
  // The file is opened before n is checked, so an unopenable database gives 1 even for n <= 0. A
  // busy delete gives 2 here, not 1.
  if (n <= 0)
    return 0;  // a negative LIMIT would mean "every row"
  try {
    db.execDML(kDeleteOldestRecentSql, {Number(n)});
  } catch (const CppSQLite3Exception& e) {
    return IsConstraint(e) ? 0 : 2;
  }
  return 0;
}

int AppendRegisteredReason(std::u16string_view text, int& newIndex, const std::string& path,
                           const plat::Clock& clock) {
  CppSQLite3DB db;
  if (!OpenTables(db, path))
    return 1;
  // The outer catch only sees exceptions from beginning the transaction; the inner tries return
  // their own status first.
  try {
    // The maximum is read inside the writing transaction, so two writers never take the same index.
    DbTransaction transaction(db);
    int index = 0;
    try {
      CppSQLite3Query query = db.execQuery(kMaxIndexSql);
      // A maximum of 7 gives index 8; no row or a NULL maximum gives 1.
      index = query.eof() || query.fieldIsNull(0) ? 1 : query.getIntField(0) + 1;
    } catch (const CppSQLite3Exception&) {
      return 3;
    }
    try {
      db.execDML(kInsertRegisteredSql, {WideToUtf8(text), Now(clock), Number(index)});
      transaction.Commit();
    } catch (const CppSQLite3Exception& e) {
      return ConstraintOr3(e);
    }
    // Written only after Commit returned, so a failed insert leaves newIndex as the caller set it.
    newIndex = index;
  } catch (const CppSQLite3Exception&) {
    return 3;  // the transaction could not begin
  }
  return 0;
}

int CreateRegisteredReasonTable(const std::string& path) {
  return RunDml(path, kCreateRegisteredSql, {}, ConstraintOr3);
}

int LoadRegisteredReasons(std::vector<ReasonRow>& rows, const std::string& path, int limit) {
  CppSQLite3DB db;
  if (!OpenTables(db, path))
    return 1;
  try {
    CppSQLite3Query query = db.execQuery(kLoadRegisteredSql, {Number(limit)});
    // number counts rows as they are read, independent of ROW_IDX: indexes 3, 5 and 9 become
    // numbers 1, 2 and 3.
    for (int number = 1; !query.eof(); ++number) {
      ReasonRow row;
      row.index = query.getIntField(1, 0);
      row.number = number;
      row.text = Utf8ToWide(query.getStringField(0));
      rows.push_back(std::move(row));
      query.nextRow();
    }
  } catch (const CppSQLite3Exception& e) {
    return ConstraintOr3(e);
  }
  return 0;
}

int UpdateRegisteredReasonIndex(std::u16string_view text, int index, const std::string& path,
                                const plat::Clock& clock) {
  return RunDml(path, kUpdateIndexSql, {Now(clock), Number(index), WideToUtf8(text)}, ConstraintOr3);
}

int UpdateRegisteredReasonIndexes(std::u16string_view firstText, int firstIndex,
                                  std::u16string_view secondText, int secondIndex, const std::string& path,
                                  const plat::Clock& clock) {
  CppSQLite3DB db;
  if (!OpenTables(db, path))
    return 1;
  // One time string serves both rows, so the pair carries the same CRE_YMD_HMS.
  const std::string now = Now(clock);
  try {
    DbTransaction transaction(db);
    db.execDML(kUpdateIndexSql, {now, Number(firstIndex), WideToUtf8(firstText)});
    db.execDML(kUpdateIndexSql, {now, Number(secondIndex), WideToUtf8(secondText)});
    transaction.Commit();
  } catch (const CppSQLite3Exception& e) {
    return ConstraintOr3(e);
  }
  return 0;
}

int UpdateRegisteredReasonText(std::u16string_view text, int index, const std::string& path,
                               const plat::Clock& clock) {
  // Parameters follow the placeholder order of kUpdateTextSql: the time, the new text, then the
  // index that selects the row.
  return RunDml(path, kUpdateTextSql, {Now(clock), WideToUtf8(text), Number(index)}, ConstraintOr3);
}

int DeleteRegisteredReason(const std::string& path, std::u16string_view text) {
  return RunDml(path, kDeleteRegisteredSql, {WideToUtf8(text)}, ConstraintOr3);
}

}  // namespace core
