// The older result window's detail pane, as a table of findings.
#include "results/older/OlderDetail.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/text/Text.h"
#include "tests/results/support/Cp949Text.h"
#include "tests/results/support/TestFinding.h"

using namespace results;
using check::C점검결과;
using resultstest::Cp;
using resultstest::MakeFinding;
using resultstest::Wd;

namespace {

// The daily dose is the dose per administration times the times per day. For 1.5 × 3 = 4.5 it
// prints as "    4.500", nine characters with three decimals. A dose of 0 or a non-number leaves
// both the dose and the days empty.
TEST(OlderDetail, DoseDatesAndTheMarkedPart) {
  struct Case {
    const char* name;
    const char* message;
    const char* dose;  // per administration
    const char* times;
    const char* days;
    const char* date;
    const char* time;
    std::u16string doseText, daysText, dateText, sentAt;
    int markFrom, markLength;
  } cases[] = {
      {"1.5 three times", "[병용금기] 내용", "1.5", "3", "7", "20241231", "093015", u"    4.500", u"7",
       u"2024-12-31", u"2024-12-31 09:30:15", 0, 6},
      {"no dose", "앞 [중복] 뒤", "0", "3", "7", "20241231", "", u"", u"", u"2024-12-31", u"2024-12-31", 2,
       4},
      {"a dose that is no number", "내용", "x", "3", "7", "", "093015", u"", u"", u"", u" 09:30:15", -1, 0},
      {"nothing at all", "", "", "", "", "", "", u"", u"", u"", u"", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the message is set here. The entered drug name checked further down comes from
    // MakeFinding's defaults.
    std::unique_ptr<C점검결과> r = MakeFinding({.message = c.message});
    r->dosage.CMPT_NM = Cp(u"성분 A");
    r->dpDosage.CMPT_NM = Cp(u"성분 B");
    r->dpDosage.FQ1_MDQTY = c.dose;
    r->dpDosage.DD1_MDC_FQ = c.times;
    r->dpDosage.TOT_MDC_DD = c.days;
    r->check.SEFT_INFM = Cp(u"안전성 정보");
    r->counterpart.DP_CPMD_DD = c.date;
    r->counterpart.DP_CPMD_HMS = c.time;
    r->counterpart.DP_PRSC_ADM_NM = Cp(u"처방 병원");
    r->counterpart.DP_CPMD_PHMC_NM = Cp(u"약사");
    const OlderDetail d = MakeOlderDetail(*r);
    // The pane always has 18 fields, even when every input is empty.
    EXPECT_EQ(d.fields.size(), 18u);
    EXPECT_EQ(d.Text(kDetailDailyDose), c.doseText);
    EXPECT_EQ(d.Text(kDetailTotalDays), c.daysText);
    EXPECT_EQ(d.Text(kDetailDispensedOn), c.dateText);
    EXPECT_EQ(d.Text(kDetailDispensedAt), c.sentAt);
    EXPECT_EQ(d.markFrom, c.markFrom);
    EXPECT_EQ(d.markLength, c.markLength);
    // The message goes through CP949 and back, so the check sees the same text the finding stores.
    EXPECT_EQ(d.Text(kDetailMessage), Wd(plat::Utf8ToCp949(c.message)));
    EXPECT_EQ(d.Text(kDetailDrugName), u"입력약 641900010");
    EXPECT_EQ(d.Text(kDetailOtherIngredient), u"성분 B");
    EXPECT_EQ(d.Text(kDetailNotice), u"안전성 정보");
    EXPECT_EQ(d.Text(kDetailPrescriber), u"처방 병원");
    EXPECT_EQ(d.Text(kDetailPharmacist), u"약사");
  }
}

}  // namespace
