#include "check/records/CheckRequest.h"

#include <optional>
#include <vector>

#include "core/records/DurTables.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/store/UnsentStore.h"
#include "core/store/WithdrawnChecks.h"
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
    unit->MDS_TP_SNO = plat::FormatC("%d", ++serial);
    medicines.AddTail(std::move(unit));
  }
  return 0;
}

std::unique_ptr<core::CItemMsg> C점검요청::HeaderToItem() {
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

bool C점검요청::SaveToPending(const std::string& resendMark, const core::UnsentFailure& failure) {
  core::CDurDb db(core::CDurDb::CallWaitMs());
  if (!db.Open())
    return false;
  header.SetMedicineCounts(medicines.GetCount());
  header.management.REQ_EXM_TP_CD = "D";
  header.management.RE_SND_IN_EXM_CD = resendMark;

  std::vector<core::CMediUnit*> units;
  medicines.Rewind();
  while (core::CMediUnit* unit = medicines.Next())
    units.push_back(unit);
  std::vector<core::CDurRow> resultRows;
  std::vector<C점검결과*> findings;
  results.list.Rewind();
  while (C점검결과* result = results.list.Next()) {
    resultRows.emplace_back(core::g_tblDurResult);
    result->StoreToTable(resultRows.back());
    findings.push_back(result);
  }

  const bool stored = core::StoreUnsentCheck(db, header, units, resultRows, failure);
  db.Close();
  if (stored) {
    for (size_t i = 0; i < findings.size(); ++i) {
      findings[i]->PRSC_KEY = header.PRSC_KEY;
      findings[i]->RESULT_NO = resultRows[i][core::result::RESULT_NO];
    }
  }
  return stored;
}

C점검요청::PendingRemoval C점검요청::DeletePending(bool withdraw) {
  const std::string& path = core::g_cfgDur->m_strLocalDbPathUtf8;
  const std::string& juminNo = header.patient.PAT_JUMIN_NO;
  const std::string& grantNo = header.prescription.PRSC_GRANT_NO;
  core::CDurDb db(core::CDurDb::CallWaitMs());
  core::UnsentDeleteResult deleted = core::UnsentDeleteResult::Failed;
  if (db.Open())
    deleted = core::DeleteUnsentChecks(db, juminNo, grantNo);
  if (deleted == core::UnsentDeleteResult::Failed) {
    // Held for writing, the store may still be read (at once, the wait was had): a prescription without
    // a stored copy needs no note.
    db.setBusyTimeout(0);
    const std::optional<bool> stored =
        db.isOpen() || db.Open() ? core::FindUnsentPrsc(db, juminNo, grantNo) : std::nullopt;
    db.Close();
    if (stored == false)
      deleted = core::UnsentDeleteResult::NoneStored;
    else if (!withdraw || !core::WithdrawStoredChecks(path, juminNo, grantNo, core::CDurDb::CallWaitMs()))
      return PendingRemoval::Failed;
    else
      return stored.has_value() ? PendingRemoval::Withdrawn : PendingRemoval::MaybeWithdrawn;
  }
  db.Close();
  if (deleted == core::UnsentDeleteResult::NoneStored) {
    header.patient.PAT_SERIAL = "1";
    return PendingRemoval::NoneStored;
  }
  return PendingRemoval::Deleted;
}

}  // namespace check
