#pragma once
// The local first-step check engine: the checks of one prescription that run on the workstation
// against the rules of the reference database "m.db" before the prescription goes to the check server.
// Each exam kind's rule is a statement text in the reference table TBDUD231; the engine binds the
// drug's codes and the check date to it and reads the returned columns by position (or by name for the
// daily-dose and period kinds). Every hit becomes a C점검결과 marked "L", appended to the request's own
// findings in the order found.
//
// Each per-medicine check answers true to go on and false when it could not be completed (the database
// failed), which ends the walk over the medicines; the evaluations after the walk still run. A kind
// without a rule text, or whose text cannot be prepared, is skipped for the run with one log line, and
// the other kinds still run (ReferenceRules::FindForRun). Which other failures are logged and what they
// answer is each check's own, as written beside it.
// Failures of the patient helpers (a birth date that cannot be computed, an unknown age unit) make the
// row or pair concerned not applicable, with a level-2 log line; they never leave the engine.
#include <string>

#include "check/engine/LocalCheckContext.h"
#include "check/engine/ReferenceRules.h"
#include "check/records/CheckRequest.h"
#include "core/records/MedicineRecords.h"
#include "core/settings/SharedText.h"
#include "platform/time/Clock.h"

namespace check {

// The mark of every local finding's EXM_TY: "L" from the first run on, empty before.
extern core::CSharedTextA g_strLocalMark;

class LocalCheck {
 public:
  // Runs every local check of the request and appends the findings to request.results. 0 when the
  // reference database could be opened and read (also when a check stopped the walk early for a rule
  // of its own, and when the check date is no calendar date, in which case nothing is checked); 12005
  // when there is no reference database yet (OpenReference); 11002 when it could not be opened,
  // when a rule text could not be looked up or when the file shows itself damaged; 10001 when the rules
  // ran past the budget of the whole check or past what one instruction may handle
  // (ReferenceRules::OverBudget).
  // Either way the findings made before stay. `clock` gives today's date for the silenced notices and
  // measures the time of the rules' statements for the budget.
  static int Run(LocalCheckContext& context, C점검요청& request, plat::Clock& clock = plat::SystemClock());

  // "00": the drug at `position` against every later drug of the list; results "00", "21", "22", "23".
  static bool CheckPairs(const core::CMediUnit& drug, const C점검요청& request, ReferenceRules& db,
                         const std::string& residentNo, const std::string& checkDate, C점검결과모음& results,
                         const core::C점검약품목록& medicines, int position);
  // "01": age contraindications of one drug; also run alone for the prescription object.
  static bool CheckAgeLimit(const core::CMediUnit& drug, ReferenceRules& db, const std::string& residentNo,
                            const std::string& checkDate, C점검결과모음& results);
  // "02": the notice of one drug on the check date; kinds "I" and "J" can be silenced for the day in
  // DUR_EXP_MDS of the main database (`clock` tells the day), which the run's context reads once.
  static bool CheckDrugNotice(C점검결과모음& results, const core::CMediUnit& drug, ReferenceRules& db,
                              const std::string& residentNo, const std::string& checkDate,
                              LocalCheckContext& context, plat::Clock& clock);
  // "05": the cost-effective strength of one drug (not for prescription class "04").
  static bool CheckCostEffectiveStrength(ReferenceRules& db, const std::string& checkDate,
                                         C점검결과모음& results, const core::CMediUnit& drug);
  // "03" and "04", first phase: keep at most one limit row of the drug in the context: the first
  // age-specific row that applies to the patient, else the general row with the lowest limit.
  static bool CheckDailyDose(ReferenceRules& db, const core::CMediUnit& drug, LocalCheckContext& context,
                             const std::string& checkDate, const std::string& residentNo);
  static bool CheckPeriod(ReferenceRules& db, const core::CMediUnit& drug, LocalCheckContext& context,
                          const std::string& checkDate, const std::string& residentNo);
  // "24": a split dose of a sustained-release (or similar) preparation.
  static bool CheckSplitCaution(C점검결과모음& results, const core::CMediUnit& drug, ReferenceRules& db,
                                const std::string& checkDate);
  // "25": every age threshold of the drug that the patient has reached.
  static bool CheckAgeThreshold(const core::CMediUnit& drug, ReferenceRules& db,
                                const std::string& residentNo, const std::string& checkDate,
                                C점검결과모음& results);
  // "06": pregnancy contraindication of one drug (run only for a pregnant patient).
  static bool CheckPregnancy(C점검결과모음& results, const core::CMediUnit& drug, ReferenceRules& db,
                             const std::string& checkDate);
  // "03" and "04", second phase: add up the kept rows across the medicines; one finding per exceeded
  // group.
  static void EvaluateDailyDoses(LocalCheckContext& context, C점검결과모음& results,
                                 const core::C점검약품목록& medicines);
  static void EvaluatePeriods(LocalCheckContext& context, C점검결과모음& results,
                              const core::C점검약품목록& medicines);
  // "20": two medicines of one efficacy group with different classifications.
  static bool CheckEfficacyDuplicates(C점검결과모음& results, const core::C점검약품목록& medicines,
                                      ReferenceRules& db, const std::string& checkDate,
                                      const C점검요청& request);

  // 1 when the pregnancy rule lists the ingredient on the date (its first row's column 4 is not NULL),
  // 0 when there is no rule, no row or a NULL column 4; on a database failure the kit's error code
  // (1000 for its own errors and for a refused rule text).
  static int IsPregnancyContraindicated(ReferenceRules& db, const std::string& ingredient,
                                        const std::string& date);
};

// The messages of the engine's string table (UTF-8), with their printf placeholders.
namespace local_message {
inline constexpr const char* kSplitCaution = "서방형제제 등 분할 주의";             // 101
inline constexpr const char* kCostEffective = "비용효과적인 함량 사용대상 의약품";  // 107
inline constexpr const char* kAgeLimit = "%s%s 연령금기";                           // 108
inline constexpr const char* kDailyMaximum = "1일 최대투여량: %s (%d품목)";         // 136
inline constexpr const char* kMaximumPeriod = "최대투여기간: %d일 (%d품목)";        // 137
inline constexpr const char* kAgeLimitBracket = "%s%s[%s]연령금기";                 // 145
inline constexpr const char* kPairDefault = "병용금기";
inline constexpr const char* kEfficacyDuplicate = "효능군중복";
}  // namespace local_message

}  // namespace check
