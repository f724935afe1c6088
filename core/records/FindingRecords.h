#pragma once
// The check part (C점검정보, 7 wire fields) and the counterpart prescription (C상대처방정보, 17 wire
// fields) of a finding. Narrow wire text (CP949 bytes), mapped on the DUR_RESULT columns of the same
// names.
#include <string>

#include "core/records/CheckRequestHeader.h"
#include "core/records/DataMsg.h"
#include "core/records/DurTableDef.h"

namespace core {

class C점검정보 {
 public:
  virtual ~C점검정보() = default;

  // A reason typed without a code goes out with the code "T"; the record keeps the "T", so a later
  // store keeps it as well. Then appends the seven texts.
  void ToRow(CStringArrayA& row);
  // Reads seven fields from index (missing fields read as empty); a "T" code reads back as no code.
  // Returns index + 7.
  int FromRow(const CStringArrayA& row, int index);
  // To and from the DUR_RESULT columns EXM_KND_CD ... RS_TXT, as they are (a stored "T" stays "T").
  void StoreToTable(CDurRow& row) const;
  void LoadFromTable(const CDurRow& row);

  std::string EXM_KND_CD;   // kind of check, two digits
  std::string EXM_TY;       // check type
  std::string EXM_RST_GRD;  // "A" information, "B" warning, "C" forbidden, "D" select
  std::string EXM_RST_TXT;
  std::string SEFT_INFM;
  std::string RS_CD;   // reason code chosen by the user
  std::string RS_TXT;  // reason text entered by the user
};

class C상대처방정보 {
 public:
  virtual ~C상대처방정보() = default;

  void ToRow(CStringArrayA& row) const;
  // Reads 17 fields from index (missing fields read as empty); a counterpart kind "C" is kept as "P".
  // Returns index + 17.
  int FromRow(const CStringArrayA& row, int index);
  // Makes the request's own prescription the counterpart (findings of the local checks); the
  // dispensing texts only for a dispensing request ("P"), empty otherwise.
  void FromRequest(const C점검일반& header);
  // To and from the 17 DUR_RESULT columns of the same names.
  void StoreToTable(CDurRow& row) const;
  void LoadFromTable(const CDurRow& row);

  std::string DP_PCPMD_TP_CD;  // counterpart's kind, "M" or "P"
  std::string DP_PRSC_DD;
  std::string DP_PRSC_HMS;
  std::string DP_PRSC_ADM_SYM;
  std::string DP_PRSC_GRANT_NO;
  std::string DP_PRSC_ADM_NM;
  std::string DP_PRSC_ADM_TELNO;
  std::string DP_PRSC_ADM_FAX_NO;
  std::string DP_PRSC_DR_NM;
  std::string DP_PRSC_LCS_NO;
  std::string DP_CPMD_DD;
  std::string DP_CPMD_HMS;
  std::string DP_CPMD_ADM_SYM;
  std::string DP_CPMD_ADM_NM;
  std::string DP_CPMD_ADM_TELNO;
  std::string DP_CPMD_PHMC_NM;
  std::string DP_CPMD_PHMC_LCS_NO;
};

}  // namespace core
