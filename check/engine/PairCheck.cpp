// "00": combination contraindications of two drugs of one prescription. Each unordered pair is looked
// at once (a drug against every later drug); the first rule row of a pair decides, and its condition
// column makes the finding a "00", "21", "22" or "23".
#include "check/engine/CheckText.h"
#include "check/engine/LocalCheck.h"
#include "check/engine/LocalFinding.h"
#include "check/engine/PatientData.h"
#include "core/records/Convert.h"

namespace check {
namespace {

constexpr const char* kKind = "00";

// The columns of a pair rule row that the check reads.
struct PairRow {
  std::string number;     // 2
  std::string notice;     // 4
  std::string ageValue;   // 5
  std::string ageUnit;    // 6
  std::string sex;        // 7
  std::string condition;  // 8, first character
  std::string grade;      // 9, first character
  std::string message;    // 10
  std::string oneDay;     // 11
  std::string flag;       // 12 of a 13-column row: "N" for NULL, "Y" for a value; else empty

  explicit PairRow(const RuleRows& rows)
      : number(rows.text(2)),
        notice(rows.text(4)),
        ageValue(rows.text(5)),
        ageUnit(rows.text(6)),
        sex(rows.text(7)),
        condition(FirstCharacter(rows.text(8))),
        grade(FirstCharacter(rows.text(9))),
        message(rows.text(10)),
        oneDay(rows.text(11)) {
    if (rows.numFields() == 13)
      flag = rows.isNull(12) ? "N" : "Y";
  }
};

// With the one-day rule on, a pair in which a drug's ingredient code has "B" as its 7th character is
// graded "A" when that drug is given for one day only.
std::string Grade(const PairRow& row, const core::CMediUnit& a, const core::CMediUnit& b) {
  if (core::AtolC(row.oneDay) == 1) {
    const core::CMediUnit* oneDay = nullptr;
    if (CharAt(a.dosage.CMPT_CD, 6) == 'B')
      oneDay = &a;
    else if (CharAt(b.dosage.CMPT_CD, 6) == 'B')
      oneDay = &b;
    if (oneDay != nullptr && core::AtolC(oneDay->dosage.TOT_MDC_DD) == 1)
      return "A";
  }
  return row.grade;
}

}  // namespace

bool LocalCheck::CheckPairs(const core::CMediUnit& drug, const C점검요청& request, ReferenceRules& db,
                            const std::string& residentNo, const std::string& checkDate,
                            C점검결과모음& results, const core::C점검약품목록& medicines, int position) {
  RuleStatement* rule = db.FindForRun(kKind, 11);
  if (rule == nullptr)
    return !db.Unusable();  // a kind skipped for the run finds nothing

  const DateOutcome birth = BirthDateFromResidentNo(residentNo);
  const std::string sex = SexFromResidentNo(residentNo);
  const core::MediDosage& a = drug.dosage;

  for (auto pos = medicines.FindIndex(position + 1); pos;) {
    const core::CMediUnit* other = medicines.GetNext(pos);
    if (other == nullptr)
      break;
    const core::MediDosage& b = other->dosage;
    RuleRows rows;
    try {
      rows = rule->Run({a.CMPT_CD, b.CMPT_CD, checkDate, a.MDS_CD, a.CMPT_CD, b.CMPT_CD, checkDate, b.MDS_CD,
                        a.CMPT_CD, b.CMPT_CD, checkDate});
    } catch (const core::CppSQLite3Exception& e) {
      db.LogFailure(kKind, e.errorMessage());
      return false;
    }
    if (rows.eof())
      continue;
    std::optional<PairRow> row;
    try {
      row.emplace(rows);
    } catch (const core::CppSQLite3Exception& e) {
      db.LogFailure(kKind, e.errorMessage());  // this pair gives no finding
      continue;
    }

    std::string message;
    std::string kind;
    if (row->condition == "1") {
      message = row->message.empty() ? local_message::kPairDefault : row->message;
      kind = "00";
    } else if (row->condition == "2") {
      message = row->message;
      kind = row->flag == "N" ? "21" : row->flag == "Y" ? "22" : "00";
    } else if (row->condition == "3") {
      if (!birth) {
        db.LogNotApplicable(kKind, birth.error);
        continue;
      }
      const DateOutcome limit = AgeLimitDate(checkDate, row->ageValue, row->ageUnit);
      if (!limit) {
        db.LogNotApplicable(kKind, limit.error);
        continue;
      }
      if (!IsWithinAgeSexLimit(*birth, *limit, row->ageValue, row->ageUnit, row->sex, sex, checkDate))
        continue;
      message = row->message;
      kind = "23";
    }

    auto finding = NewLocalFinding(drug, kind, "L");
    finding->check.EXM_RST_GRD = ToWire(Grade(*row, drug, *other));
    finding->check.EXM_RST_TXT = ToWire(message);
    finding->check.SEFT_INFM = ToWire(CleanNotice(row->notice));
    finding->m_nLocalInfo1 = core::AtolC(row->number);
    finding->m_strLocalInfo1 = ToWire(row->ageValue);
    finding->m_nLocalInfo2 = core::AtolC(row->ageValue);
    finding->m_nLocalInfo3 = core::AtolC(row->ageUnit);
    finding->DP_MDS_SNO_TP_CD = other->MDS_TP_SNO;
    finding->dpDosage = b;
    finding->counterpart.FromRequest(request.header);
    results.list.AddTail(std::move(finding));
  }
  return true;
}

}  // namespace check
