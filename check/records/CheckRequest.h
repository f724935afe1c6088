#pragma once
// A check request (C점검요청) as the check path builds it from the claim software's prescription:
// the header, the medicine lines and the findings. It packs its tables for the check, test and reason
// messages and keeps itself in the unsent store while the service cannot be reached. The store is used
// inside calls the billing program waits for: held by another connection, it is waited for at most
// core::CDurDb::CallWaitMs.
#include <memory>
#include <string>

#include "check/records/CheckResults.h"
#include "core/records/CheckRequestHeader.h"
#include "core/records/ItemMsg.h"
#include "core/records/MedicineRecords.h"
#include "core/records/PrescriptionSource.h"
#include "core/store/DurSql.h"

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

  // Stores the whole request (header, medicines, findings) in the unsent store in one transaction,
  // marked for resending with `resendMark` (RE_SND_IN_EXM_CD) and as stored (REQ_EXM_TP_CD "D"); the
  // header row carries `failure`, the failure that entered unsent mode. On success the header and
  // every finding carry the store key, and the findings their numbers. False (logged) when nothing
  // could be stored.
  bool SaveToPending(const std::string& resendMark, const core::UnsentFailure& failure);

  // What became of the stored copies of this prescription (same resident number and grant number).
  enum class PendingRemoval {
    Deleted,         // copies were stored and are deleted
    NoneStored,      // none was stored (PAT_SERIAL then becomes "1")
    Withdrawn,       // copies are stored and the store cannot be changed: they are noted never to be sent
    MaybeWithdrawn,  // the store can be neither changed nor read: any copy it holds is noted so
    Failed           // the store cannot be changed and nothing could be noted (logged)
  };
  // Deletes every stored copy of this prescription in one transaction. When the store cannot be
  // changed and `withdraw` is set, the copies are noted never to be sent instead
  // (core/store/WithdrawnChecks.h), so a newer version or a cancellation may go out before them.
  PendingRemoval DeletePending(bool withdraw);

  core::C점검일반 header;
  core::C점검약품목록 medicines;  // walked with the list's own cursor
  C점검결과모음 results;
};

}  // namespace check
