// The prescription object's questions to the reference database: ChkPwCtdDrug and CheckAgeLimit.
#include "check/engine/PrescriptionQueries.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "check/objects/Prescription.h"
#include "tests/check/CheckTestSupport.h"
#include "tests/check/LocalCheckFixture.h"

namespace {

using tvxtest::ReferenceDbFixture;
using Strings = std::vector<std::string>;

class PrescriptionQueriesTest : public tvxtest::LocalCheckFixture {
 protected:
  void RemoveReference() {
    m_ref.reset();
    std::filesystem::remove(core::g_cfgDur->m_strRefDbPathUtf8);
  }
};

TEST_F(PrescriptionQueriesTest, ChkPwCtdDrug) {
  m_ref->Insert("TB_PREG", {{"CMPT_CD", "100101ATB"}, {"MSG", "임부금기"}});
  m_ref->Insert("TB_PREG", {{"CMPT_CD", "200101ATB"}, {"MSG", ReferenceDbFixture::kNull}});
  m_ref->Insert("TB_PREG", {{"CMPT_CD", "300101ATB"}, {"MSG", "later"}, {"ST_DD", "20200701"}});
  const struct {
    const char16_t* ingredient;
    const char16_t* date;
    int expected;
  } cases[] = {
      {u"100101ATB", u"20200601", 1},     {u"200101ATB", u"20200601", 0},  // NULL message: not listed
      {u"300101ATB", u"20200601", 0},     {u"300101ATB", u"20200701", 1},  // listed from July
      {u"400101ATB", u"20200601", 0},     {u"100101ATB", u"2020061", 13035},
      {u"100101ATB", u"20201301", 13035}, {u"100101ATB", u" 20200601", 13035},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check::ChkPwCtdDrug(c.ingredient, c.date), c.expected);
  EXPECT_TRUE(Errors().empty());

  // A rule of four columns fails the lookup: logged, and answered as a failure, not as "not listed".
  m_ref->SetRule("06", "SELECT G.CMPT_CD, G.GRD, G.SEQ, G.NTC FROM TB_PREG G WHERE G.CMPT_CD = '%s'");
  EXPECT_EQ(check::ChkPwCtdDrugLookup("100101ATB", "20200601"), 1000);
  EXPECT_EQ(check::ChkPwCtdDrug(u"100101ATB", u"20200601"), 11002);
  EXPECT_EQ(Errors(), (Strings{"[06] CPPSQLITE_ERROR[1000]: Invalid field index requested",
                               "[06] CPPSQLITE_ERROR[1000]: Invalid field index requested"}));

  RemoveReference();
  m_sink->entries.clear();
  EXPECT_EQ(check::ChkPwCtdDrug(u"100101ATB", u"2020061"), 13035);
  EXPECT_TRUE(Errors().empty());  // nothing was opened
  EXPECT_EQ(check::ChkPwCtdDrug(u"100101ATB", u"20200601"), 12005) << "no reference data yet";
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(PrescriptionQueriesTest, CheckAgeLimit) {
  m_ref->Insert("TB_AGE", {{"CMPT_CD", "100101ATB"}, {"AGE", "12"}, {"AGE_UNIT", "3"}, {"OP", "<"}});
  m_ref->Insert("TB_AGE", {{"MDS_CD", "B00000002"}, {"AGE", "65"}, {"AGE_UNIT", "3"}, {"OP", ">="}});
  const struct {
    const char16_t* jumin;
    const char16_t* date;
    const char16_t* ingredient;
    const char16_t* code;
    int expected;
  } cases[] = {
      {u"1005123234567", u"20200601", u"100101ATB", u"A00000001", 1},         // 10 years old
      {u"8005121234567", u"20200601", u"100101ATB", u"A00000001", 0},         // 40 years old
      {u" 1005123234567 ", u" 20200601\t", u" 100101ATB", u"A00000001 ", 1},  // trimmed
      {u"5005121234567", u"20200601", u"900101ATB", u"B00000002", 1},         // by drug code, 70 years old
      {u"1045123234567", u"20200601", u"100101ATB", u"A00000001", 0},         // foreign resident: not checked
      {u"100512323456", u"20200601", u"100101ATB", u"A00000001", 13000},
      {u"10051232345X7", u"20200601", u"100101ATB", u"A00000001", 13000},
      {u"1005123234567", u"20201301", u"100101ATB", u"A00000001", 13022},
      {u"1005123234567", u"", u"100101ATB", u"A00000001", 13022},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check::CheckAgeLimit(c.jumin, c.date, c.ingredient, c.code), c.expected);
  EXPECT_TRUE(Errors().empty());

  // A rule that cannot be read to its end says nothing about the drug.
  m_ref->SetRule("01", "SELECT A.SEQ, A.AGE FROM TB_AGE A WHERE A.CMPT_CD = '%s'");
  EXPECT_EQ(check::CheckAgeLimit(u"1005123234567", u"20200601", u"100101ATB", u"A00000001"), 11002);
  m_ref->RemoveRule("01");
  EXPECT_EQ(check::CheckAgeLimit(u"1005123234567", u"20200601", u"100101ATB", u"A00000001"), 11002);
  RemoveReference();
  EXPECT_EQ(check::CheckAgeLimit(u"1005123234567", u"20200601", u"100101ATB", u"A00000001"), 12005);
}

// "Not contraindicated" is an answer about the patient: when a rule row applies to the drug but cannot
// be judged for the patient, there is no such answer.
TEST_F(PrescriptionQueriesTest, CheckAgeLimitCannotAnswerForARowItCannotJudge) {
  m_ref->Insert("TB_AGE", {{"CMPT_CD", "100101ATB"}, {"AGE", "12"}, {"AGE_UNIT", "3"}, {"OP", "<"}});
  m_ref->Insert("TB_AGE", {{"CMPT_CD", "300101ATB"}, {"AGE", "12"}, {"AGE_UNIT", "9"}, {"OP", "<"}});
  const struct {
    const char* name;
    const char16_t* jumin;
    const char16_t* ingredient;
    int expected;
    size_t logged;  // error lines
  } cases[] = {
      {"an unknown age unit", u"1005123234567", u"300101ATB", 11002, 1},
      // A resident number that gives no birth date is refused as such, rule or not: the reference data
      // is not damaged.
      {"a birth date in month 13", u"8013121234567", u"100101ATB", 13000, 0},
      {"a birth date in month 13 and no rule row", u"8013121234567", u"200101ATB", 13000, 0},
      {"no century for the 7th character 9 and the 3rd 2", u"8025129234567", u"100101ATB", 13000, 0},
      {"a foreign resident, whom the age rules pass over", u"8035125234567", u"100101ATB", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_sink->entries.clear();
    EXPECT_EQ(check::CheckAgeLimit(c.jumin, u"20200601", c.ingredient, u"A00000001"), c.expected);
    EXPECT_EQ(Errors().size(), c.logged) << "the log says why the reference data could not answer";
  }
}

// A question whose rule runs past the check's budget answers the unspecified failure, as a whole check
// does: the reference data is not known to be damaged, only too costly to ask.
TEST_F(PrescriptionQueriesTest, AQuestionCutByTheBudgetDoesNotCallTheReferenceDataDamaged) {
  const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ";
  m_ref->SetRule("06", endless + "SELECT x, 'i', 1, 'n', 'm' FROM c WHERE x = 0 AND '%s' <> ''");
  m_ref->SetRule("01", endless + "SELECT x, 50, 3, 'n', 'B', '', '세', '>' FROM c WHERE '%s' <> ''");
  EXPECT_EQ(check::ChkPwCtdDrug(u"100101ATB", u"20200601"), 10001);
  EXPECT_EQ(check::CheckAgeLimit(u"1005123234567", u"20200601", u"100101ATB", u"A00000001"), 10001);
  EXPECT_EQ(Errors().size(), 2u) << "the log says which rule was cut";
}

TEST_F(PrescriptionQueriesTest, ThroughThePrescriptionsDispatchMap) {
  m_ref->Insert("TB_PREG", {{"CMPT_CD", "100101ATB"}, {"MSG", "임부금기"}});
  m_ref->Insert("TB_AGE", {{"CMPT_CD", "100101ATB"}, {"AGE", "12"}, {"AGE_UNIT", "3"}, {"OP", "<"}});
  automation::ObjectRef object = automation::MakeObject<check::CPrescription>();
  using automation::Variant;
  using tvxtest::Call;
  EXPECT_EQ(Call(*object, u"ChkPwCtdDrug", {Variant(u"100101ATB"), Variant(u"20200601")}).I4(), 1);
  EXPECT_EQ(Call(*object, u"chkpwctddrug", {Variant(u"200101ATB"), Variant(u"20200601")}).I4(), 0);
  EXPECT_EQ(Call(*object, u"ChkPwCtdDrug", {Variant(u"100101ATB"), Variant(u"2020061")}).I4(), 13035);
  EXPECT_EQ(
      Call(*object, u"CheckAgeLimit",
           {Variant(u"1005123234567"), Variant(u"20200601"), Variant(u"100101ATB"), Variant(u"A00000001")})
          .I4(),
      1);
  EXPECT_EQ(
      Call(*object, u"CHECKAGELIMIT",
           {Variant(u"8005121234567"), Variant(u"20200601"), Variant(u"100101ATB"), Variant(u"A00000001")})
          .I4(),
      0);
  EXPECT_EQ(tvxtest::IdOf(*object, u"ChkPwCtdDrug"), 52);
  EXPECT_EQ(tvxtest::IdOf(*object, u"CheckAgeLimit"), 54);
}

}  // namespace
