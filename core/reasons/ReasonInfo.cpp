#include "core/reasons/ReasonInfo.h"
#include "core/codes/ResultCodes.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/records/Convert.h"
#include "core/records/ResidentScramble.h"
#include "core/store/CommonDb.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurDb.h"
#include "core/store/StoredResidentNumbers.h"
#include "platform/text/Text.h"
#include "platform/time/CivilDate.h"

namespace core {

using core::CDurDb;
using core::CppSQLite3Exception;
using core::CppSQLite3Query;

const char kCreateRstReasonSql[] =
    "CREATE TABLE DUR_RSTREASON(PAT_JUMIN_NO VARCHAR2(13) NOT NULL,RS_NO VARCHAR2(14) NOT NULL,"
    "MDS_CD VARCHAR2(9),CMPT_CD VARCHAR2(9), DP_MDS_CD VARCHAR2(9),DP_CMPT_CD VARCHAR2(9),"
    "EXM_KND_CD VARCHAR2(2),RS_CD VARCHAR2(1),RS_TXT VARCHAR2(200),PRSC_LCS_NO VARCHAR2(6),"
    "PRSC_DD VARCHAR2(8),INS_CD VARCHAR2(1),Primary Key(PAT_JUMIN_NO,  RS_NO) );";

namespace {

constexpr int kSqliteConstraint = 19;

constexpr char kInsertSql[] =
    "INSERT INTO "
    "DUR_RSTREASON(PAT_JUMIN_NO,RS_NO,MDS_CD,CMPT_CD,DP_MDS_CD,DP_CMPT_CD,EXM_KND_CD,RS_CD,RS_TXT,"
    "PRSC_LCS_NO,PRSC_DD,INS_CD) VALUES(?,?,?,?,?,?,?,?,?,?,?,?);";
constexpr char kSelectSql[] =
    "select RS_TXT, RS_CD, INS_CD from DUR_RSTREASON where PAT_JUMIN_NO = ? and MDS_CD = ? and CMPT_CD = ? "
    "and DP_MDS_CD = ? and DP_CMPT_CD = ? and EXM_KND_CD = ? ORDER BY INS_CD DESC, RS_NO ;";
constexpr char kSelectWithLicenceSql[] =
    "select RS_TXT, RS_CD, INS_CD from DUR_RSTREASON where PAT_JUMIN_NO = ? and MDS_CD = ? and CMPT_CD = ? "
    "and DP_MDS_CD = ? and DP_CMPT_CD = ? and EXM_KND_CD = ? and PRSC_LCS_NO = ? ORDER BY INS_CD DESC, RS_NO "
    ";";
constexpr char kMaxRsNoSql[] = "select max(RS_NO) from DUR_RSTREASON;";
constexpr char kCountSql[] = "select count(*) from DUR_RSTREASON;";
constexpr char kDeleteByPatientSql[] = "delete from DUR_RSTREASON where PAT_JUMIN_NO = ? ; ";
// By rowid, so that exactly n rows go even when RS_NO values repeat across patients.
constexpr char kDeleteOldestSql[] =
    "delete from DUR_RSTREASON where rowid in "
    "(select rowid from DUR_RSTREASON order by RS_NO asc, rowid asc limit ?);  ";

bool IsConstraint(const CppSQLite3Exception& e) {
  return (e.errorCode() & 0xFF) == kSqliteConstraint;
}

// A broken surrogate is stored as U+FFFD instead of losing the whole text.

// The resident number as a lookup must bind it: scrambled with the installation's key. Without a key
// nothing was ever stored, so there is nothing to find.
std::optional<std::string> ScrambledForLookup(std::u16string_view patJumin) {
  const auto key = core::CResidentScramble::Load();
  if (!key)
    return std::nullopt;
  return key->Apply(plat::Utf16ToUtf8(patJumin));
}

std::u16string TrimRight(std::u16string_view text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == u' ' || (text[end - 1] >= u'\t' && text[end - 1] <= u'\r')))
    --end;
  return std::u16string(text.substr(0, end));
}

}  // namespace

int C사유정보::Validate() const {
  const auto length = [](const std::u16string& s) {
    return s.size();
  };
  if (length(m_strPatJumin) != 13 || !core::IsAllDigits(m_strPatJumin))
    return core::rc::kBadResidentNo;
  if (m_strLicenseNo.empty() || length(m_strLicenseNo) > 6)
    return core::rc::kBadLicenseNo;
  if (length(m_strMedCdA) < 7 || length(m_strMedCdA) > 10)
    return core::rc::kBadMedicineCode;
  if (length(m_strGnlCdA) < 7 || length(m_strGnlCdA) > 10)
    return core::rc::kBadIngredientCode;
  if (length(m_strExmKnd) != 2)
    return -1;
  if (m_strRsTxt.empty() || length(m_strRsTxt) > 200)
    return -2;
  return 0;
}

namespace {

// The 14 RS_NO digits of a local time: two-digit year, month, day, hour, minute, second and hundredths.
std::string FormatRsNo(int year, unsigned month, unsigned day, long hour, long minute, long second,
                       long hundredths) {
  const std::string full =
      plat::FormatC("%04d%02u%02u%02ld%02ld%04ld", year, month, day, hour, minute, second * 100 + hundredths);
  return full.substr(full.size() - 14);
}

// The RS_NO one hundredth of a second after `rsNo`, carried through seconds, minutes, hours, days,
// months and years as a clock would, so that a value issued ahead of the clock still reads as a real
// time. A value that is not a real time (never issued here) just counts on.
std::string NextHundredth(const std::string& rsNo) {
  const auto part = [&rsNo](size_t at) {
    return plat::ParseLeadingInt(rsNo.substr(at, 2));
  };
  const bool digits = rsNo.size() == 14 && rsNo.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || !plat::IsRealDate(2000 + part(0), part(2), part(4)) || part(6) > 23 || part(8) > 59 ||
      part(10) > 59) {
    return plat::FormatC("%014llu", std::strtoull(rsNo.c_str(), nullptr, 10) + 1);
  }
  const int64_t days = plat::DaysFromCivil(2000 + part(0), part(2), part(4));
  const int64_t next = (((days * 24 + part(6)) * 60 + part(8)) * 60 + part(10)) * 100 + part(12) + 1;
  const int64_t perDay = int64_t{86400} * 100;
  const plat::CivilDate date = plat::CivilFromDays(next / perDay);
  const int64_t clock = next % perDay;
  return FormatRsNo(static_cast<int>(date.year), static_cast<unsigned>(date.month),
                    static_cast<unsigned>(date.day), static_cast<long>(clock / 360000),
                    static_cast<long>(clock / 6000 % 60), static_cast<long>(clock / 100 % 60),
                    static_cast<long>(clock % 100));
}

}  // namespace

std::string CRsNoSequence::Next(const plat::LocalTime& now, std::string_view storedMax) {
  std::string candidate =
      FormatRsNo(now.year, static_cast<unsigned>(now.month), static_cast<unsigned>(now.day), now.hour,
                 now.minute, now.second, now.millisecond / 10);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_last.empty() && candidate <= m_last)
    candidate = NextHundredth(m_last);
  // What another process (or an earlier run) stored counts too: the key must be new in the table.
  if (candidate.size() == storedMax.size() && candidate <= storedMax)
    candidate = NextHundredth(std::string(storedMax));
  m_last = candidate;
  return candidate;
}

int InsertRstReason(std::u16string_view patJumin, std::u16string_view licenseNo, std::u16string_view medCdA,
                    std::u16string_view gnlCdA, std::u16string_view medCdB, std::u16string_view gnlCdB,
                    std::u16string_view exmKnd, std::u16string_view rsCd, std::u16string_view rsTxt,
                    std::u16string_view insCd, const std::string& path, const plat::Clock& clock) {
  static CRsNoSequence sequence;

  CDurDb db;
  if (!db.Open(path))
    return 1;
  std::string jumin = plat::Utf16ToUtf8(patJumin);
  try {
    if (!core::MayStoreResidentNumbers(db))
      return 3;
    if (!core::ScrambleStoredJuminNo(jumin))
      return 3;  // never store a resident number in clear
    // One write transaction for the table, the key and the row: another process (or an earlier run of
    // this one) may have stored keys this process has not issued, so the key starts above the stored
    // maximum, read while no one else can write.
    DbTransaction transaction(db);
    if (!db.tableExists("DUR_RSTREASON"))
      db.execDML(kCreateRstReasonSql);
    const CppSQLite3Table stored = db.getTable(kMaxRsNoSql);
    const std::string storedMax =
        stored.numRows() > 0 && !stored.fieldIsNull(0) ? stored.getStringField(0) : std::string();
    const plat::LocalTime now = clock.Now();
    db.execDML(kInsertSql,
               {jumin, sequence.Next(now, storedMax), plat::Utf16ToUtf8(medCdA), plat::Utf16ToUtf8(gnlCdA),
                plat::Utf16ToUtf8(medCdB), plat::Utf16ToUtf8(gnlCdB), plat::Utf16ToUtf8(exmKnd),
                plat::Utf16ToUtf8(rsCd), plat::Utf16ToUtf8(rsTxt), plat::Utf16ToUtf8(licenseNo),
                plat::FormatC("%04d%02d%02d", now.year, now.month, now.day), plat::Utf16ToUtf8(insCd)});
    transaction.Commit();
  } catch (const CppSQLite3Exception& e) {
    core::LogDbException(e);
    return e.isBusy() ? 1 : IsConstraint(e) ? 2 : 3;
  }
  return 0;
}

namespace {

// Creates the table (`always`: also when it exists, which fails): 0; 1; 2.
int CreateTable(const std::string& path, bool always) {
  CDurDb db;
  if (!db.Open(path))
    return 1;
  try {
    if (always || !db.tableExists("DUR_RSTREASON"))
      db.execDML(kCreateRstReasonSql);
  } catch (const CppSQLite3Exception& e) {
    core::LogDbException(e);
    return 2;
  }
  return 0;
}

}  // namespace

int CreateRstReasonTable(const std::string& path) {
  return CreateTable(path, true);
}

int CreateRstReasonTableIfMissing(const std::string& path) {
  return CreateTable(path, false);
}

int SelectRstReason(std::vector<std::u16string>& texts, std::u16string_view patJumin,
                    std::u16string_view medCdA, std::u16string_view gnlCdA, std::u16string_view medCdB,
                    std::u16string_view gnlCdB, std::u16string_view exmKnd, std::u16string_view licenseNo,
                    std::vector<std::u16string>& codes, const std::string& path) {
  CDurDb db;
  if (!db.Open(path))
    return 1;

  const bool withLicence = !licenseNo.empty();
  // The last value of the statement loses its trailing white space.
  core::SqlParams params{"",
                         plat::Utf16ToUtf8(medCdA),
                         plat::Utf16ToUtf8(gnlCdA),
                         plat::Utf16ToUtf8(medCdB),
                         plat::Utf16ToUtf8(gnlCdB),
                         plat::Utf16ToUtf8(withLicence ? std::u16string(exmKnd) : TrimRight(exmKnd))};
  if (withLicence)
    params.push_back(plat::Utf16ToUtf8(TrimRight(licenseNo)));

  CppSQLite3Query query;
  try {
    const auto jumin = ScrambledForLookup(patJumin);
    if (!jumin) {
      // No key: check that the statement itself runs, then report no rows.
      db.execQuery(withLicence ? kSelectWithLicenceSql : kSelectSql, params);
      return 0;
    }
    params[0] = *jumin;
    query = db.execQuery(withLicence ? kSelectWithLicenceSql : kSelectSql, params);
  } catch (const CppSQLite3Exception& e) {
    core::LogDbException(e);
    return 2;
  }
  try {
    while (!query.eof()) {
      std::u16string text = core::Utf8ToWide(query.getStringField(0));
      std::u16string code = core::Utf8ToWide(query.getStringField(1));
      texts.push_back(std::move(text));
      codes.push_back(std::move(code));
      query.nextRow();
    }
  } catch (const CppSQLite3Exception& e) {
    core::LogDbException(e);
    return 3;
  }
  return 0;
}

int CountRstReason(const std::string& path, int& count) {
  count = 0;
  CDurDb db;
  if (!db.Open(path))
    return 1;
  CppSQLite3Query query;
  try {
    query = db.execQuery(kCountSql);
  } catch (const CppSQLite3Exception& e) {
    core::LogDbException(e);
    return IsConstraint(e) ? 0 : 2;
  }
  try {
    count = query.getIntField(0);
  } catch (const CppSQLite3Exception& e) {
    core::LogDbException(e);
    count = 0;
    return 3;
  }
  return 0;
}

int DeleteRstReasonByPatient(const std::string& path, std::u16string_view patJumin) {
  CDurDb db;
  if (!db.Open(path))
    return 1;
  try {
    const auto jumin = ScrambledForLookup(patJumin);
    db.execDML(kDeleteByPatientSql, {jumin.value_or(plat::Utf16ToUtf8(patJumin))});
  } catch (const CppSQLite3Exception& e) {
    core::LogDbException(e);
    return IsConstraint(e) ? 0 : 2;
  }
  return 0;
}

int DeleteOldestRstReason(const std::string& path, int n) {
  CDurDb db;
  if (!db.Open(path))
    return 1;
  if (n <= 0)
    return 0;  // a negative LIMIT would mean "every row"
  try {
    db.execDML(kDeleteOldestSql, {plat::FormatC("%d", n)});
  } catch (const CppSQLite3Exception& e) {
    core::LogDbException(e);
    return IsConstraint(e) ? 0 : 2;
  }
  return 0;
}

}  // namespace core
