/*
 * Builds the columns, key, read-back order and conditions of the four tables, and makes three of
 * them into constants at program load. Each Init function resets its definition through Fill
 * first, so a used definition comes out the same as a fresh one. The index lists that follow use
 * the enumerations of DurTables.h, so the column order handed to Fill must match those
 * enumerations exactly.
 */
#include "core/records/DurTables.h"

#include <initializer_list>
#include <utility>

namespace core {

namespace {

using Columns = std::initializer_list<std::pair<const char*, const char*>>;

// Resets every member first, so keys, orders or addInsertTime left from an earlier fill never
// survive; columns are appended in the order given, which is the order the enumerations index.
void Fill(CDurTableDef& def, const char* name, Columns columns) {
  def = CDurTableDef{};
  def.name = name;
  for (const auto& [column, type] : columns)
    def.columns.emplace_back(column, type);
}

// Half-open range: Range(2, 5) gives {2, 3, 4}, and from >= to gives an empty list.
std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i < to; ++i)
    out.push_back(i);
  return out;
}

// Lets a const global be initialised from an Init function that fills its definition by reference.
CDurTableDef Made(void (*init)(CDurTableDef&)) {
  CDurTableDef def;
  init(def);
  return def;
}

}  // namespace

void InitPrscTableDef(CDurTableDef& def) {
  Fill(def, "DUR_PRSC",
       {{"PRSC_KEY", "VARCHAR2(6) NOT NULL"},
        {"PRSC_CPMD_CL_TP_CD", "VARCHAR2(1) NOT NULL"},
        {"PAT_JUMIN_NO", "VARCHAR2(13) NOT NULL"},
        {"PAT_NM", "VARCHAR2(20)"},
        {"PAT_TELNO", "VARCHAR2(20)"},
        {"PAT_INSUP_TP_CD", "VARCHAR2(2)"},
        {"PAT_PW_YN", "VARCHAR2(1)"},
        {"PAT_SERIAL", "VARCHAR2(3)"},
        {"PRSC_DD", "VARCHAR2(8)"},
        {"PRSC_HMS", "VARCHAR2(6)"},
        {"PRSC_ADM_SYM", "VARCHAR2(8) NOT NULL"},
        {"PRSC_GRANT_NO", "VARCHAR2(13) NOT NULL"},
        {"PRSC_ADM_NM", "VARCHAR2(50)"},
        {"PRSC_ADM_TELNO", "VARCHAR2(20)"},
        {"PRSC_ADM_FAX_NO", "VARCHAR2(20)"},
        {"PRSC_LCS_CL_TP_CD", "VARCHAR2(2)"},
        {"PRSC_DR_LCS_NO", "VARCHAR2(6)"},
        {"PRSC_MEDP_NM", "VARCHAR2(20)"},
        {"PRSC_SPC_SYM", "VARCHAR2(4)"},
        {"PRSC_DGSBJT_CD", "VARCHAR2(2)"},
        {"PRSC_MSICK_CD", "VARCHAR2(6)"},
        {"PRSC_CPMD_CL_CD", "VARCHAR2(2)"},
        {"PRSC_CPMD_REF_ITM", "VARCHAR2(200)"},
        {"PRSC_IJCTM_PRSC_DESC", "VARCHAR2(200)"},
        {"PRSC_USE_DDCNT", "VARCHAR2(2)"},
        {"PRSC_USG", "VARCHAR2(40)"},
        {"PRSC_MDS_CNT", "VARCHAR2(2)"},
        {"CPMD_DD", "VARCHAR2(8)"},
        {"CPMD_HMS", "VARCHAR2(6)"},
        {"CPMD_ADM_SYM", "VARCHAR2(8)"},
        {"CPMD_ADM_NM", "VARCHAR2(50)"},
        {"CPMD_ADM_TELNO", "VARCHAR2(20)"},
        {"CPMD_PHMC_LCS_NO", "VARCHAR2(6)"},
        {"CPMD_PHMC_NM", "VARCHAR2(20)"},
        {"CPMD_ETC_TXT", "VARCHAR2(40)"},
        {"CPMD_MDS_CNT", "VARCHAR2(2)"},
        {"COMPO_MOD_VER", "VARCHAR2(10)"},
        {"STD_DB_VER", "VARCHAR2(10)"},
        {"DMD_SW_ENTP_CD", "VARCHAR2(38)"},
        {"SND_MEU_TP_CD", "VARCHAR2(1)"},
        {"RE_SND_IN_EXM_CD", "VARCHAR2(1)"},
        {"REQ_EXM_STEP_TP_CD", "VARCHAR2(1)"},
        {"REQ_EXM_TP_CD", "VARCHAR2(1)"}});
  // Patient number, grant number and serial together identify a stored header, and the same three
  // columns are the conditions of select and delete.
  def.keyColumns = {prsc::PAT_JUMIN_NO, prsc::PRSC_GRANT_NO, prsc::PAT_SERIAL};
  // Every column is read back: Range(0, 43) covers indexes 0 to 42, from PRSC_KEY to
  // REQ_EXM_TP_CD.
  def.selectColumns = Range(0, prsc::kColumnCount);
  def.whereColumns = {prsc::PAT_JUMIN_NO, prsc::PRSC_GRANT_NO, prsc::PAT_SERIAL};
  // Rows come back in insert-time order, ascending since orderDescending stays false; the named
  // column is the one addInsertTime adds after the 43 listed columns, so it has no enumeration
  // value.
  def.orderColumns = {CDurTableDef::kInsertTimeColumn};
  def.addInsertTime = true;
}

void InitMediTableDef(CDurTableDef& def) {
  Fill(def, "DUR_MEDI",
       {{"PRSC_KEY", "VARCHAR(6) NOT NULL"},
        {"MDS_TP_SNO", "VARCHAR(3) NOT NULL"},
        {"INSU_DMD_CD", "VARCHAR2(1)"},
        {"DIV_TY_CD", "VARCHAR2(2)"},
        {"MDS_CD", "VARCHAR2(9)"},
        {"MDS_NM", "VARCHAR2(400)"},
        {"CMPT_CD", "VARCHAR2(9)"},
        {"CMPT_NM", "VARCHAR2(200)"},
        {"FQ1_MDQTY", "VARCHAR2(8)"},
        {"DD1_MDC_FQ", "VARCHAR2(8)"},
        {"TOT_MDC_DD", "VARCHAR2(6)"},
        {"IHSP_OHSP_CD", "VARCHAR2(1)"},
        {"PRSC_USG", "VARCHAR2(200)"}});
  // A medicine is keyed by its header's PRSC_KEY plus MDS_TP_SNO.
  def.keyColumns = {medi::PRSC_KEY, medi::MDS_TP_SNO};
  // Selection starts at MDS_TP_SNO (index 1) and runs to index 12, so PRSC_KEY, the only
  // condition, is not read back.
  def.selectColumns = Range(medi::MDS_TP_SNO, medi::kColumnCount);
  def.whereColumns = {medi::PRSC_KEY};
}

void InitResultTableDef(CDurTableDef& def) {
  Fill(def, "DUR_RESULT",
       {{"PRSC_KEY", "VARCHAR2(6) NOT NULL"},
        {"RESULT_NO", "VARCHAR2(3) NOT NULL"},
        {"MDS_SNO_TP", "VARCHAR2(3) NOT NULL"},
        {"MDS_CD", "VARCHAR2(9)"},
        {"MDS_NM", "VARCHAR2(400)"},
        {"CMPT_CD", "VARCHAR2(9)"},
        {"CMPT_NM", "VARCHAR2(200)"},
        {"FQ1_MDQTY", "VARCHAR2(8)"},
        {"DD1_MDC_FQ", "VARCHAR2(8)"},
        {"TOT_MDC_DD", "VARCHAR2(6)"},
        {"EXM_KND_CD", "VARCHAR2(2)"},
        {"EXM_TY", "VARCHAR2(1)"},
        {"EXM_RST_GRD", "VARCHAR2(1)"},
        {"EXM_RST_TXT", "VARCHAR2(200)"},
        {"SEFT_INFM", "VARCHAR2(2000)"},
        {"RS_CD", "VARCHAR2(1)"},
        {"RS_TXT", "VARCHAR2(200)"},
        {"DP_PCPMD_TP_CD", "VARCHAR2(1)"},
        {"DP_PRSC_DD", "VARCHAR2(8)"},
        {"DP_PRSC_HMS", "VARCHAR2(6)"},
        {"DP_PRSC_ADM_SYM", "VARCHAR2(8)"},
        {"DP_PRSC_GRANT_NO", "VARCHAR2(13)"},
        {"DP_PRSC_ADM_NM", "VARCHAR2(50)"},
        {"DP_PRSC_ADM_TELNO", "VARCHAR2(20)"},
        {"DP_PRSC_ADM_FAX_NO", "VARCHAR2(20)"},
        {"DP_PRSC_DR_NM", "VARCHAR2(20)"},
        {"DP_PRSC_LCS_NO", "VARCHAR2(6)"},
        {"DP_CPMD_DD", "VARCHAR2(8)"},
        {"DP_CPMD_HMS", "VARCHAR2(6)"},
        {"DP_CPMD_ADM_SYM", "VARCHAR2(8)"},
        {"DP_CPMD_ADM_NM", "VARCHAR2(50)"},
        {"DP_CPMD_ADM_TELNO", "VARCHAR2(20)"},
        {"DP_CPMD_PHMC_NM", "VARCHAR2(20)"},
        {"DP_CPMD_PHMC_LCS_NO", "VARCHAR2(6)"},
        {"PRSC_MGMT_NO", "VARCHAR2(8)"},
        {"DP_MDS_SNO_TP_CD", "VARCHAR2(3)"},
        {"DP_MDS_CD", "VARCHAR2(9)"},
        {"DP_MDS_NM", "VARCHAR2(400)"},
        {"DP_CMPT_CD", "VARCHAR2(9)"},
        {"DP_CMPT_NM", "VARCHAR2(200)"},
        {"DP_FQ1_MDQTY", "VARCHAR2(8)"},
        {"DP_DD1_MDC_FQ", "VARCHAR2(8)"},
        {"DP_TOT_MDC_DD", "VARCHAR2(6)"}});
  // A result is keyed by PRSC_KEY plus RESULT_NO.
  def.keyColumns = {result::PRSC_KEY, result::RESULT_NO};
  // Selection starts at MDS_SNO_TP (index 2) and runs to index 42, 41 columns, so neither key
  // column is read back.
  def.selectColumns = Range(result::MDS_SNO_TP, result::kColumnCount);
  def.whereColumns = {result::PRSC_KEY};
}

void InitExpMdsTableDef(CDurTableDef& def) {
  // No insert-time column here; CRE_DD is stored, but only MDS_CD is the key, the read-back column
  // and the condition.
  Fill(def, "DUR_EXP_MDS", {{"MDS_CD", "VARCHAR2(9) NOT NULL"}, {"CRE_DD", "VARCHAR2(8)"}});
  def.keyColumns = {expmds::MDS_CD};
  def.selectColumns = {expmds::MDS_CD};
  def.whereColumns = {expmds::MDS_CD};
}

// Made runs each Init on a fresh definition during static initialisation; afterwards the three
// stay unchanged.
const CDurTableDef g_tblDurPrsc = Made(InitPrscTableDef);
const CDurTableDef g_tblDurMedi = Made(InitMediTableDef);
const CDurTableDef g_tblDurResult = Made(InitResultTableDef);

}  // namespace core
