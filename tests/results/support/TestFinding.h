#pragma once
// One finding as the check path hands it to a result window, described by the fields the result tests
// vary: its grade, type, message and kind, the drug pair, the marker and a reason already given. The
// drugs are named after their codes ("입력약 <code>", "복용약 <code>") and their ingredients get the
// code and "C".
#include <memory>
#include <string>

#include "check/records/CheckResult.h"
#include "platform/text/Text.h"
#include "tests/results/support/Cp949Text.h"

namespace resultstest {

struct Finding {
  const char* grade = "B";
  const char* type = "M";
  const char* message = "[병용금기] 함께 쓰지 않음";
  const char* kind = "07";
  const char* drugA = "641900010";
  const char* drugB = "642100020";
  const char* marker = "";
  std::u16string code = {};
  std::u16string text = {};
};

inline std::unique_ptr<check::C점검결과> MakeFinding(const Finding& f) {
  auto r = std::make_unique<check::C점검결과>();
  r->check.EXM_RST_GRD = f.grade;
  r->check.EXM_TY = f.type;
  r->check.EXM_RST_TXT = plat::Utf8ToCp949(f.message);
  r->check.EXM_KND_CD = f.kind;
  r->dosage.MDS_CD = f.drugA;
  r->dosage.MDS_NM = Cp(u"입력약 ") + f.drugA;
  r->dosage.CMPT_CD = std::string(f.drugA) + "C";
  r->dpDosage.MDS_CD = f.drugB;
  r->dpDosage.MDS_NM = Cp(u"복용약 ") + f.drugB;
  r->dpDosage.CMPT_CD = std::string(f.drugB) + "C";
  r->m_strLocalInfo3 = f.marker;
  r->check.RS_CD = Cp(f.code);
  r->check.RS_TXT = Cp(f.text);
  return r;
}

}  // namespace resultstest
