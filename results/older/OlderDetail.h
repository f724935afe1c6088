#pragma once
// The detail pane of the older result window: the eighteen read-only fields that show a finding's two
// drugs, its message (the bracketed part marked), its drug notice, the other drug's daily dose and
// days, and both sides of the other prescription. Worked out from the finding alone, without widgets.
#include <string>
#include <vector>

#include "check/records/CheckResult.h"

namespace results {

// The fields, by control id.
enum OlderDetailId : int {
  kDetailDrugName = 1094,         // "입 력 약 품": the first drug
  kDetailIngredient = 1095,       // "성분명" of the first drug
  kDetailOtherDrugName = 1083,    // "복 용 약 품": the second drug
  kDetailOtherIngredient = 1093,  // "성분명" of the second drug
  kDetailMessage = 1096,          // "DUR점검내용"
  kDetailDailyDose = 1085,        // "1일투여량"
  kDetailTotalDays = 1086,        // "총투여일수"
  kDetailPrescribedOn = 1087,     // "처방일자"
  kDetailDispensedOn = 1088,      // "조제일자"
  kDetailNotice = 1018,           // "약품상세정보", several lines
  kDetailPrescriber = 1035,       // "처방기관종별": the prescribing institution
  kDetailPrescriberTel = 1090,    // "연락처"
  kDetailDoctor = 1089,           // "처방의료인"
  kDetailPrescribedAt = 1073,     // "전송시각": prescription date and time
  kDetailDispenser = 1030,        // "조제기관명"
  kDetailDispenserTel = 1092,     // "연락처"
  kDetailPharmacist = 1091,       // "조제약사"
  kDetailDispensedAt = 1074,      // "전송시각": dispensing date and time
};

struct OlderDetail {
  struct Field {
    int id;
    std::u16string text;
  };
  std::vector<Field> fields;  // all eighteen, in the order the pane fills them
  // The marked part of the message (bold, red): from the first "[" through the first "]" after it;
  // -1 when the message has none.
  int markFrom = -1;
  int markLength = 0;

  // The text of a field (empty for an id that is none of them).
  std::u16string Text(int id) const;
};

OlderDetail MakeOlderDetail(const check::C점검결과& result);

}  // namespace results
