/*
 * Keeps recently used reason texts in DUR_AC and records silenced drug codes in DUR_EXP_MDS, with
 * each call opening its own database at path. Change runs one data-changing statement and folds
 * the outcome into 0, 1 (not opened), 2 (constraint) or 3 (other). SaveRecentReason builds on
 * these codes to insert, create a missing table and retry, or touch an existing row.
 * FindRecentReasons turns the prefix into an escaped LIKE pattern and reads at most ten matches,
 * newest first.
 */
#include "core/RecentReasons.h"

#include "core/CppSQLite3.h"
#include "core/DurTableDef.h"
#include "core/DurTables.h"
#include "platform/Text.h"

namespace core {

namespace {

// SQLite's primary result code for a constraint violation; an extended code keeps it in the low
// byte, hence the mask in FailureCode.
constexpr int kSqliteConstraint = 19;
constexpr int kMaxSuggestions = 10;

constexpr char kCreateSql[] =
    "CREATE TABLE DUR_AC(RS_TXT VARCHAR(200) NOT NULL PRIMARY KEY, CRE_YMD_HMS DATETIME NOT NULL);";
constexpr char kInsertSql[] = "INSERT INTO DUR_AC VALUES(?, ?);";
constexpr char kTouchSql[] = "update DUR_AC set CRE_YMD_HMS = ? where RS_TXT = ?;";
constexpr char kFindSql[] =
    "select RS_TXT from DUR_AC where RS_TXT like ? escape '\\' and RS_TXT <> ? order by CRE_YMD_HMS DESC "
    "limit 10;";
constexpr char kInsertExpMdsSql[] = "INSERT OR REPLACE INTO DUR_EXP_MDS (MDS_CD, CRE_DD) VALUES (?, ?)";

std::string TimeValue(const plat::Clock& clock) {
  const plat::LocalTime t = clock.Now();
  return plat::FormatC("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

bool Open(CppSQLite3DB& db, const std::string& path) {
  try {
    db.open(path);
    return true;
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

// 2 for a constraint failure, else 3.
int FailureCode(const CppSQLite3Exception& e) {
  return (e.errorCode() & 0xFF) == kSqliteConstraint ? 2 : 3;
}

// One statement that changes data: 0, 1, 2 or 3.
int Change(const std::string& path, const char* sql, const SqlParams& params) {
  CppSQLite3DB db;
  if (!Open(db, path))
    return 1;
  try {
    db.execDML(sql, params);
    return 0;
  } catch (const CppSQLite3Exception& e) {
    return FailureCode(e);
  }
}

// The prefix as a LIKE pattern that matches it literally, followed by anything.
std::string PrefixPattern(const std::string& prefix) {
  std::string pattern;
  for (const char c : prefix) {
    // Escaped with the backslash that kFindSql's escape clause names, so prefix 50%_ becomes the
    // pattern 50\%\_% .
    if (c == '%' || c == '_' || c == '\\')
      pattern += '\\';
    pattern += c;
  }
  return pattern + '%';
}

}  // namespace

int CreateRecentReasonTable(const std::string& path) {
  const int code = Change(path, kCreateSql, {});
  // Any failure after opening becomes 2. An already existing table is not a constraint error, so
  // it gives 3, which is mapped to 2 here.
  return code == 3 ? 2 : code;
}

int InsertRecentReason(std::u16string_view text, const std::string& path, const plat::Clock& clock) {
  return Change(path, kInsertSql, {plat::Utf16ToUtf8(text), TimeValue(clock)});
}

int TouchRecentReason(std::u16string_view text, const std::string& path, const plat::Clock& clock) {
  return Change(path, kTouchSql, {TimeValue(clock), plat::Utf16ToUtf8(text)});
}

int FindRecentReasons(std::u16string_view prefix, std::vector<std::u16string>& texts,
                      const std::string& path) {
  CppSQLite3DB db;
  if (!Open(db, path))
    return 1;
  const std::string text = plat::Utf16ToUtf8(prefix);
  CppSQLite3Query query;
  try {
    query = db.execQuery(kFindSql, {PrefixPattern(text), text});
  } catch (const CppSQLite3Exception&) {
    return 2;
  }
  try {
    // Also stops at kMaxSuggestions. On a read failure it returns 3, but rows already appended
    // stay in texts.
    for (int n = 0; !query.eof() && n < kMaxSuggestions; ++n, query.nextRow())
      texts.push_back(plat::Utf8ToUtf16(query.getStringField(0)));
  } catch (const CppSQLite3Exception&) {
    return 3;
  }
  return 0;
}

RecentReasonSave SaveRecentReason(std::u16string_view text, const std::string& path, bool touch,
                                  const plat::Clock& clock) {
  if (text.empty())
    return RecentReasonSave::Empty;
  int code = InsertRecentReason(text, path, clock);
  // A 3 is taken as a missing table: the table is created, its result is ignored, and the insert
  // is retried once.
  if (code == 3) {
    CreateRecentReasonTable(path);
    code = InsertRecentReason(text, path, clock);
  }
  // A primary-key collision means the text is already stored. Without touch this counts as stored,
  // and a touch's own 1 or failure code flows into the mapping below.
  if (code == 2)  // stored before
    code = touch ? TouchRecentReason(text, path, clock) : 0;
  if (code == 1)
    return RecentReasonSave::NotOpened;
  return code == 0 ? RecentReasonSave::Stored : RecentReasonSave::Failed;
}

bool InsertExpMds(const std::string& drugCode, const std::string& path, const plat::Clock& clock) {
  CppSQLite3DB db;
  if (!Open(db, path))
    return false;
  const plat::LocalTime today = clock.Now();
  try {
    CDurTableDef def;
    InitExpMdsTableDef(def);
    if (!def.CreateIfMissing(db))
      return false;
    db.execDML(kInsertExpMdsSql,
               {drugCode, plat::FormatC("%04d%02d%02d", today.year, today.month, today.day)});
    return true;
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

}  // namespace core
