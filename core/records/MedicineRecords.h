#pragma once
// The medicine line of a request (CMediUnit, 12 wire fields) with its dosage block (MediDosage, seven
// fields, also used twice by a finding), and the owning list of a request's medicine lines. All members
// are narrow wire text (CP949 bytes) mapped on the unsent-store columns of the same names.
#include <string>

#include "core/records/DataMsg.h"
#include "core/records/DurPtrList.h"
#include "core/records/DurTableDef.h"
#include "core/records/PrescribedMedicine.h"

namespace core {

// Dosage block: drug, ingredient, dose per administration, administrations per day, total days.
struct MediDosage {
  // Appends the seven texts in order.
  void ToRow(CStringArrayA& row) const;
  // Reads fields index .. index+6 (a field missing from a short row reads as empty); returns index + 7.
  int FromRow(const CStringArrayA& row, int index);
  // To and from the DUR_RESULT columns MDS_CD ... TOT_MDC_DD (the medicine of a finding).
  void StoreToTable(CDurRow& row) const;
  void LoadFromTable(const CDurRow& row);
  // To and from the DUR_RESULT columns DP_MDS_CD ... DP_TOT_MDC_DD (the counterpart medicine).
  void StoreToTableDp(CDurRow& row) const;
  void LoadFromTableDp(const CDurRow& row);

  std::string MDS_CD;
  std::string MDS_NM;
  std::string CMPT_CD;
  std::string CMPT_NM;
  std::string FQ1_MDQTY;
  std::string DD1_MDC_FQ;
  std::string TOT_MDC_DD;
};

class CMediUnit {
 public:
  virtual ~CMediUnit() = default;

  // Fills everything but PRSC_KEY and MDS_TP_SNO from a prescribed medicine. The drug, ingredient and
  // claim-type texts are trimmed in the medicine itself; the in/out-hospital code and the usage text
  // are taken as entered.
  void FromMedicine(C처방약품& medicine);

  // Appends the 12 wire fields: MDS_TP_SNO, INSU_DMD_CD, DIV_TY_CD, the seven dosage texts,
  // IHSP_OHSP_CD, PRSC_USG.
  void ToRow(CStringArrayA& row) const;
  // To and from the DUR_MEDI columns of the same names (all 13 members, PRSC_KEY included).
  void StoreToTable(CDurRow& row) const;
  void LoadFromTable(const CDurRow& row);

  std::string PRSC_KEY;    // store key, not sent
  std::string MDS_TP_SNO;  // serial of the medicine in its request ("1", "2", ...)
  std::string INSU_DMD_CD;
  std::string DIV_TY_CD;
  std::string IHSP_OHSP_CD;
  std::string PRSC_USG;
  MediDosage dosage;
};

// A request's medicine lines; owns them.
class C점검약품목록 : public CDurPtrList<CMediUnit> {};

}  // namespace core
