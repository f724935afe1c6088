#include "check/engine/LocalCheck.h"

#include "check/engine/LocalFinding.h"
#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/records/Convert.h"
#include "core/settings/DurCfg.h"
#include "platform/text/Text.h"

namespace check {
core::CSharedTextA g_strLocalMark;

int LocalCheck::Run(LocalCheckContext& context, C점검요청& request, plat::Clock& clock) {
  g_strLocalMark.Set("L");
  // Copies: the checks must not see the request's texts change under them.
  const std::string checkDate = CheckDateOf(request);
  const std::string residentNo = request.header.patient.PAT_JUMIN_NO;
  const std::string classCode = request.header.prescription.PRSC_CPMD_CL_CD;
  if (!core::IsValidYmd(plat::Cp949ToUtf16(checkDate))) {
    // The rules and the age arithmetic need a calendar date; without one nothing is checked.
    core::g_durLogger.Log(
        "로컬점검을 하지 않습니다. 점검일자가 올바르지 않습니다: [" + plat::Cp949ToUtf8(checkDate) + "]",
        nullptr, core::LOG_ERROR, 0);
    return 0;
  }

  ReferenceRules db(clock);
  if (const int notOpened = OpenReference(db, core::g_cfgDur->m_strRefDbPathUtf8))
    return notOpened;

  core::C점검약품목록& medicines = request.medicines;
  C점검결과모음& results = request.results;
  const unsigned char seventh = static_cast<unsigned char>(CharAt(residentNo, 6));
  const bool pregnant = request.header.patient.PAT_PW_YN == "Y" && seventh % 2 == 0;
  int position = 0;
  for (auto pos = medicines.GetHeadPosition(); pos; ++position) {
    const core::CMediUnit* drug = medicines.GetNext(pos);
    if (drug == nullptr)
      break;
    // The first check that cannot be completed ends the walk over every drug.
    const bool goOn = CheckPairs(*drug, request, db, residentNo, checkDate, results, medicines, position) &&
                      CheckAgeLimit(*drug, db, residentNo, checkDate, results) &&
                      CheckDrugNotice(results, *drug, db, residentNo, checkDate, context, clock) &&
                      (classCode == "04" || CheckCostEffectiveStrength(db, checkDate, results, *drug)) &&
                      CheckDailyDose(db, *drug, context, checkDate, residentNo) &&
                      CheckPeriod(db, *drug, context, checkDate, residentNo) &&
                      CheckSplitCaution(results, *drug, db, checkDate) &&
                      CheckAgeThreshold(*drug, db, residentNo, checkDate, results) &&
                      (!pregnant || CheckPregnancy(results, *drug, db, checkDate));
    if (!goOn)
      break;
  }
  // Reference data that could not be read, or rules that ran past the check's budget: what was not
  // checked is unknown, and a check must not go on as if the rules had found nothing.
  if (db.Unusable())
    return db.UnusableAnswer();
  EvaluateDailyDoses(context, results, medicines);
  EvaluatePeriods(context, results, medicines);
  CheckEfficacyDuplicates(results, medicines, db, checkDate, request);
  return db.Unusable() ? db.UnusableAnswer() : 0;
}

}  // namespace check
