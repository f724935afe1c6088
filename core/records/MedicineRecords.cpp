/*
 * Converts a request's medicine lines between prescribed medicines, wire rows and table rows. Each
 * mapping walks a static table that pairs members with columns, so each field is listed once. The
 * dosage table carries three column sets: one for DUR_MEDI and two for DUR_RESULT. FromMedicine
 * fills a unit before ToRow sends it or StoreToTable stores it.
 */
#include "core/records/MedicineRecords.h"

#include "core/records/DurTables.h"
#include "core/records/MemberColumns.h"
#include "core/text/WhiteSpace.h"
#include "platform/text/Text.h"

namespace core {

namespace {

// Trims the prescription's own text (so it stays trimmed there) and returns its wire form.
std::string TrimmedNarrow(std::u16string& text) {
  text = TrimWide(text);
  return plat::Utf16ToCp949(text);
}

// The seven dosage texts in wire order, with their columns in DUR_MEDI and in DUR_RESULT (the
// finding's medicine and the counterpart medicine).
struct DosageColumn {
  std::string MediDosage::*member;
  medi::Column medi;
  result::Column result;
  result::Column resultDp;
};

// Pairs a member with its same-named columns; the counterpart column adds the DP_ prefix, e.g.
// MDS_CD maps to result::DP_MDS_CD.
#define DOSAGE_COLUMN(name)                                        \
  DosageColumn {                                                   \
    &MediDosage::name, medi::name, result::name, result::DP_##name \
  }

// The entry order is the wire order used by ToRow and FromRow, so reordering entries changes the
// row layout.
constexpr DosageColumn kDosageColumns[] = {
    DOSAGE_COLUMN(MDS_CD),    DOSAGE_COLUMN(MDS_NM),     DOSAGE_COLUMN(CMPT_CD),   DOSAGE_COLUMN(CMPT_NM),
    DOSAGE_COLUMN(FQ1_MDQTY), DOSAGE_COLUMN(DD1_MDC_FQ), DOSAGE_COLUMN(TOT_MDC_DD)};

#undef DOSAGE_COLUMN

// PRSC_KEY is stored but not sent, because ToRow appends its own members and never walks this
// table.
constexpr MemberColumn<CMediUnit, medi::Column> kUnitColumns[] = {
    {&CMediUnit::PRSC_KEY, medi::PRSC_KEY},         {&CMediUnit::MDS_TP_SNO, medi::MDS_TP_SNO},
    {&CMediUnit::INSU_DMD_CD, medi::INSU_DMD_CD},   {&CMediUnit::DIV_TY_CD, medi::DIV_TY_CD},
    {&CMediUnit::IHSP_OHSP_CD, medi::IHSP_OHSP_CD}, {&CMediUnit::PRSC_USG, medi::PRSC_USG}};

}  // namespace

void MediDosage::ToRow(CStringArrayA& row) const {
  for (const auto& c : kDosageColumns)
    row.Add(this->*c.member);
}

// Advances index once per dosage column, so the result is the input plus seven; for example, 3
// gives 10.
int MediDosage::FromRow(const CStringArrayA& row, int index) {
  for (const auto& c : kDosageColumns)
    this->*c.member = row.GetAt(index++);
  return index;
}

void MediDosage::StoreToTable(CDurRow& row) const {
  for (const auto& c : kDosageColumns)
    row[c.result] = this->*c.member;
}

void MediDosage::LoadFromTable(const CDurRow& row) {
  for (const auto& c : kDosageColumns)
    this->*c.member = row[c.result];
}

void MediDosage::StoreToTableDp(CDurRow& row) const {
  for (const auto& c : kDosageColumns)
    row[c.resultDp] = this->*c.member;
}

void MediDosage::LoadFromTableDp(const CDurRow& row) {
  for (const auto& c : kDosageColumns)
    this->*c.member = row[c.resultDp];
}

void CMediUnit::FromMedicine(C처방약품& medicine) {
  INSU_DMD_CD = TrimmedNarrow(medicine.insudmdtype);
  // The width argument 2 zero-pads the type: PrscType 3 becomes "03", while 12 stays "12".
  DIV_TY_CD = plat::FormatC("%0*ld", 2, static_cast<long>(medicine.PrscType));
  dosage.MDS_CD = TrimmedNarrow(medicine.medcCD);
  dosage.MDS_NM = TrimmedNarrow(medicine.medcNM);
  dosage.CMPT_CD = TrimmedNarrow(medicine.GnlNMCD);
  dosage.CMPT_NM = TrimmedNarrow(medicine.gnlNM);
  // Fixed decimals: a dose of 0.5 becomes "0.5000" and 3 per day becomes "3.000"; the total days
  // are written as a plain integer.
  dosage.FQ1_MDQTY = plat::FormatC("%.4f", static_cast<double>(medicine.ddMqtyFreq));
  dosage.DD1_MDC_FQ = plat::FormatC("%.3f", static_cast<double>(medicine.ddExecFreq));
  dosage.TOT_MDC_DD = plat::FormatC("%ld", static_cast<long>(medicine.mdcnExecFreq));
  IHSP_OHSP_CD = plat::Utf16ToCp949(medicine.ioHsp);
  PRSC_USG = plat::Utf16ToCp949(medicine.prscUsg);
}

void CMediUnit::ToRow(CStringArrayA& row) const {
  row.Add(MDS_TP_SNO);
  row.Add(INSU_DMD_CD);
  row.Add(DIV_TY_CD);
  dosage.ToRow(row);
  row.Add(IHSP_OHSP_CD);
  row.Add(PRSC_USG);
}

void CMediUnit::StoreToTable(CDurRow& row) const {
  StoreColumns(*this, kUnitColumns, row);
  // The dosage texts go to the DUR_MEDI columns (c.medi), not to the DUR_RESULT columns that
  // MediDosage::StoreToTable writes.
  for (const auto& c : kDosageColumns)
    row[c.medi] = dosage.*c.member;
}

void CMediUnit::LoadFromTable(const CDurRow& row) {
  LoadColumns(*this, kUnitColumns, row);
  for (const auto& c : kDosageColumns)
    dosage.*c.member = row[c.medi];
}

}  // namespace core
