/*
 * Turns a prescription medicine into a medicine unit's text fields and writes the unit as one row
 * of strings. The seven dosage columns come from one member-pointer table, so the order ToRow
 * writes them in is the order FromRow reads them back.
 */
#include "core/MedicineRecords.h"

#include "platform/Text.h"

namespace core {

namespace {

// Trims the prescription's own text (so it stays trimmed there) and returns its wire form.
std::string TrimmedNarrow(std::u16string& text) {
  text = plat::TrimBlanks16(text);
  return plat::Utf16ToCp949(text);
}

// Column order of a dosage row: ToRow and FromRow both walk this table, so reordering it changes
// the layout for both writing and reading.
constexpr std::string MediDosage::* kDosageWire[] = {
    &MediDosage::MDS_CD,    &MediDosage::MDS_NM,     &MediDosage::CMPT_CD,   &MediDosage::CMPT_NM,
    &MediDosage::FQ1_MDQTY, &MediDosage::DD1_MDC_FQ, &MediDosage::TOT_MDC_DD};

}  // namespace

void MediDosage::ToRow(CStringArrayA& row) const {
  for (auto member : kDosageWire) row.Add(this->*member);
}

int MediDosage::FromRow(const CStringArrayA& row, int index) {
  // Reads seven consecutive cells from index and returns the index after them (3 gives 10), so a
  // caller can go on with the following column.
  for (auto member : kDosageWire) this->*member = row.GetAt(index++);
  return index;
}

void CMediUnit::FromMedicine(C처방약품& medicine) {
  INSU_DMD_CD = TrimmedNarrow(medicine.insudmdtype);
  // Zero-padded to width 2: a PrscType of 3 becomes "03".
  DIV_TY_CD = plat::FormatC("%0*ld", 2, static_cast<long>(medicine.PrscType));
  dosage.MDS_CD = TrimmedNarrow(medicine.medcCD);
  dosage.MDS_NM = TrimmedNarrow(medicine.medcNM);
  dosage.CMPT_CD = TrimmedNarrow(medicine.GnlNMCD);
  dosage.CMPT_NM = TrimmedNarrow(medicine.gnlNM);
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

}  // namespace core
