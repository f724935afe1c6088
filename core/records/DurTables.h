#pragma once
// The four tables of the generic table layer: DUR_PRSC (stored check headers), DUR_MEDI (their
// medicines), DUR_RESULT (their results) and DUR_EXP_MDS (medicines whose notices are silenced for a
// day). The column enumerations index CDurRow values: row[prsc::PAT_JUMIN_NO].
#include "core/records/DurTableDef.h"

namespace core {

namespace prsc {
enum Column : int {
  PRSC_KEY,
  PRSC_CPMD_CL_TP_CD,
  PAT_JUMIN_NO,
  PAT_NM,
  PAT_TELNO,
  PAT_INSUP_TP_CD,
  PAT_PW_YN,
  PAT_SERIAL,
  PRSC_DD,
  PRSC_HMS,
  PRSC_ADM_SYM,
  PRSC_GRANT_NO,
  PRSC_ADM_NM,
  PRSC_ADM_TELNO,
  PRSC_ADM_FAX_NO,
  PRSC_LCS_CL_TP_CD,
  PRSC_DR_LCS_NO,
  PRSC_MEDP_NM,
  PRSC_SPC_SYM,
  PRSC_DGSBJT_CD,
  PRSC_MSICK_CD,
  PRSC_CPMD_CL_CD,
  PRSC_CPMD_REF_ITM,
  PRSC_IJCTM_PRSC_DESC,
  PRSC_USE_DDCNT,
  PRSC_USG,
  PRSC_MDS_CNT,
  CPMD_DD,
  CPMD_HMS,
  CPMD_ADM_SYM,
  CPMD_ADM_NM,
  CPMD_ADM_TELNO,
  CPMD_PHMC_LCS_NO,
  CPMD_PHMC_NM,
  CPMD_ETC_TXT,
  CPMD_MDS_CNT,
  COMPO_MOD_VER,
  STD_DB_VER,
  DMD_SW_ENTP_CD,
  SND_MEU_TP_CD,
  RE_SND_IN_EXM_CD,
  REQ_EXM_STEP_TP_CD,
  REQ_EXM_TP_CD,
  kColumnCount
};
}  // namespace prsc

namespace medi {
enum Column : int {
  PRSC_KEY,
  MDS_TP_SNO,
  INSU_DMD_CD,
  DIV_TY_CD,
  MDS_CD,
  MDS_NM,
  CMPT_CD,
  CMPT_NM,
  FQ1_MDQTY,
  DD1_MDC_FQ,
  TOT_MDC_DD,
  IHSP_OHSP_CD,
  PRSC_USG,
  kColumnCount
};
}  // namespace medi

namespace result {
enum Column : int {
  PRSC_KEY,
  RESULT_NO,
  MDS_SNO_TP,
  MDS_CD,
  MDS_NM,
  CMPT_CD,
  CMPT_NM,
  FQ1_MDQTY,
  DD1_MDC_FQ,
  TOT_MDC_DD,
  EXM_KND_CD,
  EXM_TY,
  EXM_RST_GRD,
  EXM_RST_TXT,
  SEFT_INFM,
  RS_CD,
  RS_TXT,
  DP_PCPMD_TP_CD,
  DP_PRSC_DD,
  DP_PRSC_HMS,
  DP_PRSC_ADM_SYM,
  DP_PRSC_GRANT_NO,
  DP_PRSC_ADM_NM,
  DP_PRSC_ADM_TELNO,
  DP_PRSC_ADM_FAX_NO,
  DP_PRSC_DR_NM,
  DP_PRSC_LCS_NO,
  DP_CPMD_DD,
  DP_CPMD_HMS,
  DP_CPMD_ADM_SYM,
  DP_CPMD_ADM_NM,
  DP_CPMD_ADM_TELNO,
  DP_CPMD_PHMC_NM,
  DP_CPMD_PHMC_LCS_NO,
  PRSC_MGMT_NO,
  DP_MDS_SNO_TP_CD,
  DP_MDS_CD,
  DP_MDS_NM,
  DP_CMPT_CD,
  DP_CMPT_NM,
  DP_FQ1_MDQTY,
  DP_DD1_MDC_FQ,
  DP_TOT_MDC_DD,
  kColumnCount
};
}  // namespace result

namespace expmds {
enum Column : int {
  MDS_CD,
  CRE_DD,
  kColumnCount
};
}  // namespace expmds

void InitPrscTableDef(CDurTableDef& def);
void InitMediTableDef(CDurTableDef& def);
void InitResultTableDef(CDurTableDef& def);
void InitExpMdsTableDef(CDurTableDef& def);

// Filled once at program load and never changed, so any thread may read them.
extern const CDurTableDef g_tblDurPrsc;
extern const CDurTableDef g_tblDurMedi;
extern const CDurTableDef g_tblDurResult;

}  // namespace core
