#pragma once
// Result records handed to the people and programs that look at a check's outcome:
//  - CVioInfo: one finding as the claim software reads it through the result-set object;
//  - CInjectInfo: one medicine of a personal medication history;
//  - CAllergySeftInfo: one allergy / side-effect entry, or one herbal-medicine entry.
// They carry wide text and numbers. The few narrow members of CVioInfo keep the wire bytes (CP949) as the
// finding delivered them and are converted to wide text only when read.
#include <array>
#include <cstdint>
#include <string>

#include "core/records/DurPtrList.h"

namespace core {

// Identifies the reason a finding is attached to. Ids are issued by the result set's reason list and never
// reused, so a finding whose reason was removed simply finds nothing instead of pointing at a stale entry.
using ReasonHandle = std::uint64_t;
inline constexpr ReasonHandle kNoReason = 0;

class CVioInfo {
 public:
  // The 17 counterpart-prescription texts, in the order of the counterpart record.
  enum Counterpart : int {
    kDpPrscMake = 0,
    kDpPrscYYMMDD,
    kDpPrscHMMSS,
    kDpPrscAdminCode,
    kDpPrscGrantNo,
    kDpPrscAdminName,
    kDpPrscTel,
    kDpPrscFax,
    kDpPrscName,
    kDpPrscLic,
    kDpMakeYYMMDD,
    kDpMakeHMMSS,
    kDpMakeAdminCode,
    kDpMakeAdminName,
    kDpMakeTel,
    kDpMakeName,
    kDpMakeLic,
    kCounterpartCount
  };

  CVioInfo() = default;
  virtual ~CVioInfo() = default;

  bool HasReason() const { return m_reason != kNoReason; }
  // MedicineSerialNo as a number: the leading digits of the serial (atoi semantics, 0 when none).
  int MedicineSerialNo() const;
  // Dose per administration of B times administrations per day, in single precision.
  float DDTotalMqtyB() const { return m_fDDMqtyFreqB * m_fDDExecFreqB; }
  std::u16string PregnantContradGradeW() const;
  std::u16string CounterpartW(Counterpart which) const;

  ReasonHandle m_reason = kNoReason;  // attached reason
  int m_nIndex = 0;                   // number of the finding in its result set, from 1
  std::string m_strMdsSnoTp;          // medicine serial (narrow, wire bytes)
  int m_nType = 0;                    // kind of check as a number ("01" is 1)
  int m_nLevel = 0;                   // character code of the grade letter, 0 when none
  double m_dMaxDoseQuantity = 0.0;
  int m_nMaxDoseTerm = 0;
  std::u16string m_strHighQuantityMedcCD;
  int m_nUseTogether = 0;
  int m_nAgeLimitVal = 0;
  int m_nAgeLimitUnit = 0;
  int m_nPrscTypeA = 1;
  float m_fDDMqtyFreqA = 0.0f;
  float m_fDDExecFreqA = 0.0f;
  int m_nMdcnExecFreqA = 0;
  int m_nPrscTypeB = 1;
  float m_fDDMqtyFreqB = 0.0f;
  float m_fDDExecFreqB = 0.0f;
  int m_nMdcnExecFreqB = 0;
  bool m_bSelect = false;  // the finding is of grade 'D'
  std::u16string m_strPregnantExamType;
  std::u16string m_strMedcInfType;
  std::u16string m_strNotice;  // safety notice (SEFT_INFM)
  std::u16string m_strMedcNMB;
  std::u16string m_strMedcCDB;
  std::u16string m_strGnlNMB;
  std::u16string m_strGnlNMCDB;
  std::u16string m_strPrscEndMsg;
  std::u16string m_strRMK;
  std::string m_strPregnantContradGrade;  // narrow, wire bytes
  std::u16string m_strMedcNMA;
  std::u16string m_strMedcCDA;
  std::u16string m_strGnlNMA;
  std::u16string m_strGnlNMCDA;
  std::array<std::string, kCounterpartCount> m_counterpart;  // narrow, wire bytes
  std::u16string m_strMessage;                               // text of the finding (EXM_RST_TXT)
  std::u16string m_strAgeLimit;
  std::u16string m_strSafeType;
  std::u16string m_strExamTypeCD;  // check type code (EXM_TY)
  std::u16string m_strMrgNo;       // management number (PRSC_MGMT_NO)
};

// One medicine of a personal medication history ("N1400" reply, first table). Member 1 is never filled.
class CInjectInfo {
 public:
  CInjectInfo() = default;
  virtual ~CInjectInfo() = default;

  std::u16string m_str1;
  std::u16string m_strDispenseDate;  // reply field 0, "조제일자"
  std::u16string m_strMedcName;      // field 2, "약품명"
  std::u16string m_strMedcCode;      // field 1, "약품코드"
  std::u16string m_strGnlName;       // field 4, "성분명"
  std::u16string m_strGnlCode;       // field 3, "성분코드"
  std::u16string m_strStrength;      // field 5, "함량"
  std::u16string m_strDose;          // field 6, "투약량"
  std::u16string m_strTimesPerDay;   // field 7, "투여횟수"
  std::u16string m_strDays;          // field 8, "투여일수"
  std::u16string m_strExtra1;        // field 9, not shown
  std::u16string m_strExtra2;        // field 10, not shown
};

// One allergy / side-effect entry ("R0100" reply, or the second "N1400" table) or one herbal-medicine entry
// (third "N1400" table).
class CAllergySeftInfo {
 public:
  CAllergySeftInfo() = default;
  virtual ~CAllergySeftInfo() = default;

  std::u16string m_strContent;        // content of the entry
  std::u16string m_strRegDate;        // registration date, "등록일"
  std::u16string m_strRegistrant;     // "등록자"
  std::u16string m_strSno;            // serial number of the entry ("SNO")
  std::u16string m_strAuthYn = u"N";  // edit right ("AUTH_YN": "N" none, "I" newly registered)
  std::u16string m_strFromDate;       // first date of the intake period
  std::u16string m_strToDate;         // second date of the intake period
};

using CVioInfoList = CDurPtrList<CVioInfo>;
using CInjectInfoList = CDurPtrList<CInjectInfo>;
using CAllergySeftInfoList = CDurPtrList<CAllergySeftInfo>;

}  // namespace core
