#pragma once
// The state of one local check run: the daily-dose rows and the period rows that the per-medicine
// checks keep while the run walks the medicines, and that the evaluations after the walk add up, and
// the notices the user silenced for today. The caller owns the context (empty at the start) and
// destroys it when it has no further use for it.
#include <cstdint>
#include <string>
#include <vector>

#include "check/engine/SilencedNotices.h"

namespace check {

// One kept daily-dose rule row of one medicine. Texts are UTF-8 (the wire's texts converted); the
// daily quantity is computed in single precision and kept as a double.
struct DailyDoseRow {
  std::string serial;            // the medicine's serial (wire text)
  std::string groupCode;         // SME_CMPN_GRP_TP_CD
  std::string drugCode;          // the medicine's drug code
  std::string drugName;          // the medicine's drug name
  double conversion = 0;         // CHC_CRTR_CMPN_QTY
  double dailyMaximum = 0;       // DY1_MAX_INJC_CRTR_QTY
  std::string dailyMaximumText;  // DY1_MAX_INJC_TXT
  double dailyQuantity = 0;      // dose x conversion x administrations per day
  std::string detail;            // DTL_TXT
  std::string age;               // PRCL_AGE ("0" when the row has no age)
  std::string ageUnit;           // PRCL_AGE_UNIT_CD
  std::string offerMessage;      // OFFR_MSG
  std::string condition;         // CND_CD (the age comparison)
  int32_t handled = 0;           // 1 once counted in a finding
};

// One kept period rule row of one medicine.
struct PeriodRow {
  std::string serial;
  std::string ingredientCode;
  std::string drugCode;
  std::string drugName;
  double dose = 0;          // dose per administration, single precision
  int32_t totalDays = 0;    // the medicine's total days
  int32_t maximumDays = 0;  // MAX_INJC_TRM_DDCNT
  std::string detail;
  std::string age;
  std::string ageUnit;
  std::string offerMessage;
  std::string condition;
  int32_t handled = 0;
};

class LocalCheckContext {
 public:
  std::vector<DailyDoseRow> dailyDoses;
  std::vector<PeriodRow> periods;
  // The notices silenced for today, read when the run meets its first notice that can be silenced.
  SilencedNotices silenced;
};

}  // namespace check
