#include "check/engine/PrescriptionQueries.h"

#include "check/engine/LocalCheck.h"
#include "check/engine/PatientData.h"
#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/records/Convert.h"
#include "core/settings/DurCfg.h"
#include "core/text/WhiteSpace.h"
#include "platform/text/Text.h"

namespace check {
namespace {

int AgeLimitAnswer(std::u16string_view juminNo, std::u16string_view issueDate, std::u16string_view gnlCode,
                   std::u16string_view medCode) {
  const std::string jumin = core::TrimNarrow(plat::Utf16ToCp949(juminNo));
  const std::string date = core::TrimNarrow(plat::Utf16ToCp949(issueDate));
  if (jumin.size() != 13 || !core::IsAllDigits(plat::Cp949ToUtf16(jumin)))
    return core::rc::kBadResidentNo;
  // A number that gives no birth date (month 13) is the argument's fault, not the reference data's; a
  // foreign resident's number is passed over by the age rules and needs none.
  if (!IsForeignResidentNo(jumin) && !BirthDateFromResidentNo(jumin))
    return core::rc::kBadResidentNo;
  if (!core::IsValidYmd(plat::Cp949ToUtf16(date)))
    return core::rc::kBadPrescriptionDate;

  core::CMediUnit unit;
  unit.dosage.MDS_CD = core::TrimNarrow(plat::Utf16ToCp949(medCode));
  unit.dosage.CMPT_CD = core::TrimNarrow(plat::Utf16ToCp949(gnlCode));
  ReferenceRules db;
  if (const int notOpened = OpenReference(db, core::g_cfgDur->m_strRefDbPathUtf8))
    return notOpened;
  C점검결과모음 results;
  // A rule that is missing or could not be run to its end says nothing about the drug, and neither
  // does a rule row that could not be judged (a birth date or an age unit the age arithmetic does not
  // know): "not contraindicated" would be a guess.
  if (!LocalCheck::CheckAgeLimit(unit, db, jumin, date, results) || db.Failures() > 0 ||
      db.NotApplicable() > 0)
    return db.UnusableAnswer();
  return results.list.IsEmpty() ? 0 : 1;
}

}  // namespace

int ChkPwCtdDrugLookup(const std::string& ingredient, const std::string& date) {
  ReferenceRules db;
  if (const int notOpened = OpenReference(db, core::g_cfgDur->m_strRefDbPathUtf8))
    return notOpened;
  const int answer = LocalCheck::IsPregnancyContraindicated(db, ingredient, date);
  return db.OverBudget() ? core::rc::kUnknownFailure : answer;
}

int ChkPwCtdDrug(std::u16string_view gnlNmCd, std::u16string_view chkDate) {
  core::g_durLogger.Log("***** ChkPwCtdDrug() start", nullptr, core::LOG_DEBUG);
  if (!core::IsValidYmd(chkDate))
    return core::rc::kBadDispensingDate;
  int result = ChkPwCtdDrugLookup(plat::Utf16ToCp949(gnlNmCd), plat::Utf16ToCp949(chkDate));
  // A lookup that failed says nothing about the ingredient; one cut by the budget says so, and so does
  // one without reference data yet.
  if (result != 0 && result != 1 && result != core::rc::kUnknownFailure && result != core::rc::kStepRunning)
    result = core::rc::kRefDbError;
  core::g_durLogger.Log(plat::FormatC("***** ChkPwCtdDrug() end : %d", result), nullptr, core::LOG_DEBUG);
  return result;
}

int CheckAgeLimit(std::u16string_view juminNo, std::u16string_view issueDate, std::u16string_view gnlCode,
                  std::u16string_view medCode) {
  core::g_durLogger.Log("***** CheckAgeLimit() start", nullptr, core::LOG_DEBUG);
  const int result = AgeLimitAnswer(juminNo, issueDate, gnlCode, medCode);
  core::g_durLogger.Log(plat::FormatC("***** CheckAgeLimit() end : %d", result), nullptr, core::LOG_DEBUG);
  return result;
}

}  // namespace check
