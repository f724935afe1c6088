// "02": the notice the reference data holds for one drug on the check date, at most one finding. A rule
// row may limit the notice to an age window. Notices of row kind "I" and "J" (safety letters) can be
// silenced by the user for the rest of the day: the result windows and InsertExMedi write the drug with
// today's date into DUR_EXP_MDS of the main database.
#include "check/engine/CheckText.h"
#include "check/engine/LocalCheck.h"
#include "check/engine/LocalFinding.h"
#include "check/engine/PatientData.h"
#include "platform/text/Text.h"

namespace check {
namespace {

constexpr const char* kKind = "02";

struct NoticeRow {
  std::string kind;       // 1: "I" and "J" can be silenced
  std::string notice;     // 2
  std::string message;    // 3
  std::string grade;      // 4, first character
  std::string condition;  // 5: "01" limits the notice to an age window
  std::string age;        // 6
  std::string ageUnit;    // 7
  std::string op;         // 10

  explicit NoticeRow(const RuleRows& rows)
      : kind(rows.text(1)), notice(rows.text(2)), message(rows.text(3)), grade(FirstCharacter(rows.text(4))) {
    if (rows.numFields() > 5) {
      condition = rows.text(5);
      age = rows.text(6);
      ageUnit = rows.text(7);
      op = rows.text(10);
    }
  }
};

}  // namespace

bool LocalCheck::CheckDrugNotice(C점검결과모음& results, const core::CMediUnit& drug, ReferenceRules& db,
                                 const std::string& residentNo, const std::string& checkDate,
                                 LocalCheckContext& context, plat::Clock& clock) {
  RuleStatement* rule = db.FindForRun(kKind, 3);
  if (rule == nullptr)
    return !db.Unusable();  // a kind skipped for the run finds nothing

  std::optional<NoticeRow> row;
  try {
    RuleRows rows = rule->Run({drug.dosage.MDS_CD, checkDate, checkDate});
    if (rows.eof())
      return true;
    row.emplace(rows);
  } catch (const core::CppSQLite3Exception& e) {
    db.LogFailure(kKind, e.errorMessage());
    return false;
  }

  if (row->condition == "01") {
    const DateOutcome birth = BirthDateFromResidentNo(residentNo);
    if (!birth) {
      db.LogNotApplicable(kKind, birth.error);
      return true;
    }
    const DateOutcome limit = AgeLimitDate(checkDate, row->age, row->ageUnit);
    if (!limit) {
      db.LogNotApplicable(kKind, limit.error);
      return true;
    }
    if (!IsWithinAgeLimit(*birth, *limit, row->age, row->op, row->ageUnit, checkDate))
      return true;
  }

  auto finding = NewLocalFinding(drug, kKind, g_strLocalMark.Get());
  finding->check.EXM_RST_GRD = ToWire(row->grade);
  finding->m_strLocalInfo3 = ToWire(row->kind);
  finding->check.EXM_RST_TXT = ToWire(row->message);
  finding->check.SEFT_INFM = ToWire(CleanNotice(row->notice));

  if (row->kind == "I" || row->kind == "J") {
    // A notice is dropped only when the silencing list says so; when the list cannot be read the
    // notice is shown (and the run says why once).
    const plat::LocalTime now = clock.Now();
    const std::string today = plat::FormatC("%04d%02d%02d", now.year, now.month, now.day);
    const std::optional<bool> silenced = context.silenced.IsSilenced(drug.dosage.MDS_CD, today);
    if (silenced.value_or(false))
      return true;
    if (const std::string error = context.silenced.TakeError(); !error.empty())
      db.LogNotApplicable(kKind, error);
  }
  results.list.AddTail(std::move(finding));
  return true;
}

}  // namespace check
