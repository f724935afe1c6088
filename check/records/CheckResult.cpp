/*
 * Converts one finding among its forms: the 41-field wire row, the DUR_RESULT table row and the
 * result set's CVioInfo, whose texts are UTF-16 while the finding's are CP949. The member-pointer
 * table lets the 17 counterpart texts be copied in a loop either way. DosageFromNumbers turns the
 * numbers CVioInfo holds back into the wire's text forms. ReadDurResultRow passes a stored row
 * through LoadFromTable and steps the query.
 */
#include "check/records/CheckResult.h"

#include <stdexcept>

#include "core/records/Convert.h"
#include "core/records/DurTables.h"
#include "core/store/TableStatements.h"
#include "platform/text/Text.h"

namespace check {

namespace {

using core::CVioInfo;
using core::C상대처방정보;

// The counterpart prescription's members in the order of CVioInfo's counterpart texts.
constexpr std::string C상대처방정보::*kCounterpart[CVioInfo::kCounterpartCount] = {
    &C상대처방정보::DP_PCPMD_TP_CD,    &C상대처방정보::DP_PRSC_DD,         &C상대처방정보::DP_PRSC_HMS,
    &C상대처방정보::DP_PRSC_ADM_SYM,   &C상대처방정보::DP_PRSC_GRANT_NO,   &C상대처방정보::DP_PRSC_ADM_NM,
    &C상대처방정보::DP_PRSC_ADM_TELNO, &C상대처방정보::DP_PRSC_ADM_FAX_NO, &C상대처방정보::DP_PRSC_DR_NM,
    &C상대처방정보::DP_PRSC_LCS_NO,    &C상대처방정보::DP_CPMD_DD,         &C상대처방정보::DP_CPMD_HMS,
    &C상대처방정보::DP_CPMD_ADM_SYM,   &C상대처방정보::DP_CPMD_ADM_NM,     &C상대처방정보::DP_CPMD_ADM_TELNO,
    &C상대처방정보::DP_CPMD_PHMC_NM,   &C상대처방정보::DP_CPMD_PHMC_LCS_NO};

// The wire's number forms: dose "%.4f", administrations "%.3f", days "%ld".
void DosageFromNumbers(core::MediDosage& dosage, float dose, float perDay, int32_t days) {
  // The fixed precisions turn a dose of 1.5 into "1.5000", 3 administrations a day into "3.000"
  // and 7 days into "7"; each float goes through double for the variadic format.
  dosage.FQ1_MDQTY = plat::FormatC("%.4f", static_cast<double>(dose));
  dosage.DD1_MDC_FQ = plat::FormatC("%.3f", static_cast<double>(perDay));
  dosage.TOT_MDC_DD = plat::FormatC("%ld", static_cast<long>(days));
}

}  // namespace

C점검결과::C점검결과() : MDS_SNO_TP("0") {}

C점검결과::C점검결과(std::string medicineSerial) : MDS_SNO_TP(std::move(medicineSerial)) {}

// MDS_SNO_TP starts empty and the assignment below fills every copied field, while RESULT_NO,
// which is not copied, keeps its default empty text.
C점검결과::C점검결과(const C점검결과& other) : MDS_SNO_TP() {
  *this = other;
}

C점검결과& C점검결과::operator=(const C점검결과& other) {
  // Self-assignment copies nothing but still clears the R-code flag, as every assignment does.
  if (this == &other) {
    m_nReasonCodeR = 0;
    return *this;
  }
  PRSC_KEY = other.PRSC_KEY;
  MDS_SNO_TP = other.MDS_SNO_TP;
  dosage = other.dosage;
  check = other.check;
  counterpart = other.counterpart;
  DP_MDS_SNO_TP_CD = other.DP_MDS_SNO_TP_CD;
  dpDosage = other.dpDosage;
  PRSC_MGMT_NO = other.PRSC_MGMT_NO;
  m_strLocalInfo1 = other.m_strLocalInfo1;
  m_strLocalInfo2 = other.m_strLocalInfo2;
  m_strLocalInfo3 = other.m_strLocalInfo3;
  m_nLocalInfo1 = other.m_nLocalInfo1;
  m_nLocalInfo2 = other.m_nLocalInfo2;
  m_nLocalInfo3 = other.m_nLocalInfo3;
  m_strLocalInfo4 = other.m_strLocalInfo4;
  // RESULT_NO is deliberately absent from the copy above, so a stored finding assigned from
  // another keeps its own number.
  m_nReasonCodeR = 0;
  return *this;
}

// The receiver reads fields by position, so this order must match FromRow's.
void C점검결과::ToRow(core::CStringArrayA& row) {
  row.Add(MDS_SNO_TP);
  dosage.ToRow(row);
  check.ToRow(row);
  counterpart.ToRow(row);
  row.Add(DP_MDS_SNO_TP_CD);
  dpDosage.ToRow(row);
  row.Add(PRSC_MGMT_NO);
}

int C점검결과::FromRow(const core::CStringArrayA& row) {
  if (row.GetSize() < kWireFieldCount)
    throw std::invalid_argument("a finding row needs 41 fields");
  int index = 0;
  MDS_SNO_TP = row.GetAt(index++);
  // Each part reads from `index` and returns the position after its own fields, so the parts chain
  // without knowing each other's widths.
  index = dosage.FromRow(row, index);
  index = check.FromRow(row, index);
  index = counterpart.FromRow(row, index);
  DP_MDS_SNO_TP_CD = row.GetAt(index++);
  index = dpDosage.FromRow(row, index);
  PRSC_MGMT_NO = row.GetAt(index++);
  return index;
}

void C점검결과::StoreToTable(core::CDurRow& row) const {
  namespace result = core::result;
  row[result::PRSC_KEY] = PRSC_KEY;
  // Empty for a finding not yet stored; SaveToPending copies the number the store gives back into
  // the finding afterwards.
  row[result::RESULT_NO] = RESULT_NO;
  row[result::MDS_SNO_TP] = MDS_SNO_TP;
  row[result::DP_MDS_SNO_TP_CD] = DP_MDS_SNO_TP_CD;
  row[result::PRSC_MGMT_NO] = PRSC_MGMT_NO;
  dosage.StoreToTable(row);
  dpDosage.StoreToTableDp(row);
  check.StoreToTable(row);
  counterpart.StoreToTable(row);
}

void C점검결과::LoadFromTable(const core::CDurRow& row) {
  namespace result = core::result;
  PRSC_KEY = row[result::PRSC_KEY];
  MDS_SNO_TP = row[result::MDS_SNO_TP];
  DP_MDS_SNO_TP_CD = row[result::DP_MDS_SNO_TP_CD];
  PRSC_MGMT_NO = row[result::PRSC_MGMT_NO];
  dosage.LoadFromTable(row);
  dpDosage.LoadFromTableDp(row);
  check.LoadFromTable(row);
  counterpart.LoadFromTable(row);
}

void C점검결과::ToVioInfo(CVioInfo& vio, C사유목록& reasons) const {
  vio.m_strMdsSnoTp = MDS_SNO_TP;
  vio.m_strMedcCDA = plat::Cp949ToUtf16(dosage.MDS_CD);
  vio.m_strMedcNMA = plat::Cp949ToUtf16(dosage.MDS_NM);
  vio.m_strGnlNMCDA = plat::Cp949ToUtf16(dosage.CMPT_CD);
  vio.m_strGnlNMA = plat::Cp949ToUtf16(dosage.CMPT_NM);
  vio.m_fDDMqtyFreqA = static_cast<float>(core::AtofC(dosage.FQ1_MDQTY));
  vio.m_fDDExecFreqA = static_cast<float>(core::AtofC(dosage.DD1_MDC_FQ));
  vio.m_nMdcnExecFreqA = core::AtolC(dosage.TOT_MDC_DD);
  vio.m_nType = core::AtolC(check.EXM_KND_CD);
  vio.m_strExamTypeCD = plat::Cp949ToUtf16(check.EXM_TY);
  // The first byte of the grade becomes the level, so "B" gives 66 ('B'). An empty grade gives 0,
  // which FromVioInfo turns back into an empty grade.
  vio.m_nLevel = check.EXM_RST_GRD.empty() ? 0 : static_cast<unsigned char>(check.EXM_RST_GRD[0]);
  vio.m_strMessage = plat::Cp949ToUtf16(check.EXM_RST_TXT);
  vio.m_strNotice = plat::Cp949ToUtf16(check.SEFT_INFM);
  // A reason is made only when the check carries a code or a text; otherwise vio.m_reason keeps
  // whatever it held.
  if (!check.RS_CD.empty() || !check.RS_TXT.empty())
    vio.m_reason = reasons.AddHeadReason(std::make_unique<C사유>(check.RS_CD, check.RS_TXT));
  for (int i = 0; i < CVioInfo::kCounterpartCount; ++i)
    vio.m_counterpart[i] = counterpart.*kCounterpart[i];
  vio.m_strMedcCDB = plat::Cp949ToUtf16(dpDosage.MDS_CD);
  vio.m_strMedcNMB = plat::Cp949ToUtf16(dpDosage.MDS_NM);
  vio.m_strGnlNMCDB = plat::Cp949ToUtf16(dpDosage.CMPT_CD);
  vio.m_strGnlNMB = plat::Cp949ToUtf16(dpDosage.CMPT_NM);
  vio.m_fDDMqtyFreqB = static_cast<float>(core::AtofC(dpDosage.FQ1_MDQTY));
  vio.m_fDDExecFreqB = static_cast<float>(core::AtofC(dpDosage.DD1_MDC_FQ));
  vio.m_nMdcnExecFreqB = core::AtolC(dpDosage.TOT_MDC_DD);
  vio.m_strMrgNo = plat::Cp949ToUtf16(PRSC_MGMT_NO);
}

void C점검결과::FromVioInfo(const CVioInfo& vio, const C사유목록& reasons) {
  dosage.MDS_CD = plat::Utf16ToCp949(vio.m_strMedcCDA);
  dosage.MDS_NM = plat::Utf16ToCp949(vio.m_strMedcNMA);
  dosage.CMPT_CD = plat::Utf16ToCp949(vio.m_strGnlNMCDA);
  dosage.CMPT_NM = plat::Utf16ToCp949(vio.m_strGnlNMA);
  DosageFromNumbers(dosage, vio.m_fDDMqtyFreqA, vio.m_fDDExecFreqA, vio.m_nMdcnExecFreqA);

  // Two digits with a leading zero, so type 5 goes out as "05".
  check.EXM_KND_CD = plat::FormatC("%02d", vio.m_nType);
  check.EXM_TY = plat::Utf16ToCp949(vio.m_strExamTypeCD);
  // A select finding goes back as information; no level gives no grade.
  if (vio.m_nLevel == 'D')
    check.EXM_RST_GRD = "A";
  else if (vio.m_nLevel == 0)
    check.EXM_RST_GRD.clear();
  else
    check.EXM_RST_GRD = std::string(1, static_cast<char>(vio.m_nLevel));
  check.EXM_RST_TXT = plat::Utf16ToCp949(vio.m_strMessage);
  check.SEFT_INFM = plat::Utf16ToCp949(vio.m_strNotice);
  // Cleared first, so a finding with no reason, or whose reason has left the list, goes back with
  // an empty RS_CD and RS_TXT.
  check.RS_CD.clear();
  check.RS_TXT.clear();
  if (const C사유* reason = reasons.FindReason(vio.m_reason)) {
    check.RS_CD = reason->m_strReasonCd;
    check.RS_TXT = reason->m_strReasonTxt;
  }

  for (int i = 0; i < CVioInfo::kCounterpartCount; ++i)
    counterpart.*kCounterpart[i] = vio.m_counterpart[i];
  // ToVioInfo hands this serial to no CVioInfo field, so it is reset to "0" here whatever it held.
  DP_MDS_SNO_TP_CD = "0";

  dpDosage.MDS_CD = plat::Utf16ToCp949(vio.m_strMedcCDB);
  dpDosage.MDS_NM = plat::Utf16ToCp949(vio.m_strMedcNMB);
  dpDosage.CMPT_CD = plat::Utf16ToCp949(vio.m_strGnlNMCDB);
  dpDosage.CMPT_NM = plat::Utf16ToCp949(vio.m_strGnlNMB);
  DosageFromNumbers(dpDosage, vio.m_fDDMqtyFreqB, vio.m_fDDExecFreqB, vio.m_nMdcnExecFreqB);

  PRSC_MGMT_NO = plat::Utf16ToCp949(vio.m_strMrgNo);
}

bool ReadDurResultRow(C점검결과& result, core::CppSQLite3Query& query) {
  // An exhausted cursor leaves `result` untouched.
  if (query.eof())
    return false;
  core::CDurRow row(core::g_tblDurResult);
  core::ReadSelectedRow(core::g_tblDurResult, query, row);
  result.LoadFromTable(row);
  // Stepping after loading lets repeated calls read consecutive rows, e.g. while
  // (ReadDurResultRow(r, q)) collects every selected row.
  query.nextRow();
  return true;
}

}  // namespace check
