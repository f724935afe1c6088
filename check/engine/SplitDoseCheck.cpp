// "24": a medicine prescribed at a fractional dose (a split tablet) that the reference lists, when none
// of its listed fractions is the prescribed one: "splitting sustained-release and similar preparations".
#include <cmath>

#include "check/engine/CheckText.h"
#include "check/engine/LocalCheck.h"
#include "check/engine/LocalFinding.h"

namespace check {
namespace {

constexpr const char* kKind = "24";
// A listed fraction that allows any split.
constexpr float kAnyFraction = 99999.0f;

}  // namespace

bool LocalCheck::CheckSplitCaution(C점검결과모음& results, const core::CMediUnit& drug, ReferenceRules& db,
                                   const std::string& checkDate) {
  float whole = 0;
  const float fraction = std::modf(ParseSingle(drug.dosage.FQ1_MDQTY), &whole);  // keeps the dose's sign
  if (fraction == 0.0f)
    return true;
  RuleStatement* rule = db.FindForRun(kKind, 5);
  if (rule == nullptr)
    return !db.Unusable();  // a kind skipped for the run finds nothing

  const core::MediDosage& d = drug.dosage;
  int read = 0;
  std::string notice;
  try {
    for (RuleRows rows = rule->Run({d.CMPT_CD, d.MDS_CD, checkDate, d.CMPT_CD, checkDate}); !rows.eof();
         rows.nextRow()) {
      float allowed = 0;
      try {
        rows.text(0);  // read, not used
        rows.text(1);
        allowed = static_cast<float>(rows.real(2));
        notice = rows.text(3);
      } catch (const core::CppSQLite3Exception& e) {
        db.LogFailure(kKind, e.errorMessage());
        return false;
      }
      ++read;
      if (std::fabs(static_cast<double>(fraction) - static_cast<double>(allowed)) <= 0.000001 ||
          allowed == kAnyFraction)
        return true;
    }
  } catch (const core::CppSQLite3Exception& e) {
    db.LogFailure(kKind, e.errorMessage());
    return true;
  }
  if (read > 0) {
    auto finding = NewLocalFinding(drug, kKind, g_strLocalMark.Get());
    finding->check.EXM_RST_GRD = "A";
    finding->check.EXM_RST_TXT = ToWire(local_message::kSplitCaution);
    finding->check.SEFT_INFM = ToWire(CleanNotice(notice));
    results.list.AddTail(std::move(finding));
  }
  return true;
}

}  // namespace check
