// "20": efficacy-group duplication over the whole prescription. Each medicine's classification is
// looked up; two medicines whose classification codes share their first four characters (the group)
// but differ in their last four make one finding, for every such pair in list order.
#include "check/engine/CheckText.h"
#include "check/engine/LocalCheck.h"
#include "check/engine/LocalFinding.h"
#include "core/records/DurPtrList.h"
#include "platform/text/Text.h"

namespace check {
namespace {

constexpr const char* kKind = "20";

// One classified medicine of the run. The medicine's texts stay wire text; the classification, grade
// and notice come from the rule row.
struct CCareTogether {
  std::string serial;
  core::MediDosage dosage;
  std::u16string classification;  // column 0
  std::string grade;              // column 1
  std::string notice;             // column 2 (UTF-8)
};

class CCareTogetherList : public core::CDurPtrList<CCareTogether> {};

// The first and the last four characters of a classification code (the whole code when it is shorter).
std::u16string_view Left4(std::u16string_view code) {
  return code.substr(0, 4);
}
std::u16string_view Right4(std::u16string_view code) {
  return code.size() <= 4 ? code : code.substr(code.size() - 4);
}

}  // namespace

bool LocalCheck::CheckEfficacyDuplicates(C점검결과모음& results, const core::C점검약품목록& medicines,
                                         ReferenceRules& db, const std::string& checkDate,
                                         const C점검요청& request) {
  RuleStatement* rule = db.FindForRun(kKind, 2);
  if (rule == nullptr)
    return !db.Unusable();  // a kind skipped for the run finds nothing

  CCareTogetherList items;
  for (auto pos = medicines.GetHeadPosition(); pos;) {
    const core::CMediUnit* medicine = medicines.GetNext(pos);
    if (medicine == nullptr)
      continue;
    RuleRows rows;
    try {
      rows = rule->Run({medicine->dosage.CMPT_CD, checkDate});
    } catch (const core::CppSQLite3Exception& e) {
      db.LogFailure(kKind, e.errorMessage());  // the other medicines are still classified
      continue;
    }
    if (rows.eof())
      continue;
    auto item = std::make_unique<CCareTogether>();
    try {
      item->classification = plat::Utf8ToUtf16(rows.text(0));
      item->grade = rows.text(1);
      item->notice = rows.text(2);
    } catch (const core::CppSQLite3Exception& e) {
      db.LogFailure(kKind, e.errorMessage());
      return false;
    }
    item->serial = medicine->MDS_TP_SNO;
    item->dosage = medicine->dosage;
    items.AddTail(std::move(item));
  }

  for (auto i = items.GetHeadPosition(); i;) {
    const CCareTogether* a = items.GetNext(i);
    for (auto j = i; j;) {
      const CCareTogether* b = items.GetNext(j);
      if (Left4(a->classification) != Left4(b->classification) ||
          Right4(a->classification) == Right4(b->classification))
        continue;
      auto finding = std::make_unique<C점검결과>(a->serial);
      finding->dosage = a->dosage;
      finding->dpDosage = b->dosage;
      finding->counterpart.FromRequest(request.header);
      finding->check.EXM_KND_CD = kKind;
      finding->check.EXM_TY = "L";
      finding->check.EXM_RST_GRD = FirstCharacter(a->grade) == "A" ? "A" : "B";
      finding->check.EXM_RST_TXT = ToWire(local_message::kEfficacyDuplicate);
      finding->check.SEFT_INFM = ToWire(CleanNotice(a->notice));
      results.list.AddTail(std::move(finding));
    }
  }
  return true;
}

}  // namespace check
