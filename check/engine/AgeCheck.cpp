// "01": age contraindications of one drug. Every rule row that applies to the patient's age gives a
// finding; a resident number of a foreign resident (3rd character 3, 4 or 5) is not checked.
#include "check/engine/CheckText.h"
#include "check/engine/LocalCheck.h"
#include "check/engine/LocalFinding.h"
#include "check/engine/PatientData.h"
#include "core/records/Convert.h"
#include "platform/text/Text.h"

namespace check {
namespace {

constexpr const char* kKind = "01";

struct AgeRow {
  std::string value;     // 1: age value
  std::string unit;      // 2: age unit code
  std::string notice;    // 3
  std::string grade;     // 4, first character
  std::string bracket;   // 5: bracket text of the message
  std::string unitWord;  // 6: age unit word
  std::string op;        // 7: comparison

  explicit AgeRow(const RuleRows& rows)
      : value(rows.text(1)),
        unit(rows.text(2)),
        notice(rows.text(3)),
        grade(FirstCharacter(rows.text(4))),
        bracket(rows.text(5)),
        unitWord(rows.text(6)),
        op(rows.text(7)) {}
};

}  // namespace

bool LocalCheck::CheckAgeLimit(const core::CMediUnit& drug, ReferenceRules& db, const std::string& residentNo,
                               const std::string& checkDate, C점검결과모음& results) {
  if (IsForeignResidentNo(residentNo))
    return true;
  RuleStatement* rule = db.FindForRun(kKind, 4);
  if (rule == nullptr)
    return !db.Unusable();  // a kind skipped for the run finds nothing

  const core::MediDosage& dosage = drug.dosage;
  try {
    RuleRows rows = rule->Run({dosage.CMPT_CD, checkDate, dosage.MDS_CD, checkDate});
    const DateOutcome birth = BirthDateFromResidentNo(residentNo);
    if (!birth) {
      if (!rows.eof())
        db.LogNotApplicable(kKind, birth.error);
      return true;
    }
    for (; !rows.eof(); rows.nextRow()) {
      std::optional<AgeRow> row;
      try {
        row.emplace(rows);
      } catch (const core::CppSQLite3Exception& e) {
        db.LogFailure(kKind, e.errorMessage());
        return false;
      }
      const DateOutcome limit = AgeLimitDate(checkDate, row->value, row->unit);
      if (!limit) {
        db.LogNotApplicable(kKind, limit.error);  // this row does not apply
        continue;
      }
      if (!IsWithinAgeLimit(*birth, *limit, row->value, row->op, row->unit, checkDate))
        continue;
      const std::string message =
          row->bracket.empty()
              ? plat::FormatC(local_message::kAgeLimit, row->value.c_str(), row->unitWord.c_str())
              : plat::FormatC(local_message::kAgeLimitBracket, row->value.c_str(), row->unitWord.c_str(),
                              row->bracket.c_str());
      auto finding = NewLocalFinding(drug, kKind, g_strLocalMark.Get());
      finding->check.EXM_RST_GRD = ToWire(row->grade);
      finding->check.EXM_RST_TXT = ToWire(message);
      finding->check.SEFT_INFM = ToWire(CleanNotice(row->notice));
      finding->m_strLocalInfo1 = ToWire(row->value + row->unitWord);
      finding->m_nLocalInfo2 = core::AtolC(row->value);
      finding->m_nLocalInfo3 = core::AtolC(row->unit);
      results.list.AddTail(std::move(finding));
    }
  } catch (const core::CppSQLite3Exception& e) {
    // The statement failed to run or to step on: the findings of the rows before stay.
    db.LogFailure(kKind, e.errorMessage());
  }
  return true;
}

}  // namespace check
