// The pair ("00"), age ("01") and cost-effective strength ("05") checks through the engine.
#include <gtest/gtest.h>

#include "tests/check/LocalCheckFixture.h"

namespace {

using tvxtest::ReferenceDbFixture;
using Strings = std::vector<std::string>;

// Helpers that seed TB_PAIR rows with grade "C" and NUM 7, and TB_AGE rows with grade "B", the
// notice "age notice" and, unless given, the unit word "세".
class PairAgeStrengthTest : public tvxtest::LocalCheckFixture {
 protected:
  void Pair(const std::string& a, const std::string& b, const std::string& condition,
            const std::string& message = "", std::vector<std::pair<std::string, std::string>> more = {}) {
    std::vector<std::pair<std::string, std::string>> values = {
        {"CMPT_A", a}, {"CMPT_B", b}, {"CND", condition}, {"GRD", "C"}, {"MSG", message}, {"NUM", "7"}};
    values.insert(values.end(), more.begin(), more.end());
    m_ref->Insert("TB_PAIR", values);
  }
  void Age(const std::string& ingredient, const std::string& age, const std::string& unit,
           const std::string& op, const std::string& bracket = "", const std::string& word = "세") {
    m_ref->Insert("TB_AGE", {{"CMPT_CD", ingredient},
                             {"AGE", age},
                             {"AGE_UNIT", unit},
                             {"OP", op},
                             {"GRD", "B"},
                             {"NTC", "age notice"},
                             {"BRACKET", bracket},
                             {"UNIT_WORD", word}});
  }
};

// With three drugs the pairs are checked once each, in list order: 1/2, 1/3 and 2/3. The (C, A)
// row is still found for pair 1/3, and an empty message gives the default text 병용금기.
TEST_F(PairAgeStrengthTest, EveryPairOnceInListOrder) {
  Pair("100101ATB", "200101ATB", "1");
  Pair("300101ATB", "100101ATB", "1", "A with C");  // stored the other way round
  Pair("200101ATB", "300101ATB", "1", "B with C");
  Add("A00000001", "100101ATB");
  Add("B00000002", "200101ATB");
  Add("C00000003", "300101ATB");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Summary(), (Strings{"00 1/2 C 병용금기", "00 1/3 C A with C", "00 2/3 C B with C"}));

  const auto* first = Findings().front();
  EXPECT_EQ(first->check.EXM_TY, "L");
  EXPECT_EQ(first->dosage.MDS_CD, "A00000001");
  EXPECT_EQ(first->dpDosage.MDS_CD, "B00000002");
  EXPECT_EQ(first->dpDosage.TOT_MDC_DD, "3");
  EXPECT_EQ(first->m_nLocalInfo1, 7);
  EXPECT_EQ(first->counterpart.DP_PCPMD_TP_CD, "M");
  EXPECT_EQ(first->counterpart.DP_PRSC_DD, "20200601");
  EXPECT_EQ(first->counterpart.DP_PRSC_GRANT_NO, "2020060100001");
  EXPECT_TRUE(first->counterpart.DP_CPMD_DD.empty());  // a prescribing request has no dispensing part
  EXPECT_TRUE(first->check.RS_CD.empty());
  EXPECT_TRUE(first->PRSC_MGMT_NO.empty());
}

// A single drug forms no pair. Once B is added, the second Run reports the pair once, using the
// first of its two rows.
TEST_F(PairAgeStrengthTest, OneDrugRunsNoPairAndTheFirstRowOfAPairDecides) {
  Pair("100101ATB", "200101ATB", "1", "first");
  Pair("100101ATB", "200101ATB", "1", "second");
  Add("A00000001", "100101ATB");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Findings().empty());
  Add("B00000002", "200101ATB");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Summary(), (Strings{"00 1/2 C first"}));
}

// Condition 1 gives kind 00. Condition 2 gives 21 when FLAG is NULL and 22 otherwise, but 00 when
// the rule has no FLAG column. Condition 3 gives 23 only when the age window and sex both match.
// Any other condition gives an empty kind and an empty message.
TEST_F(PairAgeStrengthTest, ConditionsMakeTheKind) {
  // Patient: male, born 1980-05-12, 40 on the check date 2020-06-01.
  const struct {
    const char* condition;
    const char* message;
    const char* flag;  // FLAG column; "-" for the 12-column rule
    const char* age;   // condition 3
    const char* unit;
    const char* sex;
    const char* expected;  // summary, "" for no finding
  } cases[] = {
      {"1", "", "x", "", "", "", "00 1/2 C 병용금기"},
      {"1", "own text", "x", "", "", "", "00 1/2 C own text"},
      {"2", "flagged", ReferenceDbFixture::kNull.c_str(), "", "", "", "21 1/2 C flagged"},
      {"2", "flagged", "anything", "", "", "", "22 1/2 C flagged"},
      {"2", "flagged", "-", "", "", "", "00 1/2 C flagged"},
      {"3", "window", "x", "41", "3", "A", "23 1/2 C window"},  // under 41 years
      {"3", "window", "x", "40", "3", "A", ""},                 // 40 is not under 40
      {"3", "window", "x", "40", "4", "M", "23 1/2 C window"},  // 40 or more, men
      {"3", "window", "x", "40", "4", "F", ""},                 // women only
      {"3", "window", "x", "12", "2", "A", ""},                 // younger than 12 months
      {"9", "ignored", "x", "", "", "", " 1/2 C "},             // unknown condition: empty kind and message
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.condition) + " " + c.flag + " " + c.age + c.unit + c.sex);
    m_ref->Exec("DELETE FROM TB_PAIR");
    // Reset in each case, since the "-" case replaces the rule.
    m_ref->SetRule("00", ReferenceDbFixture::DefaultRule("00"));
    if (std::string(c.flag) == "-") {
      std::string twelve = ReferenceDbFixture::DefaultRule("00");
      // Removes ", P.FLAG" (eight characters) from the default rule, leaving the twelve-column
      // form.
      twelve.replace(twelve.find(", P.FLAG"), 8, "");
      m_ref->SetRule("00", twelve);
    }
    // In the "-" case the row still stores "x" in FLAG; only the rule stops selecting it.
    Pair("100101ATB", "200101ATB", c.condition, c.message,
         {{"FLAG", std::string(c.flag) == "-" ? "x" : c.flag},
          {"AGE", c.age},
          {"AGE_UNIT", c.unit},
          {"SEX", c.sex}});
    m_request.results.list.RemoveAll();
    m_request.medicines.RemoveAll();
    Add("A00000001", "100101ATB");
    Add("B00000002", "200101ATB");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Summary(), *c.expected ? Strings{c.expected} : Strings{});
  }
  EXPECT_TRUE(Errors().empty());
}

// With ONEDAY set, the grade becomes A when drug A's ingredient has B as its seventh character and
// drug A runs one day. If A's seventh character is B but its days differ, the pair keeps grade C
// without drug B being looked at. Otherwise drug B is tested in the same way.
TEST_F(PairAgeStrengthTest, OneDayGradeRule) {
  const struct {
    const char* ingredientA;
    const char* daysA;
    const char* ingredientB;
    const char* daysB;
    const char* grade;
  } cases[] = {
      {"100101BTB", "1", "200101ATB", "5", "A"},  // A's 7th character is B, one day
      {"100101BTB", "3", "200101BTB", "1", "C"},  // A decides: three days; B is not looked at
      {"100101ATB", "5", "200101BTB", "1", "A"},  // B's 7th character is B, one day
      {"100101ATB", "1", "200101ATB", "1", "C"},  // no B at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ingredientA) + c.daysA + c.ingredientB + c.daysB);
    m_ref->Exec("DELETE FROM TB_PAIR");
    Pair(c.ingredientA, c.ingredientB, "1", "", {{"ONEDAY", "1"}});
    m_request.results.list.RemoveAll();
    m_request.medicines.RemoveAll();
    // Dose "1", once a day, for the case's number of days.
    Add("A00000001", c.ingredientA, "1", "1", c.daysA);
    Add("B00000002", c.ingredientB, "1", "1", c.daysB);
    Run();
    ASSERT_EQ(Findings().size(), 1u);
    EXPECT_EQ(Findings()[0]->check.EXM_RST_GRD, c.grade);
  }
}

// Quotes and "\n" are removed from the notice but "\r" stays, so "say \"no\"\r\nnever\n" becomes
// "say no\rnever". The age goes into m_strLocalInfo1 as text and into m_nLocalInfo2 as a number,
// and the age unit goes into m_nLocalInfo3.
TEST_F(PairAgeStrengthTest, PairNoticeAndWorkingFields) {
  Pair("100101ATB", "200101ATB", "3", "window",
       {{"NTC", "say \"no\"\r\nnever\n"}, {"AGE", "65"}, {"AGE_UNIT", "3"}, {"SEX", "A"}});
  Add("A00000001", "100101ATB");
  Add("B00000002", "200101ATB");
  Run();
  ASSERT_EQ(Findings().size(), 1u);
  const auto* f = Findings()[0];
  EXPECT_EQ(f->check.SEFT_INFM, "say no\rnever");
  EXPECT_EQ(f->m_strLocalInfo1, "65");
  EXPECT_EQ(f->m_nLocalInfo2, 65);
  EXPECT_EQ(f->m_nLocalInfo3, 3);
  EXPECT_TRUE(f->m_strLocalInfo2.empty());
  EXPECT_TRUE(f->m_strLocalInfo3.empty());
}

TEST_F(PairAgeStrengthTest, PairRowWithTooFewColumnsGivesNothingAndTheNextPairGoesOn) {
  // Columns 0-10 only: reading column 11 fails for every pair, each pair is skipped and logged.
  m_ref->SetRule("00",
                 "SELECT P.SEQ, P.CMPT_A, P.NUM, P.CMPT_B, P.NTC, P.AGE, P.AGE_UNIT, P.SEX, P.CND, P.GRD, "
                 "P.MSG FROM TB_PAIR P WHERE P.CMPT_A = '%s' AND P.CMPT_B = '%s'");
  Pair("100101ATB", "200101ATB", "1");
  Pair("100101ATB", "300101ATB", "1");
  Age("100101ATB", "50", "3", "<");
  Add("A00000001", "100101ATB");
  Add("B00000002", "200101ATB");
  Add("C00000003", "300101ATB");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Summary(), (Strings{"01 1 B 50세 연령금기"}));  // the walk went on
  const Strings errors = Errors();
  // Two errors, as many as there are stored pairs.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "[00] CPPSQLITE_ERROR[1000]: Invalid field index requested");
}

// The message is built from the age, the unit word, the bracket text in square brackets when
// present, and then 연령금기. For example, 30, "세 초과" and "소아 제외" give "30세 초과[소아 제외]연령금기".
TEST_F(PairAgeStrengthTest, AgeRowsWithAndWithoutBracketText) {
  Age("100101ATB", "50", "3", "<");                          // 40 < 50: applies
  Age("100101ATB", "12", "2", "<", "", "개월");              // not younger than 12 months: no
  Age("100101ATB", "30", "5", ">", "소아 제외", "세 초과");  // 40 > 30: applies, bracket text
  Add("A00000001", "100101ATB");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Summary(), (Strings{"01 1 B 50세 연령금기", "01 1 B 30세 초과[소아 제외]연령금기"}));
  const auto* f = Findings()[1];
  // m_strLocalInfo1 holds the age with its unit word, in CP949. The age and the unit code go into
  // the two number fields.
  EXPECT_EQ(plat::Cp949ToUtf8(f->m_strLocalInfo1), "30세 초과");
  EXPECT_EQ(f->m_nLocalInfo2, 30);
  EXPECT_EQ(f->m_nLocalInfo3, 5);
  EXPECT_EQ(f->check.SEFT_INFM, "age notice");
  EXPECT_EQ(f->check.EXM_TY, "L");
  EXPECT_TRUE(f->DP_MDS_SNO_TP_CD.empty());
}

// With the broken rule in place, an empty error list shows that the age check never reached the
// database for this number.
TEST_F(PairAgeStrengthTest, AgeCheckSkipsForeignResidentsAndUncomputableRows) {
  Age("100101ATB", "50", "3", "<");
  Add("A00000001", "100101ATB");
  m_ref->SetRule("01", "SELECT %d");                        // would be refused and logged if it ran
  m_request.header.patient.PAT_JUMIN_NO = "8045125234567";  // 3rd character 4
  Run();
  EXPECT_TRUE(Findings().empty());
  EXPECT_TRUE(Errors().empty());

  // The default rule is restored, so the one error here comes from the birth date alone, and there
  // is no finding.
  m_ref->SetRule("01", ReferenceDbFixture::DefaultRule("01"));
  m_request.header.patient.PAT_JUMIN_NO = "8025129234567";  // 7th 9, 3rd 2: no birth date
  Run();
  EXPECT_TRUE(Findings().empty());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("[01] 출생일을 산출할 수 없습니다."), std::string::npos);

  // An unknown age unit makes its row not applicable; the rows after it are still read.
  m_sink->entries.clear();
  m_request.header.patient.PAT_JUMIN_NO = "8005121234567";
  m_ref->Exec("DELETE FROM TB_AGE");
  Age("100101ATB", "50", "7", "<");
  Age("100101ATB", "60", "3", "<");
  Run();
  // The unit "7" row is skipped with one error, and the 60-year row (40 < 60) still gives a
  // finding.
  EXPECT_EQ(Summary(), (Strings{"01 1 B 60세 연령금기"}));
  EXPECT_EQ(Errors(), (Strings{"[01] 정의 되지 않은 연령 단위입니다."}));
}

// With only seven columns the first age row fails. The error stops everything after it in this
// Run, yet Run still returns 0.
TEST_F(PairAgeStrengthTest, AgeRowWithTooFewColumnsStopsTheWalk) {
  m_ref->SetRule("01",
                 "SELECT A.SEQ, A.AGE, A.AGE_UNIT, A.NTC, A.GRD, A.BRACKET, A.UNIT_WORD FROM TB_AGE A "
                 "WHERE A.CMPT_CD = '%s'");
  Age("100101ATB", "50", "3", "<");
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"MULTIPLE", "1"}});
  Add("A00000001", "100101ATB");
  Add("B00000002", "200101ATB");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Findings().empty());  // neither "05" of the drug nor the second drug ran
  EXPECT_EQ(Errors(), (Strings{"[01] CPPSQLITE_ERROR[1000]: Invalid field index requested"}));
}

// The cases follow a rule of the dose being an exact multiple of MULTIPLE. 2/2, 4/2, 3/1.5 and 0/2
// give findings, while 1/2 and 2.5/1 do not, and a zero or non-numeric multiple never does.
TEST_F(PairAgeStrengthTest, StrengthMultiples) {
  const struct {
    const char* dose;
    const char* multiple;
    bool finding;
  } cases[] = {
      {"2.0000", "2", true}, {"1.0000", "2", false}, {"4.0000", "2", true},  {"2.5000", "1", false},
      {"0.0000", "2", true}, {"2.0000", "0", false}, {"2.0000", "x", false}, {"3.0000", "1.5", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dose) + " / " + c.multiple);
    m_ref->Exec("DELETE FROM TB_STRENGTH");
    // Each case replaces the only strength row and the drug list, so the single drug is always
    // serial 1.
    m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"INFO", "info1"}, {"MULTIPLE", c.multiple}});
    m_request.results.list.RemoveAll();
    m_request.medicines.RemoveAll();
    Add("A00000001", "100101ATB", c.dose);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Summary(), c.finding ? Strings{"05 1 D 비용효과적인 함량 사용대상 의약품"} : Strings{});
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PairAgeStrengthTest, StrengthFirstQualifyingRowAndClass04) {
  // With dose 2, the multiple-3 row does not qualify and the multiple-1 row does, so it is the one
  // reported. The multiple-2 row also qualifies but gives no second finding.
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"INFO", "skip"}, {"MULTIPLE", "3"}});
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"INFO", "first"}, {"MULTIPLE", "1"}});
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"INFO", "second"}, {"MULTIPLE", "2"}});
  Add("A00000001", "100101ATB", "2.0000");
  Run();
  ASSERT_EQ(Findings().size(), 1u);
  const auto* f = Findings()[0];
  // The row's INFO ends up in m_strLocalInfo2, and no notice text is set.
  EXPECT_EQ(f->m_strLocalInfo2, "first");
  EXPECT_TRUE(f->m_strLocalInfo1.empty());
  EXPECT_TRUE(f->check.SEFT_INFM.empty());
  EXPECT_EQ(f->dosage.FQ1_MDQTY, "2.0000");

  m_request.results.list.RemoveAll();
  // Classification code "04" turns the strength check off for the same drug and dose.
  m_request.header.prescription.PRSC_CPMD_CL_CD = "04";
  Run();
  EXPECT_TRUE(Findings().empty());
}

}  // namespace
