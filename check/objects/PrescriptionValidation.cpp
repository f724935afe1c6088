// The checks a prescription must pass before the check path or the reporting path builds anything
// from it.
#include "check/objects/Prescription.h"

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/records/Convert.h"

namespace check {

namespace {

// Longest patient name that is sent; a longer one is cut, not refused.
constexpr size_t kPatientNameLength = 20;

bool Within(const std::u16string& text, size_t least, size_t most) {
  return text.size() >= least && text.size() <= most;
}

bool IsOneOf(const std::u16string& value, std::initializer_list<const char16_t*> allowed) {
  for (const char16_t* a : allowed) {
    if (value == a)
      return true;
  }
  return false;
}

}  // namespace

int CPrescription::Validate() {
  using F = core::PrscField;
  const auto& h = [this](F field) -> const std::u16string& {
    return Header(field);
  };
  // Class codes "03" and "04" relax the rules on the prescribing institution's details.
  const bool relaxed = h(F::PrscClCode) == u"03" || h(F::PrscClCode) == u"04";
  const bool dispensing = h(F::AdminType) == u"P";

  if (h(F::AdminType) != u"M" && !dispensing)
    return core::rc::kBadPrscKind;
  if (h(F::JuminNo).size() != 13 || !core::IsAllDigits(h(F::JuminNo)))
    return core::rc::kBadResidentNo;
  std::u16string& name = Header(F::PatNm);
  if (name.empty())
    return core::rc::kBadPatientName;
  if (name.size() > kPatientNameLength)
    name.resize(kPatientNameLength);
  if (h(F::InsurerType) == u"12")
    return core::rc::kBadInsurerKind;
  if (!IsOneOf(h(F::InsurerType), {u"04", u"05", u"07", u"09", u"10", u"11"}))
    return core::rc::kBadInsuranceKind;
  if (!IsOneOf(h(F::PregWmnYN), {u"Y", u"N", u""}))
    return core::rc::kBadPregnancy;
  // "03" and "04" may leave the prescription date out (the check path then takes today), but a date
  // they give is the check date of a prescribing-side check and must be one.
  if ((!relaxed || !h(F::PrscPresDt).empty()) && !core::IsValidYmd(h(F::PrscPresDt)))
    return core::rc::kBadPrescriptionDate;
  if ((!relaxed && h(F::MprscIssueAdmin).size() != 8) || !core::IsAllDigits(h(F::MprscIssueAdmin)))
    return core::rc::kBadAdminCode;
  if (h(F::MprscGrantNo).size() != 13)
    return core::rc::kBadGrantNo;
  if (!relaxed && !Within(h(F::PrscAdminName), 1, 50))
    return core::rc::kBadPrescriber;
  if (!relaxed && h(F::PrscTel).size() > 20)
    return core::rc::kBadPrescriberPhone;
  if (h(F::PrscFax).size() > 20)
    return core::rc::kBadPrescriberFax;
  if (!relaxed && !Within(h(F::DrLicNo), 1, 6)) {
    core::g_durLogger.Log("13003 - 1", nullptr, core::LOG_DEBUG);
    return core::rc::kBadLicenseNo;
  }
  if (!relaxed && !Within(h(F::PrscName), 1, 20))
    return core::rc::kBadDoctorName;
  if (!h(F::PrscMdFee).empty() && h(F::PrscMdFee).size() != 4)
    return core::rc::kBadSpecialCode;
  if (h(F::Dsbjt).size() > 2)
    return core::rc::kBadDepartment;
  if (h(F::MainSick).size() > 6)
    return core::rc::kBadMainDisease;
  if (!Within(h(F::PrscClCode), 1, 2))
    return core::rc::kBadPrscTypeCode;
  if (h(F::PrscRef).size() > 200)
    return core::rc::kBadPrscNote;
  if (h(F::PrscIjCtm).size() > 200)
    return core::rc::kBadInjectionRecord;
  if (h(F::PrscPeriod).size() > 2)
    return core::rc::kBadPrscDays;
  if (h(F::PrscUsage).size() > 200)
    return core::rc::kBadDosage;
  if (dispensing) {
    // The dispensing date is tested for every dispensing prescription, whatever its class code.
    if (!core::IsValidYmd(h(F::MakerDate)))
      return core::rc::kBadDispensingDate;
    if (h(F::MakerIssueAdmin).size() != 8 || !core::IsAllDigits(h(F::MakerIssueAdmin)))
      return core::rc::kBadDispenserCode;
    if (!Within(h(F::MakerAdminName), 1, 50))
      return core::rc::kBadDispenserName;
    if (!Within(h(F::MakerTel), 1, 20))
      return core::rc::kBadDispenserPhone;
    if (h(F::MakerLic).size() > 6)
      return core::rc::kBadPharmacistLicense;
    if (h(F::MakerName).size() > 20)
      return core::rc::kBadPharmacistName;
    if (h(F::MakerUsage).size() > 40)
      return core::rc::kBadDispensingNote;
  }
  if (h(F::AppIssueAdmin).size() != 8)
    return core::rc::kBadVendorCode;
  if (!h(F::AppIssueCode).empty() && h(F::AppIssueCode).size() != 30)
    return core::rc::kBadVendorCertCode;

  // Class code "07" sends medicines of any code.
  if (h(F::PrscClCode) == u"07")
    return 0;
  m_medicines.Rewind();
  while (const core::C처방약품* medicine = m_medicines.Next()) {
    if (medicine->medcCD.size() != 9)
      return core::rc::kBadMedicineCode;
    if (medicine->medcNM.size() > 400)
      return core::rc::kBadMedicineName;
  }
  return 0;
}

}  // namespace check
