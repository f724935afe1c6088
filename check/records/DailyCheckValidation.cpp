#include "check/records/DailyCheckValidation.h"

#include "check/records/WireChecks.h"

namespace check {

int ValidateIoHspDaily(const core::C점검일반2& h) {
  if (h.AdminType != "M" && h.AdminType != "P")
    return 13019;
  if (!IsDigitsOfLength(h.JuminNo, 13))
    return 13000;
  if (!IsValidYmdA(h.PrscPresDt))
    return 13022;
  if (!IsDigitsOfLength(h.MprscIssueAdmin, 8))
    return 13001;
  if (h.MprscGrantNo.size() != 13)
    return 13002;
  if (!IsValidYmdA(h.OrgPrscPresDt))
    return 13022;
  if (h.OrgMprscGrantNo.size() != 13)
    return 13002;
  if (h.OrgMrgNo.size() != 8)
    return 13057;
  if (h.AdminType == "P") {
    if (!IsDigitsOfLength(h.MakerIssueAdmin, 8))
      return 13037;
    if (!IsValidYmdA(h.MakerDate))
      return 13035;
  }
  return 0;
}

}  // namespace check
