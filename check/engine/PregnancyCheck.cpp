// "06": medicines that must not be given to a pregnant patient. The engine turns a hit into a finding;
// the prescription object asks the yes/no question for one ingredient and date.
#include "check/engine/CheckText.h"
#include "check/engine/LocalCheck.h"
#include "check/engine/LocalFinding.h"

namespace check {
namespace {

constexpr const char* kKind = "06";

}  // namespace

bool LocalCheck::CheckPregnancy(C점검결과모음& results, const core::CMediUnit& drug, ReferenceRules& db,
                                const std::string& checkDate) {
  RuleStatement* rule = db.FindForRun(kKind, 3);
  if (rule == nullptr)
    return !db.Unusable();  // a kind skipped for the run finds nothing

  RuleRows rows;
  try {
    rows = rule->Run({drug.dosage.CMPT_CD, checkDate, checkDate});
  } catch (const core::CppSQLite3Exception& e) {
    db.LogFailure(kKind, e.errorMessage());
    return true;
  }
  if (rows.eof())
    return true;
  std::string grade, notice, message;
  try {
    grade = rows.text(1);
    rows.text(2);  // read, not used
    notice = rows.text(3);
    message = rows.text(4);
  } catch (const core::CppSQLite3Exception& e) {
    db.LogFailure(kKind, e.errorMessage());
    return false;
  }
  auto finding = NewLocalFinding(drug, kKind, g_strLocalMark.Get());
  finding->check.EXM_RST_GRD = ToWire(grade);
  finding->check.EXM_RST_TXT = ToWire(message);
  finding->check.SEFT_INFM = ToWire(CleanNotice(notice));
  finding->m_strLocalInfo4 = ToWire(grade);
  results.list.AddTail(std::move(finding));
  return true;
}

int LocalCheck::IsPregnancyContraindicated(ReferenceRules& db, const std::string& ingredient,
                                           const std::string& date) {
  RuleStatement* rule = nullptr;
  try {
    rule = db.Find(kKind);
  } catch (const core::CppSQLite3Exception& e) {
    return e.errorCode();
  }
  if (rule == nullptr)
    return 0;
  try {
    RuleRows rows = rule->Run({ingredient, date, date});
    if (rows.eof())
      return 0;
    return rows.isNull(4) ? 0 : 1;
  } catch (const core::CppSQLite3Exception& e) {
    db.LogFailure(kKind, e.errorMessage());
    return e.errorCode();
  }
}

}  // namespace check
