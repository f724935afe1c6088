#pragma once
// The prescription reason store: when a user gives a reason for keeping a prescription despite a
// finding, it is remembered per patient and drug pair in DUR_RSTREASON of the main database, so the
// same reason can be offered the next time the same finding comes up.
//
// Every operation opens the database at the given UTF-8 path, runs its statement with bound values,
// closes the database and returns a status: 0 done, 1 the database could not be opened, 2 the
// statement failed (or violated a constraint), 3 another failure. Database errors are logged, never
// raised. Texts are stored as UTF-8; resident numbers are stored scrambled with the installation's key.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/DurPtrList.h"
#include "platform/time/Clock.h"

namespace core {

// One reason; members 1-10 follow the parameter order of InsertRstReason.
class C사유정보 {
 public:
  C사유정보() = default;
  virtual ~C사유정보() = default;

  // 0 when the record can be stored; otherwise the first failing check: 13000 resident number,
  // 13003 licence number, 13008 drug code of A, 13010 ingredient code of A, -1 kind of check,
  // -2 reason text. The codes of medicine B, the reason code and INS_CD are not checked.
  int Validate() const;

  std::u16string m_strPatJumin;     // PAT_JUMIN_NO
  std::u16string m_strLicenseNo;    // PRSC_LCS_NO
  std::u16string m_strMedCdA;       // MDS_CD
  std::u16string m_strGnlCdA;       // CMPT_CD
  std::u16string m_strMedCdB;       // DP_MDS_CD
  std::u16string m_strGnlCdB;       // DP_CMPT_CD
  std::u16string m_strExmKnd;       // EXM_KND_CD
  std::u16string m_strRsCd;         // RS_CD
  std::u16string m_strRsTxt;        // RS_TXT
  std::u16string m_strInsCd;        // INS_CD
  std::u16string m_strFlag = u"N";  // entry flag; the check path stores only records not flagged "N"
};

using C사유정보목록 = CDurPtrList<C사유정보>;

// The CREATE statement of the table, exactly as every installation has it.
extern const char kCreateRstReasonSql[];

// Issues RS_NO values: the insert time as yyMMddhhmmss plus hundredths (14 digits), but always above
// the previous value issued and above the largest key already stored (`storedMax`, read inside the
// inserting transaction), so that reasons inserted within one hundredth of a second, by another
// process or before a restart all get keys of their own. When the clock has not moved past such a
// value, the value one hundredth after it is issued, carried like a clock (…5999 is followed by the
// next minute's …0000).
class CRsNoSequence {
 public:
  std::string Next(const plat::LocalTime& now, std::string_view storedMax = {});

 private:
  std::mutex m_mutex;
  std::string m_last;
};

// 0 inserted; 1 the database could not be opened or another connection held it past the wait; 2 a
// constraint was violated; 3 any other failure. The table is created first when it is missing; the
// table check, the key and the insert are one write transaction.
int InsertRstReason(std::u16string_view patJumin, std::u16string_view licenseNo, std::u16string_view medCdA,
                    std::u16string_view gnlCdA, std::u16string_view medCdB, std::u16string_view gnlCdB,
                    std::u16string_view exmKnd, std::u16string_view rsCd, std::u16string_view rsTxt,
                    std::u16string_view insCd, const std::string& path,
                    const plat::Clock& clock = plat::SystemClock());

// 0 created; 1; 2 the statement failed (for example the table exists).
int CreateRstReasonTable(const std::string& path);
// 0 when the table exists or was created; 1; 2 the statement failed.
int CreateRstReasonTableIfMissing(const std::string& path);

// Appends RS_TXT to `texts` and RS_CD to `codes` for every stored reason of the patient, drug pair and
// kind of check (and licence number when one is given), INS_CD descending, then oldest first.
// 0; 1; 2 the statement failed before its first row; 3 a later row or a field could not be read
// (rows read before stay in the lists).
int SelectRstReason(std::vector<std::u16string>& texts, std::u16string_view patJumin,
                    std::u16string_view medCdA, std::u16string_view gnlCdA, std::u16string_view medCdB,
                    std::u16string_view gnlCdB, std::u16string_view exmKnd, std::u16string_view licenseNo,
                    std::vector<std::u16string>& codes, const std::string& path);

// Number of stored reasons in `count` (0 whenever the status is not 0). 0; 1; 2 the statement
// failed; 3 the count could not be read.
int CountRstReason(const std::string& path, int& count);

// Deletes every stored reason of a patient. 0; 1; 2.
int DeleteRstReasonByPatient(const std::string& path, std::u16string_view patJumin);

// Deletes exactly the `n` oldest stored reasons (smallest RS_NO, any patient); nothing for n <= 0.
// 0; 1; 2.
int DeleteOldestRstReason(const std::string& path, int n);

}  // namespace core
