#pragma once
// What the request records read from a prescription handed over by the claim software: its header texts
// and a walk over its medicines. The prescription automation object implements this; the records never
// see the automation layer itself.
#include <string>

#include "core/records/PrescribedMedicine.h"

namespace core {

// The header properties of a prescription, in the order of its dispatch map.
enum class PrscField : int {
  JuminNo,
  PrscAdminName,
  MprscIssueAdmin,
  MprscGrantNo,
  MakerClCode,
  DrLicNo,
  AppIssueAdmin,
  AdminType,
  PrscPresDt,
  PrscPresTm,
  InsurerType,
  MakerUsage,
  Dsbjt,
  MainSick,
  PregWmnYN,
  PatNm,
  PatTelNo,
  PrscYN,
  PrscTel,
  PrscFax,
  PrscLicType,
  PrscName,
  PrscMdFee,
  PrscClCode,
  PrscRef,
  PrscIjCtm,
  PrscPeriod,
  PrscUsage,
  MakerDate,
  MakerTime,
  MakerIssueAdmin,
  MakerTel,
  MakerLic,
  MakerName,
  MakerAdminName,
  AppIssueCode,
  OrgPrscPresDt,
  OrgMprscGrantNo,
  OrgMrgNo,
  Count
};

class PrescriptionSource {
 public:
  virtual ~PrescriptionSource() = default;

  // The stored (already trimmed) text of a header property; empty when never set.
  virtual std::u16string HeaderText(PrscField field) const = 0;

  // Puts the medicine cursor on the first medicine (none for an empty list); the current medicine
  // is not changed.
  virtual void RewindMedicine() = 0;

  // Advances the cursor exactly as NextMedicine does: the medicine at the cursor becomes the current
  // medicine and is returned; at the end the current medicine becomes none and nullptr is returned.
  virtual C처방약품* StepMedicine() = 0;
};

}  // namespace core
