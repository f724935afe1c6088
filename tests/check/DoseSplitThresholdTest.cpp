// The daily-dose ("03") and period ("04") checks with their evaluations, the split-dose caution ("24")
// and the age threshold ("25") through the engine.
#include <gtest/gtest.h>

#include "tests/check/LocalCheckFixture.h"

namespace {

using tvxtest::ReferenceDbFixture;
using Strings = std::vector<std::string>;

// Adds helpers that write dose and period limit rows and clear one run's output, so a test can run
// several cases against the same header and reference rows.
class DoseSplitThresholdTest : public tvxtest::LocalCheckFixture {
 protected:
  // Writes one TB_DDOSE row with age unit code "3" throughout; the default age "0" and empty
  // condition make it a general row, and the maximum plus "mg" is the text the finding's summary
  // shows, as in "6mg".
  void DailyLimit(const std::string& ingredient, const std::string& group, const std::string& conversion,
                  const std::string& maximum, const std::string& age = "0", const std::string& condition = "",
                  const std::string& detail = "상세") {
    // The conversion quantity multiplies the daily amount before it is compared with the maximum:
    // 1.5 x 1 a day at conversion 2 counts as 3.
    m_ref->Insert("TB_DDOSE", {{"GNL_NM_CD", ingredient},
                               {"SME_CMPN_GRP_TP_CD", group},
                               {"CHC_CRTR_CMPN_QTY", conversion},
                               {"DY1_MAX_INJC_CRTR_QTY", maximum},
                               {"DY1_MAX_INJC_TXT", maximum + "mg"},
                               {"DTL_TXT", detail},
                               {"PRCL_AGE", age},
                               {"PRCL_AGE_UNIT_CD", "3"},
                               {"CND_CD", condition}});
  }
  // Writes one TB_PERIOD row whose detail text "기간 " plus the maximum is what Notices() returns
  // for a period finding.
  void PeriodLimit(const std::string& ingredient, const std::string& maximum, const std::string& age = "0",
                   const std::string& condition = "") {
    m_ref->Insert("TB_PERIOD", {{"CMPT_CD", ingredient},
                                {"MAX_INJC_TRM_DDCNT", maximum},
                                {"DTL_TXT", "기간 " + maximum},
                                {"PRCL_AGE", age},
                                {"PRCL_AGE_UNIT_CD", "3"},
                                {"CND_CD", condition}});
  }
  // Clears findings, medicines and recorded log entries but keeps the header and the reference
  // rows, so each sub-case starts from the same patient and limits.
  void Reset() {
    m_request.results.list.RemoveAll();
    m_request.medicines.RemoveAll();
    m_sink->entries.clear();
  }
  // Each finding's notice text, converted from CP949 to UTF-8, in the order Findings() gives them.
  std::vector<std::string> Notices() const {
    std::vector<std::string> out;
    for (const auto* f : Findings())
      out.push_back(plat::Cp949ToUtf8(f->check.SEFT_INFM));
    return out;
  }
};

// Daily doses of one same-ingredient group add up: each medicine's dose x times a day x its row's
// conversion is summed and compared with the group's maximum.
TEST_F(DoseSplitThresholdTest, DailyDoseOfAGroupAddsUp) {
  DailyLimit("100101ATB", "G1", "1", "6");
  // An empty detail text, so the group's notice depends on which rows take part.
  DailyLimit("200101ATB", "G1", "2", "6", "0", "", "");
  // 1 x 1 x 3 + 1.5 x 2 x 1 = 6: exactly the maximum.
  Add("A00000001", "100101ATB", "1.0000", "3.000", "3", "가약");
  // 1.5 x 1 a day x conversion 2 = 3, added to the first row's 1 x 3 x 1 = 3.
  Add("B00000002", "200101ATB", "1.5000", "1.000", "3", "나약");
  Run();
  EXPECT_TRUE(Findings().empty());

  // One unit more: 7 > 6, one finding counting both, on the first row's medicine.
  Reset();
  Add("A00000001", "100101ATB", "1.0000", "3.000", "3", "가약");
  Add("B00000002", "200101ATB", "1.5000", "1.000", "3", "나약");
  // 1 x 1 x 1 = 1 more, bringing the group to 7.
  Add("C00000003", "300101ATB", "1.0000", "1.000", "3", "다약");
  DailyLimit("300101ATB", "G1", "1", "100");  // a later row of the group with a higher limit
  Run();
  // The reported maximum stays 6mg although the third medicine's own row allows 100, and the count
  // covers all three medicines.
  EXPECT_EQ(Summary(), (Strings{"03 1 A 1일 최대투여량: 6mg (3품목)"}));
  // The notice joins the medicine names with ", ", then two spaces, then the detail text.
  EXPECT_EQ(Notices(), (Strings{"가약, 나약, 다약  상세"}));
  const auto* f = Findings()[0];
  EXPECT_EQ(f->dosage.MDS_CD, "A00000001");
  EXPECT_EQ(f->check.EXM_TY, "L");
  // A daily-dose finding carries none of the three local info fields.
  EXPECT_TRUE(f->m_strLocalInfo1.empty() && f->m_strLocalInfo2.empty() && f->m_strLocalInfo3.empty());

  // A single medicine above its group's maximum; the detail text comes first non-empty in the group.
  Reset();
  // 4 x 1 x conversion 2 = 8 > 6 from a single medicine of the group.
  Add("B00000002", "200101ATB", "4.0000", "1.000", "3", "나약");
  Run();
  EXPECT_EQ(Summary(), (Strings{"03 1 A 1일 최대투여량: 6mg (1품목)"}));
  // Only this medicine's own row applies, and its detail is empty, so the notice ends in the two
  // spaces alone.
  EXPECT_EQ(Notices(), (Strings{"나약  "}));
}

// Which limit row a medicine keeps decides its limit: the first age-specific row whose condition the
// patient meets, else the general row with the lowest limit for the medicine. A row that exists,
// applies to the patient and is exceeded is never left out; none that applies gives no limit.
TEST_F(DoseSplitThresholdTest, TheLimitRowThatAppliesIsKept) {
  constexpr const char* kElderly = "5501011234567";  // 65 on the check date
  constexpr const char* kChild = "1501013234567";    // 5
  constexpr const char* kAdult = "8005121234567";    // 40
  // One limit row: of the daily dose ("03", by ingredient or by drug code, with its conversion) or of
  // the period ("04").
  struct LimitRow {
    // "03" writes a TB_DDOSE row, anything else a TB_PERIOD row.
    const char* kind;
    const char* limit;
    const char* age = "0";
    const char* condition = "";
    // Keys the row on MDS_CD with the drug code instead of the ingredient column.
    bool byDrugCode = false;
    // Used only by daily-dose rows; the maximum-fill case sets "2" to compare 3000 at conversion 1
    // (filled 1.0) with 3000 x 2 = 6000 against 4000 (filled 1.5), so 4000 is reported.
    const char* conversion = "1";
  };
  const struct {
    const char* name;
    const char* residentNo;
    std::vector<LimitRow> rows;
    const char* dose;  // per administration; 2 administrations a day
    const char* days;
    Strings expected;
  } cases[] = {
      {"an elderly maximum alone, 65 years old at 2,500 mg",
       kElderly,
       {{"03", "2000", "65", ">="}},
       "1250",
       "3",
       {"03 1 A 1일 최대투여량: 2000mg (1품목)"}},
      {"a child's longest period alone, 5 years old given 30 days",
       kChild,
       {{"04", "7", "12", "<"}},
       "1",
       "30",
       {"04 1 A 최대투여기간: 7일 (1품목)"}},
      {"two general maxima, by ingredient and by drug code, at 10 times the lower",
       kAdult,
       {{"03", "4000"}, {"03", "3000", "0", "", true}},
       "15000",
       "3",
       {"03 1 A 1일 최대투여량: 3000mg (1품목)"}},
      {"two general periods",
       kAdult,
       {{"04", "60"}, {"04", "30", "0", "", true}},
       "1",
       "45",
       {"04 1 A 최대투여기간: 30일 (1품목)"}},
      {"two general maxima in different reference quantities: the one the medicine fills the more",
       kAdult,
       {{"03", "3000"}, {"03", "4000", "0", "", true, "2"}},
       "1500",
       "3",
       {"03 1 A 1일 최대투여량: 4000mg (1품목)"}},
      {"a general maximum and a matching elderly one: the elderly one",
       kElderly,
       {{"03", "4000"}, {"03", "2000", "65", ">="}},
       "1250",
       "3",
       {"03 1 A 1일 최대투여량: 2000mg (1품목)"}},
      {"a general period and a matching child's one",
       kChild,
       {{"04", "30"}, {"04", "7", "12", "<"}},
       "1",
       "10",
       {"04 1 A 최대투여기간: 7일 (1품목)"}},
      {"a general maximum and an elderly one the patient does not meet: the general one",
       kAdult,
       {{"03", "4000"}, {"03", "2000", "65", ">="}},
       "1250",
       "3",
       {}},
      {"the same at 5,000 mg",
       kAdult,
       {{"03", "4000"}, {"03", "2000", "65", ">="}},
       "2500",
       "3",
       {"03 1 A 1일 최대투여량: 4000mg (1품목)"}},
      {"only an elderly maximum, 40 years old: none applies",
       kAdult,
       {{"03", "2000", "65", ">="}},
       "1250",
       "3",
       {}},
      {"only a child's period, 40 years old: none applies", kAdult, {{"04", "7", "12", "<"}}, "1", "30", {}},
      {"no limit rows", kElderly, {}, "15000", "300", {}},
  };
  // Each case empties both limit tables first so no row of an earlier case is still there to
  // apply.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_ref->Exec("DELETE FROM TB_DDOSE");
    m_ref->Exec("DELETE FROM TB_PERIOD");
    for (const LimitRow& row : c.rows) {
      const bool dose = row.kind == std::string("03");
      // Drug-code rows name the one drug every case adds; ingredient rows use GNL_NM_CD in
      // TB_DDOSE but CMPT_CD in TB_PERIOD.
      const std::pair<std::string, std::string> by =
          row.byDrugCode ? std::pair{"MDS_CD", "A00000001"}
                         : std::pair{dose ? "GNL_NM_CD" : "CMPT_CD", "100101ATB"};
      if (dose)
        m_ref->Insert("TB_DDOSE", {by,
                                   {"SME_CMPN_GRP_TP_CD", "G1"},
                                   {"CHC_CRTR_CMPN_QTY", row.conversion},
                                   {"DY1_MAX_INJC_CRTR_QTY", row.limit},
                                   {"DY1_MAX_INJC_TXT", std::string(row.limit) + "mg"},
                                   {"PRCL_AGE", row.age},
                                   {"PRCL_AGE_UNIT_CD", "3"},
                                   {"CND_CD", row.condition}});
      else
        m_ref->Insert("TB_PERIOD", {by,
                                    {"MAX_INJC_TRM_DDCNT", row.limit},
                                    {"PRCL_AGE", row.age},
                                    {"PRCL_AGE_UNIT_CD", "3"},
                                    {"CND_CD", row.condition}});
    }
    Reset();
    m_request.header.patient.PAT_JUMIN_NO = c.residentNo;
    Add("A00000001", "100101ATB", c.dose, "2.000", c.days);
    // A run whose rows apply or not returns 0 either way; only the summary differs.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Summary(), c.expected);
    EXPECT_TRUE(Errors().empty());
  }
  // Seven columns: no age columns, every row general.
  m_request.header.patient.PAT_JUMIN_NO = kAdult;
  // The rule is a query with '%s' for the ingredient; with these seven columns there are no age
  // columns to read.
  m_ref->SetRule("03",
                 "SELECT D.GNL_NM_CD, D.SME_CMPN_GRP_TP_CD, D.CHC_CRTR_CMPN_QTY, D.DY1_MAX_INJC_CRTR_QTY, "
                 "D.DY1_MAX_INJC_TXT, D.DTL_TXT, D.OFFR_MSG FROM TB_DDOSE D WHERE D.GNL_NM_CD = '%s'");
  m_ref->Exec("DELETE FROM TB_DDOSE");
  // The age and condition stored here are not selected, so the row counts as general and its limit
  // of 2 applies.
  DailyLimit("100101ATB", "G1", "1", "2", "18", ">=");
  Reset();
  Add("A00000001", "100101ATB");
  Run();
  EXPECT_EQ(Summary(), (Strings{"03 1 A 1일 최대투여량: 2mg (1품목)"}));
  // Eight columns without the age names: a missing name is an error of the rule, nothing is kept.
  m_ref->SetRule("03",
                 "SELECT D.GNL_NM_CD, D.SME_CMPN_GRP_TP_CD, D.CHC_CRTR_CMPN_QTY, D.DY1_MAX_INJC_CRTR_QTY, "
                 "D.DY1_MAX_INJC_TXT, D.DTL_TXT, D.OFFR_MSG, D.SEQ FROM TB_DDOSE D WHERE D.GNL_NM_CD = '%s'");
  // The eighth column is SEQ, not an age name, so reading the age fields by name fails.
  Reset();
  Add("A00000001", "100101ATB");
  Run();
  EXPECT_TRUE(Findings().empty());
  // The error carries the check code in brackets, then the SQLite wrapper's message.
  EXPECT_EQ(Errors(), (Strings{"[03] CPPSQLITE_ERROR[1000]: Invalid field name requested"}));
}

// Periods of medicines with one ingredient add up only when the dose and times a day match.
TEST_F(DoseSplitThresholdTest, PeriodsOfOneIngredientAtOneDose) {
  PeriodLimit("100101ATB", "30");
  // 20 + 15 = 35 days at 1 x 3 a day against a 30-day limit.
  Add("A00000001", "100101ATB", "1.0000", "3.000", "20");
  Add("B00000002", "100101ATB", "1.0000", "2.000", "15");
  Run();
  EXPECT_EQ(Summary(), (Strings{"04 1 A 최대투여기간: 30일 (2품목)"}));
  EXPECT_EQ(Notices(), (Strings{"기간 30"}));

  Reset();
  Add("A00000001", "100101ATB", "1.0000", "3.000", "20");
  // 0.5 x 3 differs from 1 x 3, so the 20 and 15 days are measured apart and each is within 30.
  Add("B00000002", "100101ATB", "0.5000", "3.000", "15");  // another dose
  Run();
  EXPECT_TRUE(Findings().empty());

  // One medicine too long, under an age row the patient matches (40 >= 18).
  m_ref->Exec("DELETE FROM TB_PERIOD");
  PeriodLimit("100101ATB", "30");
  // The age row applies to the 40-year-old and its 10 days replace the general 30, so 12 days
  // exceed it.
  PeriodLimit("100101ATB", "10", "18", ">=");
  Reset();
  Add("A00000001", "100101ATB", "1.0000", "3.000", "12");
  Run();
  EXPECT_EQ(Summary(), (Strings{"04 1 A 최대투여기간: 10일 (1품목)"}));

  // Four columns: general rows only, the single one kept.
  m_ref->SetRule("04",
                 "SELECT P.CMPT_CD, P.MAX_INJC_TRM_DDCNT, P.DTL_TXT, P.OFFR_MSG FROM TB_PERIOD P "
                 "WHERE P.CMPT_CD = '%s' AND P.PRCL_AGE = '18'");
  // The query returns only the row aged 18, read as general, so its 10 days still apply to 12.
  Reset();
  Add("A00000001", "100101ATB", "1.0000", "3.000", "12");
  Run();
  EXPECT_EQ(Summary(), (Strings{"04 1 A 최대투여기간: 10일 (1품목)"}));
}

// Split-dose caution: a dose with a fractional part is checked against the fractions listed in
// TB_SPLIT.
TEST_F(DoseSplitThresholdTest, SplitDoseFractions) {
  // An empty drug code by default, so the row is matched by ingredient alone.
  auto split = [&](const std::string& fraction, const std::string& notice, const std::string& code = "") {
    m_ref->Insert("TB_SPLIT",
                  {{"CMPT_CD", "100101ATB"}, {"MDS_CD", code}, {"FRACTION", fraction}, {"NTC", notice}});
  };
  const struct {
    std::vector<const char*> fractions;
    const char* dose;
    bool finding;
  } cases[] = {
      {{"0.5"}, "0.5000", false},  {{"0.25", "0.25"}, "0.5000", true}, {{"0.25", "99999"}, "0.5000", false},
      {{}, "0.5000", false},       {{"0.5"}, "1.5000", false},         {{"0.25"}, "1.5000", true},
      {{"0.25"}, "2.0000", false},  // a whole dose is never looked up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dose) + " " + std::to_string(c.fractions.size()));
    m_ref->Exec("DELETE FROM TB_SPLIT");
    int n = 0;
    for (const char* fraction : c.fractions)
      split(fraction, "분할 \"" + std::to_string(++n) + "\"");
    Reset();
    Add("A00000001", "100101ATB", c.dose);
    Run();
    // 0.5 and 1.5 share the fractional part 0.5 and give the same result against the same single
    // row.
    EXPECT_EQ(Summary(), c.finding ? Strings{"24 1 A 서방형제제 등 분할 주의"} : Strings{});
    if (c.finding) {
      EXPECT_EQ(Notices(), Strings{"분할 " + std::to_string(n)});  // the last row's notice
    }
  }
  m_ref->SetRule("24", "SELECT %d");  // would be logged if a whole dose were looked up
  Reset();
  Add("A00000001", "100101ATB", "2.0000");
  Run();
  // An empty error list shows the broken rule was never run for the whole dose.
  EXPECT_TRUE(Errors().empty());
}

// The age threshold counts whole years from the birth date in the resident number to the
// prescription date.
TEST_F(DoseSplitThresholdTest, AgeThresholdFromTheBirthday) {
  // The grade "BX" appears as "B" in the summary, and the quotes of the notice are dropped.
  m_ref->Insert(
      "TB_AGETH",
      {{"CMPT_CD", "100101ATB"}, {"AGE", "10"}, {"MSG", "10세 이상"}, {"NTC", "n\"1\""}, {"GRD", "BX"}});
  m_ref->Insert("TB_AGETH",
                {{"CMPT_CD", "100101ATB"}, {"AGE", "5"}, {"MSG", "5세 이상"}, {"NTC", ""}, {"GRD", ""}});
  m_request.header.patient.PAT_JUMIN_NO = "0005123234567";  // born 2000-05-12
  Add("A00000001", "100101ATB");
  // One day before the tenth birthday the patient is 9, so only the 5-year row applies.
  m_request.header.prescription.PRSC_DD = "20100511";
  Run();
  EXPECT_EQ(Summary(), (Strings{"25 1  5세 이상"}));
  Reset();
  Add("A00000001", "100101ATB");
  // On the birthday the patient is 10 and both rows apply, in the order inserted.
  m_request.header.prescription.PRSC_DD = "20100512";
  Run();
  EXPECT_EQ(Summary(), (Strings{"25 1 B 10세 이상", "25 1  5세 이상"}));
  EXPECT_EQ(Notices(), (Strings{"n1", ""}));

  // A foreign resident is not checked; a birth date that is no calendar date gives no finding.
  m_ref->SetRule("25", "SELECT %d");
  Reset();
  Add("A00000001", "100101ATB");
  m_request.header.patient.PAT_JUMIN_NO = "0045127234567";
  Run();
  EXPECT_TRUE(Findings().empty());
  EXPECT_TRUE(Errors().empty());
  // The default rule is restored before the invalid date, so the error below can come only from
  // the birth date.
  m_ref->SetRule("25", ReferenceDbFixture::DefaultRule("25"));
  m_request.header.patient.PAT_JUMIN_NO = "0013123234567";  // month 13
  Run();
  EXPECT_TRUE(Findings().empty());
  ASSERT_EQ(Errors().size(), 1u);
  // rfind with position 0 tests that the only error starts with this text.
  EXPECT_EQ(Errors()[0].rfind("[25] 출생일을 산출할 수 없습니다.", 0), 0u);
}

}  // namespace
