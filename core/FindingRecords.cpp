/*
 * Maps two record types to and from flat rows of wire fields through member-pointer tables, so
 * each table's order is the field order on the wire. ToRow appends every listed member in table
 * order; FromRow reads the same number of fields starting at index and returns the index after the
 * last, so several records can be read one after another from one row. C상대처방정보::FromRequest fills
 * the counterpart record from a request header, taking the dispensing fields only when the
 * header's type code is "P".
 */
#include "core/FindingRecords.h"

namespace core {

namespace {

constexpr std::string C점검정보::* kCheckWire[] = {
    &C점검정보::EXM_KND_CD, &C점검정보::EXM_TY, &C점검정보::EXM_RST_GRD, &C점검정보::EXM_RST_TXT,
    &C점검정보::SEFT_INFM,  &C점검정보::RS_CD,  &C점검정보::RS_TXT};

constexpr std::string C상대처방정보::* kCounterpartWire[] = {
    &C상대처방정보::DP_PCPMD_TP_CD,    &C상대처방정보::DP_PRSC_DD,         &C상대처방정보::DP_PRSC_HMS,
    &C상대처방정보::DP_PRSC_ADM_SYM,   &C상대처방정보::DP_PRSC_GRANT_NO,   &C상대처방정보::DP_PRSC_ADM_NM,
    &C상대처방정보::DP_PRSC_ADM_TELNO, &C상대처방정보::DP_PRSC_ADM_FAX_NO, &C상대처방정보::DP_PRSC_DR_NM,
    &C상대처방정보::DP_PRSC_LCS_NO,    &C상대처방정보::DP_CPMD_DD,         &C상대처방정보::DP_CPMD_HMS,
    &C상대처방정보::DP_CPMD_ADM_SYM,   &C상대처방정보::DP_CPMD_ADM_NM,     &C상대처방정보::DP_CPMD_ADM_TELNO,
    &C상대처방정보::DP_CPMD_PHMC_NM,   &C상대처방정보::DP_CPMD_PHMC_LCS_NO};

}  // namespace

void C점검정보::ToRow(CStringArrayA& row) {
  // A reason text without a code goes out with code "T", and FromRow turns a "T" back into an
  // empty code, so that code is not kept after reading.
  if (RS_CD.empty() && !RS_TXT.empty()) RS_CD = "T";
  for (auto member : kCheckWire) row.Add(this->*member);
}

int C점검정보::FromRow(const CStringArrayA& row, int index) {
  // GetAt returns an empty field past the row's end, so a short row leaves the remaining members
  // empty instead of failing.
  for (auto member : kCheckWire) this->*member = row.GetAt(index++);
  if (RS_CD == "T") RS_CD.clear();
  return index;
}

void C상대처방정보::ToRow(CStringArrayA& row) const {
  for (auto member : kCounterpartWire) row.Add(this->*member);
}

int C상대처방정보::FromRow(const CStringArrayA& row, int index) {
  for (auto member : kCounterpartWire) this->*member = row.GetAt(index++);
  if (DP_PCPMD_TP_CD == "C") DP_PCPMD_TP_CD = "P";
  return index;
}

void C상대처방정보::FromRequest(const C점검일반& header) {
  const auto& prsc = header.prescription;
  DP_PCPMD_TP_CD = header.PRSC_CPMD_CL_TP_CD;
  DP_PRSC_DD = prsc.PRSC_DD;
  DP_PRSC_HMS = prsc.PRSC_HMS;
  DP_PRSC_ADM_SYM = prsc.PRSC_ADM_SYM;
  DP_PRSC_GRANT_NO = prsc.PRSC_GRANT_NO;
  DP_PRSC_ADM_NM = prsc.PRSC_ADM_NM;
  DP_PRSC_ADM_TELNO = prsc.PRSC_ADM_TELNO;
  DP_PRSC_ADM_FAX_NO = prsc.PRSC_ADM_FAX_NO;
  DP_PRSC_DR_NM = prsc.PRSC_MEDP_NM;
  DP_PRSC_LCS_NO = prsc.PRSC_DR_LCS_NO;

  const bool dispensing_side = header.PRSC_CPMD_CL_TP_CD == "P";
  const auto& cpmd = header.dispensing;
  auto pick = [&](const std::string& value) { return dispensing_side ? value : std::string(); };
  DP_CPMD_DD = pick(cpmd.CPMD_DD);
  DP_CPMD_HMS = pick(cpmd.CPMD_HMS);
  DP_CPMD_ADM_SYM = pick(cpmd.CPMD_ADM_SYM);
  DP_CPMD_ADM_NM = pick(cpmd.CPMD_ADM_NM);
  DP_CPMD_ADM_TELNO = pick(cpmd.CPMD_ADM_TELNO);
  DP_CPMD_PHMC_NM = pick(cpmd.CPMD_PHMC_NM);
  DP_CPMD_PHMC_LCS_NO = pick(cpmd.CPMD_PHMC_LCS_NO);
}

}  // namespace core
