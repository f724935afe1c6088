/*
 * Validates a cancellation request rule by rule and packs each small service record into a one-row
 * table, listing its fields by address in sending order.
 */
#include "check/records/ServiceRequests.h"

#include <initializer_list>

#include "check/records/WireChecks.h"
#include "core/codes/ResultCodes.h"

namespace check {

namespace {

bool IsKnownCancelReason(const std::string& code) {
  // The code must equal one of these eight whole strings, so "m1" or "M1 " fails.
  for (const char* known : {"M1", "M2", "M3", "M4", "M5", "M8", "MT", "V"}) {
    if (code == known)
      return true;
  }
  return false;
}

}  // namespace

int C취소요청::Validate() const {
  if (prscMake != "M" && prscMake != "P")
    return core::rc::kBadPrscKind;
  if (!IsDigitsOfLength(patJuminNo, 13))
    return core::rc::kBadResidentNo;
  if (!IsValidYmdA(prscDate))
    return core::rc::kBadPrescriptionDate;
  if (!IsDigitsOfLength(yKiHo, 8))
    return core::rc::kBadAdminCode;
  // For "P" the code must be 8 digits here; for "M" it is checked further down only for separator
  // bytes.
  if (prscMake == "P" && !IsDigitsOfLength(MakerCode, 8))
    return core::rc::kBadDispenserCode;
  if (mprscGrantNo.size() != 13 || HasWireControlByte(mprscGrantNo))
    return core::rc::kBadGrantNo;
  if (!IsKnownCancelReason(reasonCd))
    return core::rc::kBadReasonCode;
  // The limit is in bytes, not characters: 100 Hangul characters of two CP949 bytes each sit
  // exactly at the limit.
  if (reasonText.size() > 200)
    return core::rc::kReasonTooLong;
  if (HasWireControlByte(reasonText))
    return core::rc::kBadReasonText;
  // A prescribing side's dispensing institution is not validated, but travels all the same.
  if (HasWireControlByte(MakerCode))
    return core::rc::kBadDispenserCode;
  return 0;
}

std::unique_ptr<core::CItemMsg> C도움말요청::ToItem() const {
  return core::OneRowItem({&code});
}

std::unique_ptr<core::CItemMsg> C교부번호변경요청::ToItem() const {
  return core::OneRowItem({&patJuminNo, &prscData, &prscIssueAdmin, &mprscGrantNo, &MprscGrantNoUpdate});
}

std::unique_ptr<core::CItemMsg> C버전정보::ToItem() const {
  return core::OneRowItem({&yKiHo, &VersionDate, &SimVersion, &Seq, &Flag1, &Flag2});
}

int C특정질병::Validate() const {
  // Only these two fields are checked; LicenseNo and Code go out as given.
  if (!IsDigitsOfLength(JuminNo, 13))
    return core::rc::kBadResidentNo;
  if (!IsDigitsOfLength(AdminCode, 8))
    return core::rc::kBadAdminCode;
  return 0;
}

std::unique_ptr<core::CItemMsg> C특정질병::ToItem() const {
  return core::OneRowItem({&JuminNo, &AdminCode, &LicenseNo, &Code});
}

}  // namespace check
