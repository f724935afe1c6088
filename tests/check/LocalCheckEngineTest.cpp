// The engine's driver and its rule query: opening the reference database, the walk and where it stops,
// the check date, and the safety of the rule statements.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/DurCfg.h"
#include "platform/Text.h"
#include "tests/check/LocalCheckFixture.h"

namespace {

using tvxtest::ReferenceDbFixture;
using Strings = std::vector<std::string>;

class LocalCheckEngineTest : public tvxtest::LocalCheckFixture {
 protected:
  void AgeRow(const std::string& ingredient, const std::string& start = "00000000",
              const std::string& end = "99991231") {
    ref->Insert("TB_AGE", {{"CMPT_CD", ingredient},
                           {"AGE", "50"},
                           {"AGE_UNIT", "3"},
                           {"OP", "<"},
                           {"GRD", "B"},
                           {"UNIT_WORD", "세"},
                           {"ST_DD", start},
                           {"END_DD", end}});
  }
};

TEST_F(LocalCheckEngineTest, NoMedicinesNoFindings) {
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Findings().empty());
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(check::g_strLocalMark.Get(), "L");
}

TEST_F(LocalCheckEngineTest, AMissingPairRuleEndsTheWalkAtTheFirstDrug) {
  ref->RemoveRule("00");
  AgeRow("100101ATB");
  Add("A00000001", "100101ATB");
  Add("B00000002", "100101ATB");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Findings().empty());
  EXPECT_TRUE(Errors().empty());  // a missing rule is not logged
}

TEST_F(LocalCheckEngineTest, ReferenceDatabaseThatCannotBeOpened) {
  const std::string path = core::g_cfgDur->m_strRefDbPathUtf8;
  ref.reset();
  std::filesystem::remove(path);
  Add("A00000001", "100101ATB");
  EXPECT_EQ(Run(), 11002);
  EXPECT_TRUE(Findings().empty());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind("SQLITE_CANTOPEN[14]: ", 0), 0u) << Errors()[0];
  EXPECT_FALSE(std::filesystem::exists(path));  // opened without create

  // The packaged copy is put back by the failed open; the next check uses it.
  const std::string unzip = plat::Utf16ToUtf8(core::g_cfgDur->m_strUnzipDir);
  std::filesystem::create_directories(unzip);
  {
    ReferenceDbFixture packaged(unzip + "m.db");
    packaged.Insert("TB_AGE", {{"CMPT_CD", "100101ATB"}, {"AGE", "50"}, {"AGE_UNIT", "3"}, {"OP", "<"}});
  }
  EXPECT_EQ(Run(), 11002);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Findings().size(), 1u);
}

TEST_F(LocalCheckEngineTest, TheCheckDateByRequestKind) {
  AgeRow("100101ATB", "20200602", "20200602");  // the dispensing date only
  Add("A00000001", "100101ATB");
  Run();
  EXPECT_TRUE(Findings().empty());
  request.header.PRSC_CPMD_CL_TP_CD = "P";
  Run();
  EXPECT_EQ(Summary(), (Strings{"01 1 B 50세 연령금기"}));
  const auto* f = Findings()[0];
  EXPECT_EQ(f->check.EXM_TY, "L");
}

TEST_F(LocalCheckEngineTest, ACheckDateThatIsNoCalendarDateChecksNothing) {
  AgeRow("100101ATB");
  Add("A00000001", "100101ATB");
  for (const char* date : {"20201301", "2020061", "", "2020O601"}) {
    request.header.prescription.PRSC_DD = date;
    sink->entries.clear();
    EXPECT_EQ(Run(), 0) << date;
    EXPECT_TRUE(Findings().empty()) << date;
    EXPECT_EQ(Errors().size(), 1u) << date;
  }
}

TEST_F(LocalCheckEngineTest, ValuesNeverChangeAStatement) {
  // A code that would widen the condition if it were pasted into the text finds nothing; a stored code
  // with a quote in it is found exactly.
  ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"MULTIPLE", "1"}});
  ref->Insert("TB_STRENGTH", {{"MDS_CD", "O'Brien01"}, {"MULTIPLE", "1"}});
  Add("X' OR '1'='1", "100101ATB");
  Add("X') OR 1=1 --", "100101ATB");
  Add("O'Brien01", "200101ATB");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Summary(), (Strings{"05 3 D 비용효과적인 함량 사용대상 의약품"}));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LocalCheckEngineTest, RefusedAndFailingRulesAreLoggedWithTheirKindAndNotRun) {
  const struct {
    const char* dsq;
    const char* logged;
  } cases[] = {
      {"SELECT S.MDS_CD, S.INFO, S.MULTIPLE FROM TB_STRENGTH S WHERE S.MDS_CD = %d",
       "[05] CPPSQLITE_ERROR[1000]: Rule text refused: unknown conversion %d (at 72)"},
      {"SELECT S.MDS_CD, S.INFO, S.MULTIPLE FROM TB_STRENGTH S WHERE S.MDS_CD = '%s' AND '%s' <> '%s'",
       "[05] CPPSQLITE_ERROR[1000]: Rule text refused: it asks for 3 values, 2 given"},
      {"DELETE FROM TB_STRENGTH WHERE MDS_CD = '%s'", "[05] SQLITE_AUTH[23]: not authorized"},
      {"SELECT 1, 2, 3; DELETE FROM TB_STRENGTH",
       "[05] CPPSQLITE_ERROR[1000]: Only one statement is allowed"},
      {"SELECT 1, 2, :x",
       "[05] CPPSQLITE_ERROR[1000]: Rule text refused: the text writes a parameter of its own"},
      {"ATTACH 'x.db' AS x", "[05] SQLITE_AUTH[23]: not authorized"},
      {"SELECT * FROM NO_SUCH_TABLE", "[05] SQLITE_ERROR[1]: no such table: NO_SUCH_TABLE"},
  };
  ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"MULTIPLE", "1"}});
  AgeRow("200101ATB");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dsq);
    ref->SetRule("05", c.dsq);
    request.results.list.RemoveAll();
    request.medicines.RemoveAll();
    sink->entries.clear();
    Add("A00000001", "100101ATB");
    Add("B00000002", "200101ATB");
    EXPECT_EQ(Run(), 0);
    // A failing strength rule lets the walk go on: the second drug's age finding is still made.
    EXPECT_EQ(Summary(), (Strings{"01 2 B 50세 연령금기"}));
    EXPECT_EQ(Errors(), (Strings{c.logged, c.logged}));
  }
  // Nothing was deleted by the refused statements.
  ref->SetRule("05", ReferenceDbFixture::DefaultRule("05"));
  request.results.list.RemoveAll();
  Run();
  EXPECT_EQ(Summary(), (Strings{"05 1 D 비용효과적인 함량 사용대상 의약품", "01 2 B 50세 연령금기"}));
}

TEST_F(LocalCheckEngineTest, EachRunReadsTheRulesAfresh) {
  AgeRow("100101ATB");
  Add("A00000001", "100101ATB");
  Run();
  EXPECT_EQ(Findings().size(), 1u);
  ref->SetRule("01", "SELECT 1, 2, 3, 4, 5, 6, 7, 8 WHERE '%s' = 'nothing'");
  request.results.list.RemoveAll();
  Run();
  EXPECT_TRUE(Findings().empty());
}

TEST_F(LocalCheckEngineTest, RuleStatementsArePreparedOncePerRun) {
  // One statement of the run's connection serves every drug, one run at a time.
  check::ReferenceRules rules;
  rules.Open(core::g_cfgDur->m_strRefDbPathUtf8);
  check::RuleStatement* first = rules.Find("05");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(rules.Find("05"), first);
  EXPECT_EQ(rules.Find("99"), nullptr);
  ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"INFO", "a"}, {"MULTIPLE", "1"}});
  ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"INFO", "b"}, {"MULTIPLE", "1"}});
  for (int round = 0; round < 2; ++round) {
    check::RuleRows rows = first->Run({"A00000001", "20200601"});
    Strings seen;
    for (; !rows.eof(); rows.nextRow())
      seen.push_back(rows.text(1));
    rows.nextRow();  // past the end stays at the end
    EXPECT_TRUE(rows.eof());
    EXPECT_EQ(seen, (Strings{"a", "b"}));
    EXPECT_THROW(first->Run({"A00000001", "20200601"}), core::CppSQLite3Exception);  // still open
  }
}

}  // namespace
