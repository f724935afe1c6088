#pragma once
// The header of a check request as it travels: the request kind, the store key and the four parts
// (patient, prescription, dispensing, management). Every member is narrow wire text (CP949 bytes); each
// part maps its members one to one on columns of the unsent-store table DUR_PRSC. The wire row of the
// header is the DUR_PRSC column order without PRSC_KEY, PAT_SERIAL and the creation time (41 fields).
#include <string>

#include "core/records/DataMsg.h"
#include "core/records/DurTableDef.h"
#include "core/records/PrescriptionSource.h"

namespace core {

class C환자정보 {
 public:
  virtual ~C환자정보() = default;

  // Appends the five sent fields (PAT_SERIAL is stored only).
  void ToRow(CStringArrayA& row) const;
  // Copies the six members into a DUR_PRSC row, the resident number in its scrambled stored form.
  // False when the number cannot be scrambled (the row's PAT_JUMIN_NO is then left empty).
  bool StoreToTable(CDurRow& row) const;
  // Copies the six DUR_PRSC values into the members, the resident number back in clear. False when
  // the stored number cannot be unscrambled (PAT_JUMIN_NO is then left empty).
  bool LoadFromTable(const CDurRow& row);

  std::string PAT_JUMIN_NO;
  std::string PAT_NM;
  std::string PAT_TELNO;  // carries the "Y"/"N" result-window choice, not a telephone number
  std::string PAT_INSUP_TP_CD;
  std::string PAT_PW_YN;
  std::string PAT_SERIAL;
};

class C처방전정보 {
 public:
  virtual ~C처방전정보() = default;

  // Appends the 19 fields; the grant number travels fourth, right after PRSC_ADM_SYM.
  void ToRow(CStringArrayA& row) const;
  // To and from the DUR_PRSC columns of the same names (all 19).
  void StoreToTable(CDurRow& row) const;
  void LoadFromTable(const CDurRow& row);

  std::string PRSC_DD;
  std::string PRSC_HMS;
  std::string PRSC_ADM_SYM;
  std::string PRSC_ADM_NM;
  std::string PRSC_ADM_TELNO;
  std::string PRSC_ADM_FAX_NO;
  std::string PRSC_LCS_CL_TP_CD;
  std::string PRSC_DR_LCS_NO;
  std::string PRSC_MEDP_NM;
  std::string PRSC_GRANT_NO;
  std::string PRSC_SPC_SYM;
  std::string PRSC_DGSBJT_CD;
  std::string PRSC_MSICK_CD;
  std::string PRSC_CPMD_CL_CD;
  std::string PRSC_CPMD_REF_ITM;
  std::string PRSC_IJCTM_PRSC_DESC;
  std::string PRSC_USE_DDCNT;
  std::string PRSC_USG;
  std::string PRSC_MDS_CNT;
};

class C조제전정보 {
 public:
  virtual ~C조제전정보() = default;

  void ToRow(CStringArrayA& row) const;
  // To and from the DUR_PRSC columns of the same names (all 9).
  void StoreToTable(CDurRow& row) const;
  void LoadFromTable(const CDurRow& row);

  std::string CPMD_DD;
  std::string CPMD_HMS;
  std::string CPMD_ADM_SYM;
  std::string CPMD_ADM_NM;
  std::string CPMD_ADM_TELNO;
  std::string CPMD_PHMC_LCS_NO;
  std::string CPMD_PHMC_NM;
  std::string CPMD_ETC_TXT;
  std::string CPMD_MDS_CNT;
};

class C관리정보 {
 public:
  virtual ~C관리정보() = default;

  // Appends the seven column members; the two local marks stay in the process.
  void ToRow(CStringArrayA& row) const;
  // To and from the DUR_PRSC columns of the same names (the seven column members).
  void StoreToTable(CDurRow& row) const;
  void LoadFromTable(const CDurRow& row);

  std::string COMPO_MOD_VER;
  std::string STD_DB_VER;
  std::string DMD_SW_ENTP_CD;
  std::string SND_MEU_TP_CD;
  std::string RE_SND_IN_EXM_CD;
  std::string REQ_EXM_STEP_TP_CD;
  std::string REQ_EXM_TP_CD;
  std::string LocalMark1;  // working marks of the check path: neither sent nor stored
  std::string LocalMark2;
};

class C점검일반 {
 public:
  virtual ~C점검일반() = default;

  // Fills kind, patient, prescription, dispensing and management from the prescription and the
  // settings. PAT_SERIAL, the store key and both medicine counts are left as they are. Returns 0.
  int FromPrescription(const PrescriptionSource& prescription);

  // The two medicine counts of the wire header: PRSC_MDS_CNT is the number of medicines, and so is
  // CPMD_MDS_CNT unless the request kind is exactly "M" (then "0").
  void SetMedicineCounts(int count);

  // Appends the 41 header fields: the kind, then the four parts.
  void ToRow(CStringArrayA& row) const;

  // Kind, store key and the four parts to and from a DUR_PRSC row (the resident number stored
  // scrambled). False when the resident number cannot be scrambled or unscrambled.
  bool StoreToTable(CDurRow& row) const;
  bool LoadFromTable(const CDurRow& row);

  std::string PRSC_CPMD_CL_TP_CD;  // request kind: "M" prescribing, "P" dispensing
  std::string PRSC_KEY;            // given by the unsent store only
  C환자정보 patient;
  C처방전정보 prescription;
  C조제전정보 dispensing;
  C관리정보 management;
};

}  // namespace core
