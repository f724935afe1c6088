/*
 * Builds a check request from a prescription and packs its header and medicine lines into message
 * tables. It also keeps the request in the unsent store, or drops it from there, through the
 * prescription's life, which is keyed by resident number and grant number.
 */
#include "check/records/CheckRequest.h"

#include <vector>

#include "core/records/DurTables.h"
#include "core/settings/DurCfg.h"
#include "platform/text/Text.h"

namespace check {

int C점검요청::FromPrescription(core::PrescriptionSource& prescription) {
  header.FromPrescription(prescription);
  medicines.RemoveAll();
  prescription.RewindMedicine();
  int serial = 0;
  while (core::C처방약품* medicine = prescription.StepMedicine()) {
    auto unit = std::make_unique<core::CMediUnit>();
    unit->FromMedicine(*medicine);
    // The serial counts from 1 in cursor order, so the third medicine gets "1", "2", "3" → "3";
    // findings name their medicine by this text in MDS_SNO_TP.
    unit->MDS_TP_SNO = plat::FormatC("%d", ++serial);
    medicines.AddTail(std::move(unit));
  }
  return 0;
}

std::unique_ptr<core::CItemMsg> C점검요청::HeaderToItem() {
  // The counts follow the medicine lines as they are at packing time, so lines added or removed
  // after FromPrescription are counted.
  header.SetMedicineCounts(medicines.GetCount());
  core::CStringArrayA row;
  header.ToRow(row);
  auto item = std::make_unique<core::CItemMsg>();
  item->AddRow(row);
  return item;
}

std::unique_ptr<core::CItemMsg> C점검요청::MedicinesToItem() {
  auto item = std::make_unique<core::CItemMsg>();
  medicines.Rewind();
  while (const core::CMediUnit* unit = medicines.Next()) {
    core::CStringArrayA row;
    unit->ToRow(row);
    item->AddRow(row);
  }
  return item;
}

core::PrescriptionLife C점검요청::Life() const {
  return core::PrescriptionLife(header.patient.PAT_JUMIN_NO, header.prescription.PRSC_GRANT_NO);
}

bool C점검요청::SaveToPending(const std::string& resendMark, const core::UnsentFailure& failure) {
  header.SetMedicineCounts(medicines.GetCount());
  header.management.REQ_EXM_TP_CD = "D";
  header.management.RE_SND_IN_EXM_CD = resendMark;

  std::vector<core::CMediUnit*> units;
  medicines.Rewind();
  while (core::CMediUnit* unit = medicines.Next())
    units.push_back(unit);
  // One DUR_RESULT row per finding, in the same order as `findings`, so the stored RESULT_NO of
  // row i can be copied back to finding i below.
  std::vector<core::CDurRow> resultRows;
  std::vector<C점검결과*> findings;
  results.list.Rewind();
  while (C점검결과* result = results.list.Next()) {
    resultRows.emplace_back(core::g_tblDurResult);
    result->StoreToTable(resultRows.back());
    findings.push_back(result);
  }

  // Any outcome but Applied returns false before the loop, so the findings get no key and no
  // numbers.
  if (Life().Kept(header, units, resultRows, failure) != core::PrescriptionLife::Taken::Applied)
    return false;
  // The key and numbers exist only once the store has applied the request; with two findings, rows
  // 0 and 1 number the first and the second finding.
  for (size_t i = 0; i < findings.size(); ++i) {
    findings[i]->PRSC_KEY = header.PRSC_KEY;
    findings[i]->RESULT_NO = resultRows[i][core::result::RESULT_NO];
  }
  return true;
}

core::PrescriptionLife::Taken C점검요청::DeletePending(std::optional<core::OwedWord>& before) {
  return Life().Reached(before);
}

}  // namespace check
