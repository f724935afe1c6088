#pragma once
// One finding of a check (C점검결과): what the check server answers, what the local checks make and
// what the unsent store keeps. It travels as a row of 41 wire fields, is stored as a DUR_RESULT row,
// and is converted to and from the finding the claim software reads through the result set (CVioInfo).
// Every text is narrow wire text (CP949 bytes).
#include <cstdint>
#include <string>

#include "check/records/Reason.h"
#include "core/records/DataMsg.h"
#include "core/records/DurTableDef.h"
#include "core/records/FindingRecords.h"
#include "core/records/MedicineRecords.h"
#include "core/records/VioInfo.h"
#include "core/store/CppSQLite3.h"

namespace check {

class C점검결과 {
 public:
  static constexpr int kWireFieldCount = 41;

  // MDS_SNO_TP "0", every other text empty, the working numbers 0.
  C점검결과();
  // A finding about the request's medicine with this serial number (how the local checks make them).
  explicit C점검결과(std::string medicineSerial);
  // A result window's copy: every field of `other` but the result number, which stays empty, and the
  // R-code flag, which is 0.
  C점검결과(const C점검결과& other);
  // Copies every field of `other` except two: the destination keeps its own result number, and its
  // R-code flag becomes 0.
  C점검결과& operator=(const C점검결과& other);
  virtual ~C점검결과() = default;

  // Appends the 41 wire fields: MDS_SNO_TP, the medicine, the check part, the counterpart
  // prescription, DP_MDS_SNO_TP_CD, the counterpart medicine, PRSC_MGMT_NO. A reason text without a
  // code goes out (and stays) with the code "T".
  void ToRow(core::CStringArrayA& row);
  // Reads the 41 fields from field 0 of a parsed row and returns 41; a shorter row raises
  // std::invalid_argument (parsed items always have full rows).
  int FromRow(const core::CStringArrayA& row);

  // To and from a DUR_RESULT row. Loading leaves RESULT_NO as it is.
  void StoreToTable(core::CDurRow& row) const;
  void LoadFromTable(const core::CDurRow& row);

  // The finding as the claim software reads it. A reason code or text becomes a new reason at the head
  // of `reasons`, which the finding then refers to.
  void ToVioInfo(core::CVioInfo& vio, C사유목록& reasons) const;
  // The reverse, for the reason report: numbers in the wire's text forms, grade 'D' sent as "A", the
  // finding's reason (looked up in `reasons`) as RS_CD and RS_TXT. Keeps MDS_SNO_TP, PRSC_KEY,
  // RESULT_NO and the working fields; DP_MDS_SNO_TP_CD becomes "0".
  void FromVioInfo(const core::CVioInfo& vio, const C사유목록& reasons);

  std::string PRSC_KEY;             // store key of the request (not sent)
  std::string MDS_SNO_TP;           // serial of the request's medicine the finding is about
  std::string RESULT_NO;            // number of the finding within the stored request (not sent)
  core::MediDosage dosage;          // the medicine (wire fields 2-8)
  core::C점검정보 check;            // exam kind, type, grade, message, notice, reason (9-15)
  core::C상대처방정보 counterpart;  // the other prescription involved (16-32)
  std::string DP_MDS_SNO_TP_CD;     // serial of the counterpart medicine (33)
  core::MediDosage dpDosage;        // the counterpart medicine (34-40)
  std::string PRSC_MGMT_NO;         // management number (41)

  // Working fields of the local checks, neither sent nor stored. m_strLocalInfo3 is also the
  // exclusion marker: "I" or "J" when the finding's drug may be excluded for today, "K" for a recalled
  // drug.
  std::string m_strLocalInfo1;
  std::string m_strLocalInfo2;
  std::string m_strLocalInfo3;
  int32_t m_nLocalInfo1 = 0;
  int32_t m_nLocalInfo2 = 0;
  int32_t m_nLocalInfo3 = 0;
  std::string m_strLocalInfo4;

  // 1 while a result window applies the inpatient reason code R to the finding, else 0.
  int32_t m_nReasonCodeR = 0;
};

// Reads the current row of a DUR_RESULT cursor (selected over the table's select columns) into
// `result` and steps the cursor on; false when no row is left.
bool ReadDurResultRow(C점검결과& result, core::CppSQLite3Query& query);

}  // namespace check
