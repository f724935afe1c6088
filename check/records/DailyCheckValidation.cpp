/*
 * Checks an inpatient daily check header rule by rule and returns the first failing rule's code.
 */
#include "check/records/DailyCheckValidation.h"

#include "check/records/WireChecks.h"
#include "core/codes/ResultCodes.h"

namespace check {

int ValidateIoHspDaily(const core::C점검일반2& h) {
  // The kind is checked first, because only "P" adds the dispensing rules at the end.
  if (h.AdminType != "M" && h.AdminType != "P")
    return core::rc::kBadPrscKind;
  if (!IsDigitsOfLength(h.JuminNo, 13))
    return core::rc::kBadResidentNo;
  if (!IsValidYmdA(h.PrscPresDt))
    return core::rc::kBadPrescriptionDate;
  if (!IsDigitsOfLength(h.MprscIssueAdmin, 8))
    return core::rc::kBadAdminCode;
  // Grant and management numbers are checked by byte count only, whereas the resident number and
  // institution codes must be all digits.
  if (h.MprscGrantNo.size() != 13)
    return core::rc::kBadGrantNo;
  if (!IsValidYmdA(h.OrgPrscPresDt))
    return core::rc::kBadPrescriptionDate;
  if (h.OrgMprscGrantNo.size() != 13)
    return core::rc::kBadGrantNo;
  if (h.OrgMrgNo.size() != 8)
    return core::rc::kBadManagementNo;
  if (h.AdminType == "P") {
    if (!IsDigitsOfLength(h.MakerIssueAdmin, 8))
      return core::rc::kBadDispenserCode;
    if (!IsValidYmdA(h.MakerDate))
      return core::rc::kBadDispensingDate;
  }
  return 0;
}

}  // namespace check
