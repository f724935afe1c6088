#pragma once
// A check request (C점검요청) as the check path builds it from the claim software's prescription:
// the header, the medicine lines and the findings. It packs its tables for the check, test and reason
// messages and keeps itself in the unsent store while the service cannot be reached. The store is used
// inside calls the billing program waits for: held by another connection, it is waited for at most
// core::CDurDb::CallWaitMs.
#include <memory>
#include <optional>
#include <string>

#include "check/records/CheckResults.h"
#include "core/records/CheckRequestHeader.h"
#include "core/records/ItemMsg.h"
#include "core/records/MedicineRecords.h"
#include "core/records/PrescriptionSource.h"
#include "core/store/DurSql.h"
#include "core/store/PrescriptionLife.h"

namespace check {

class C점검요청 {
 public:
  virtual ~C점검요청() = default;

  // Fills the header from the prescription and replaces the medicine lines by its medicines, numbered
  // "1", "2", ... Walks the prescription's own medicine cursor, which ends past the last medicine with
  // no current medicine. Returns 0.
  int FromPrescription(core::PrescriptionSource& prescription);

  // Table 1: the 41 header fields, with the medicine counts set from the medicine lines.
  std::unique_ptr<core::CItemMsg> HeaderToItem();
  // Table 2: one 12-field row per medicine line; no rows without medicines.
  std::unique_ptr<core::CItemMsg> MedicinesToItem();

  // The prescription's life (docs/prescription-life.md) with this request's resident number and
  // grant number.
  core::PrescriptionLife Life() const;

  // Kept: the whole request (header, medicines, findings) becomes the word kept for the service,
  // replacing the one kept for its prescription, in one transaction; marked for resending with
  // `resendMark` (RE_SND_IN_EXM_CD) and as stored (REQ_EXM_TP_CD "D"); the header row carries
  // `failure`, the failure that entered unsent mode. On success the header and every finding carry the
  // store key, and the findings their numbers. False (logged) when nothing could be stored; then
  // nothing changed.
  bool SaveToPending(const std::string& resendMark, const core::UnsentFailure& failure);

  // Reached: a word of this prescription reached the service, so the word kept for it goes (or is noted
  // to go). `before`: what was kept (nothing when noted without knowing).
  core::PrescriptionLife::Taken DeletePending(std::optional<core::OwedWord>& before);

  core::C점검일반 header;
  core::C점검약품목록 medicines;  // walked with the list's own cursor
  C점검결과모음 results;
};

}  // namespace check
