// "25": every reference row of a medicine whose age threshold (whole years) the patient has reached
// makes a finding with the row's own message, notice and grade. Foreign residents (3rd character of the
// resident number 3, 4 or 5) are not checked.
#include "check/engine/CheckText.h"
#include "check/engine/LocalCheck.h"
#include "check/engine/LocalFinding.h"
#include "check/engine/PatientData.h"
#include "core/records/Convert.h"

namespace check {
namespace {

constexpr const char* kKind = "25";

}  // namespace

bool LocalCheck::CheckAgeThreshold(const core::CMediUnit& drug, ReferenceRules& db,
                                   const std::string& residentNo, const std::string& checkDate,
                                   C점검결과모음& results) {
  if (IsForeignResidentNo(residentNo))
    return true;
  RuleStatement* rule = db.FindForRun(kKind, 2);
  if (rule == nullptr)
    return !db.Unusable();  // a kind skipped for the run finds nothing

  try {
    RuleRows rows = rule->Run({drug.dosage.CMPT_CD, checkDate});
    const DateOutcome birth = BirthDateFromResidentNo(residentNo);
    if (!birth) {
      // Without a birth date no threshold can be judged reached.
      if (!rows.eof())
        db.LogNotApplicable(kKind, birth.error);
      return true;
    }
    const int64_t age = AgeInYears(*birth, checkDate);
    for (; !rows.eof(); rows.nextRow()) {
      std::string threshold, message, notice, grade;
      try {
        rows.text(0);  // read, not used
        threshold = rows.text(1);
        message = rows.text(2);
        notice = rows.text(3);
        grade = rows.text(4);
      } catch (const core::CppSQLite3Exception& e) {
        db.LogFailure(kKind, e.errorMessage());
        return false;
      }
      if (age < core::AtolC(threshold))
        continue;
      auto finding = NewLocalFinding(drug, kKind, g_strLocalMark.Get());
      finding->check.EXM_RST_GRD = ToWire(FirstCharacter(grade));
      finding->check.EXM_RST_TXT = ToWire(message);
      finding->check.SEFT_INFM = ToWire(CleanNotice(notice));
      results.list.AddTail(std::move(finding));
    }
  } catch (const core::CppSQLite3Exception& e) {
    db.LogFailure(kKind, e.errorMessage());  // findings already made stay
  }
  return true;
}

}  // namespace check
