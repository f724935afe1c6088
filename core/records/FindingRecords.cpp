/*
 * Maps a check finding and its counterpart prescription to message rows and DUR_RESULT rows
 * through two constant tables that pair a member pointer with a column. ToRow and FromRow walk a
 * table in wire order, appending fields or reading them from a given index. StoreToTable and
 * LoadFromTable hand the same table to the shared column helpers, so each table's order fixes both
 * the wire order and the pairing with columns. FromRequest instead fills a counterpart from a
 * request header.
 */
#include "core/records/FindingRecords.h"

#include "core/records/DurTables.h"
#include "core/records/MemberColumns.h"

namespace core {

namespace {

// Members in wire order with their DUR_RESULT columns.
template <class Record>
using ResultColumn = MemberColumn<Record, result::Column>;

// Pairs a member with the result::Column enumerator of the same name, so every member listed must
// also be a DUR_RESULT column name.
#define RESULT_COLUMN(Record, name) \
  ResultColumn<Record> {            \
    &Record::name, result::name     \
  }

// Seven members, EXM_KND_CD to RS_TXT, which are DUR_RESULT columns 10 to 16.
constexpr ResultColumn<C점검정보> kCheckColumns[] = {
    RESULT_COLUMN(C점검정보, EXM_KND_CD),  RESULT_COLUMN(C점검정보, EXM_TY),
    RESULT_COLUMN(C점검정보, EXM_RST_GRD), RESULT_COLUMN(C점검정보, EXM_RST_TXT),
    RESULT_COLUMN(C점검정보, SEFT_INFM),   RESULT_COLUMN(C점검정보, RS_CD),
    RESULT_COLUMN(C점검정보, RS_TXT)};

constexpr ResultColumn<C상대처방정보> kCounterpartColumns[] = {
    RESULT_COLUMN(C상대처방정보, DP_PCPMD_TP_CD),     RESULT_COLUMN(C상대처방정보, DP_PRSC_DD),
    RESULT_COLUMN(C상대처방정보, DP_PRSC_HMS),        RESULT_COLUMN(C상대처방정보, DP_PRSC_ADM_SYM),
    RESULT_COLUMN(C상대처방정보, DP_PRSC_GRANT_NO),   RESULT_COLUMN(C상대처방정보, DP_PRSC_ADM_NM),
    RESULT_COLUMN(C상대처방정보, DP_PRSC_ADM_TELNO),  RESULT_COLUMN(C상대처방정보, DP_PRSC_ADM_FAX_NO),
    RESULT_COLUMN(C상대처방정보, DP_PRSC_DR_NM),      RESULT_COLUMN(C상대처방정보, DP_PRSC_LCS_NO),
    RESULT_COLUMN(C상대처방정보, DP_CPMD_DD),         RESULT_COLUMN(C상대처방정보, DP_CPMD_HMS),
    RESULT_COLUMN(C상대처방정보, DP_CPMD_ADM_SYM),    RESULT_COLUMN(C상대처방정보, DP_CPMD_ADM_NM),
    RESULT_COLUMN(C상대처방정보, DP_CPMD_ADM_TELNO),  RESULT_COLUMN(C상대처방정보, DP_CPMD_PHMC_NM),
    RESULT_COLUMN(C상대처방정보, DP_CPMD_PHMC_LCS_NO)};

#undef RESULT_COLUMN

}  // namespace

// Reason text without a reason code gets the code "T" before writing; this changes the record
// itself, which is why ToRow is not const.
void C점검정보::ToRow(CStringArrayA& row) {
  if (RS_CD.empty() && !RS_TXT.empty())
    RS_CD = "T";
  for (const auto& c : kCheckColumns)
    row.Add(this->*c.member);
}

// Returns the index after the last field read, so the next part can read on from there: starting
// at 5 it reads 5 to 11 and returns 12. Fields past the end of a short row read as empty.
int C점검정보::FromRow(const CStringArrayA& row, int index) {
  for (const auto& c : kCheckColumns)
    this->*c.member = row.GetAt(index++);
  // Undoes the "T" that ToRow supplies, so a round trip gives back the empty reason code.
  if (RS_CD == "T")
    RS_CD.clear();
  return index;
}

void C점검정보::StoreToTable(CDurRow& row) const {
  StoreColumns(*this, kCheckColumns, row);
}

void C점검정보::LoadFromTable(const CDurRow& row) {
  LoadColumns(*this, kCheckColumns, row);
}

void C상대처방정보::ToRow(CStringArrayA& row) const {
  for (const auto& c : kCounterpartColumns)
    row.Add(this->*c.member);
}

int C상대처방정보::FromRow(const CStringArrayA& row, int index) {
  for (const auto& c : kCounterpartColumns)
    this->*c.member = row.GetAt(index++);
  // A counterpart type "C" read from a row is kept as "P".
  if (DP_PCPMD_TP_CD == "C")
    DP_PCPMD_TP_CD = "P";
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

  // Dispensing fields are copied only when the header's type code is "P"; for any other code they
  // stay empty, so the counterpart carries prescription data alone.
  const bool dispensing_side = header.PRSC_CPMD_CL_TP_CD == "P";
  const auto& cpmd = header.dispensing;
  auto pick = [&](const std::string& value) {
    return dispensing_side ? value : std::string();
  };
  DP_CPMD_DD = pick(cpmd.CPMD_DD);
  DP_CPMD_HMS = pick(cpmd.CPMD_HMS);
  DP_CPMD_ADM_SYM = pick(cpmd.CPMD_ADM_SYM);
  DP_CPMD_ADM_NM = pick(cpmd.CPMD_ADM_NM);
  DP_CPMD_ADM_TELNO = pick(cpmd.CPMD_ADM_TELNO);
  DP_CPMD_PHMC_NM = pick(cpmd.CPMD_PHMC_NM);
  DP_CPMD_PHMC_LCS_NO = pick(cpmd.CPMD_PHMC_LCS_NO);
}

void C상대처방정보::StoreToTable(CDurRow& row) const {
  StoreColumns(*this, kCounterpartColumns, row);
}

void C상대처방정보::LoadFromTable(const CDurRow& row) {
  LoadColumns(*this, kCounterpartColumns, row);
}

}  // namespace core
