// "05": a drug for which a cost-effective strength is to be used. The drug is flagged when its dose per
// administration is a whole multiple of a rule row's number; at most one finding per drug.
#include <cmath>

#include "check/engine/CheckText.h"
#include "check/engine/LocalCheck.h"
#include "check/engine/LocalFinding.h"
#include "core/records/Convert.h"

namespace check {
namespace {

constexpr const char* kKind = "05";

// The dose in thousandths, truncated toward zero; nothing for a dose too large to count.
std::optional<int64_t> Thousandths(float dose) {
  const double scaled = std::trunc(static_cast<double>(dose) * 1000.0);
  if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e18)
    return std::nullopt;
  return static_cast<int64_t>(scaled);
}

}  // namespace

bool LocalCheck::CheckCostEffectiveStrength(ReferenceRules& db, const std::string& checkDate,
                                            C점검결과모음& results, const core::CMediUnit& drug) {
  RuleStatement* rule = db.FindForRun(kKind, 2);
  if (rule == nullptr)
    return !db.Unusable();  // a kind skipped for the run finds nothing

  const std::optional<int64_t> n = Thousandths(ParseSingle(drug.dosage.FQ1_MDQTY));
  try {
    for (RuleRows rows = rule->Run({drug.dosage.MDS_CD, checkDate}); !rows.eof(); rows.nextRow()) {
      std::string info;
      std::string multiple;
      try {
        info = rows.text(1);
        multiple = rows.text(2);
      } catch (const core::CppSQLite3Exception& e) {
        db.LogFailure(kKind, e.errorMessage());
        return false;
      }
      // A multiple of 0, or none at all, names no strength: the row is skipped.
      const int64_t m = static_cast<int64_t>(core::AtolC(multiple)) * 1000;
      if (!HasWholeNumber(multiple) || m == 0 || !n || *n % m != 0)
        continue;
      auto finding = NewLocalFinding(drug, kKind, g_strLocalMark.Get());
      finding->check.EXM_RST_GRD = "D";
      finding->check.EXM_RST_TXT = ToWire(local_message::kCostEffective);
      finding->m_strLocalInfo2 = ToWire(info);
      results.list.AddTail(std::move(finding));
      return true;
    }
  } catch (const core::CppSQLite3Exception& e) {
    db.LogFailure(kKind, e.errorMessage());
  }
  return true;
}

}  // namespace check
