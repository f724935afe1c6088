// The notice ("02"), pregnancy ("06") and efficacy-group ("20") checks through the engine.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/records/DurTableDef.h"
#include "core/records/DurTables.h"
#include "core/store/DurDb.h"
#include "core/store/TableStatements.h"
#include "tests/check/LocalCheckFixture.h"

namespace {

using tvxtest::ReferenceDbFixture;
using Strings = std::vector<std::string>;

// Helpers that seed TB_NOTICE and TB_EFFI in the reference fixture, and that write or read
// DUR_EXP_MDS in the local database.
class NoticePregnancyGroupTest : public tvxtest::LocalCheckFixture {
 protected:
  void Notice(const std::string& code, const std::string& kind, const std::string& message,
              std::vector<std::pair<std::string, std::string>> more = {}) {
    std::vector<std::pair<std::string, std::string>> values = {
        {"MDS_CD", code}, {"KIND", kind}, {"MSG", message}, {"GRD", "A"}, {"NTC", "notice \"of\"\nit"}};
    values.insert(values.end(), more.begin(), more.end());
    m_ref->Insert("TB_NOTICE", values);
  }
  // The silenced drugs of DUR_EXP_MDS: code and day.
  void Silence(const std::vector<std::pair<std::string, std::string>>& rows) {
    core::CDurDb db;
    ASSERT_TRUE(db.Open());
    core::CDurTableDef def;
    core::InitExpMdsTableDef(def);
    // The table is created when missing because SilencedForTheDay deletes the local database file
    // before each case.
    core::CreateTableIfMissing(db, def);
    for (const auto& [code, day] : rows)
      db.execDML("INSERT INTO DUR_EXP_MDS (MDS_CD, CRE_DD) VALUES (?, ?)", {code, day});
  }
  Strings Silenced() {
    core::CDurDb db;
    EXPECT_TRUE(db.Open());
    Strings out;
    // A database without the table reads as an empty list, so that state compares equal to {}.
    if (!db.tableExists("DUR_EXP_MDS"))
      return out;
    for (auto q = db.execQuery("SELECT MDS_CD, CRE_DD FROM DUR_EXP_MDS ORDER BY MDS_CD"); !q.eof();
         q.nextRow())
      out.push_back(q.getStringField(0) + " " + q.getStringField(1));
    return out;
  }
  void Classify(const std::string& ingredient, const std::string& classification, const std::string& grade,
                const std::string& notice = "") {
    m_ref->Insert("TB_EFFI",
                  {{"CMPT_CD", ingredient}, {"CLASS_CD", classification}, {"GRD", grade}, {"NTC", notice}});
  }
};

TEST_F(NoticePregnancyGroupTest, NoticeFinding) {
  Notice("A00000001", "A", "first row");
  Notice("A00000001", "A", "second row");
  Add("A00000001", "100101ATB");
  Run();
  EXPECT_EQ(Summary(), (Strings{"02 1 A first row"}));
  const auto* f = Findings()[0];
  EXPECT_EQ(f->check.SEFT_INFM, "notice ofit");
  EXPECT_EQ(f->m_strLocalInfo3, "A");
  EXPECT_TRUE(f->m_strLocalInfo1.empty());
  EXPECT_TRUE(f->m_strLocalInfo2.empty());
  EXPECT_EQ(f->check.EXM_TY, "L");
  EXPECT_TRUE(Silenced().empty());  // kinds other than I and J never touch the list
}

TEST_F(NoticePregnancyGroupTest, SilencedForTheDay) {
  const struct {
    const char* kind;
    std::vector<std::pair<std::string, std::string>> silenced;
    bool finding;
    Strings left;
  } cases[] = {
      {"I", {{"A00000001", "20200601"}}, false, {"A00000001 20200601"}},  // silenced today
      {"J", {{"A00000001", "20200531"}}, true, {}},                       // silenced yesterday
      {"I", {{"B00000002", "20200601"}, {"A00000001", "20200531"}}, true, {"B00000002 20200601"}},
      {"I", {{"A00000001", "20200601"}, {"C00000003", "20200531"}}, false, {"A00000001 20200601"}},
      {"I", {{"B00000002", "20200601"}}, true, {"B00000002 20200601"}},  // another drug silenced
      {"A", {{"A00000001", "20200601"}}, true, {"A00000001 20200601"}},  // cannot be silenced
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.silenced.size()));
    std::filesystem::remove(core::g_cfgDur->m_strLocalDbPathUtf8);
    m_ref->Exec("DELETE FROM TB_NOTICE");
    Notice("A00000001", c.kind, "letter");
    Silence(c.silenced);
    // Both lists are cleared so the drug is serial "1" again and no earlier finding shows up.
    m_request.results.list.RemoveAll();
    m_request.medicines.RemoveAll();
    Add("A00000001", "100101ATB");
    Run();
    EXPECT_EQ(Summary(), c.finding ? Strings{"02 1 A letter"} : Strings{});
    EXPECT_EQ(Silenced(), c.left);
  }
  EXPECT_TRUE(Errors().empty());
}

// With a folder at the local database path, the list cannot be opened. The notice is still shown,
// exactly one error is logged, and the later strength ("05") check of the same drug still runs.
TEST_F(NoticePregnancyGroupTest, NoticeShownWhenTheSilencingListCannotBeRead) {
  Notice("A00000001", "I", "letter");
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"MULTIPLE", "1"}});
  std::filesystem::create_directories(core::g_cfgDur->m_strLocalDbPathUtf8);  // a folder, not a database
  Add("A00000001", "100101ATB");
  Run();
  EXPECT_EQ(Summary(), (Strings{"02 1 A letter", "05 1 D 비용효과적인 함량 사용대상 의약품"}));
  EXPECT_EQ(Errors().size(), 1u);
}

// Only B's window holds for a 40-year-old: 40 < 12 and 40 < 18 are false, while 40 > 18 is true.
TEST_F(NoticePregnancyGroupTest, NoticeAgeWindowAndColumnCounts) {
  // Patient 40 years old. Condition "01" with an age window.
  Notice("A00000001", "A", "under 12", {{"CND", "01"}, {"AGE", "12"}, {"AGE_UNIT", "3"}, {"OP", "<"}});
  Notice("B00000002", "I", "over 18", {{"CND", "01"}, {"AGE", "18"}, {"AGE_UNIT", "3"}, {"OP", ">"}});
  Notice("C00000003", "I", "outside", {{"CND", "01"}, {"AGE", "18"}, {"AGE_UNIT", "3"}, {"OP", "<"}});
  Silence({{"X00000009", "20200530"}});
  Add("A00000001", "100101ATB");
  Add("B00000002", "200101ATB");
  Add("C00000003", "300101ATB");
  Run();
  EXPECT_EQ(Summary(), (Strings{"02 2 A over 18"}));
  EXPECT_TRUE(Silenced().empty());  // B's notice looked at the list and emptied it of other days

  // A result of five columns has no age window.
  m_ref->SetRule("02", "SELECT N.SEQ, N.KIND, N.NTC, N.MSG, N.GRD FROM TB_NOTICE N WHERE N.MDS_CD = '%s'");
  m_request.results.list.RemoveAll();
  Run();
  EXPECT_EQ(Summary(), (Strings{"02 1 A under 12", "02 2 A over 18", "02 3 A outside"}));

  // Seven columns: reading column 10 fails, logged, and the walk ends.
  m_ref->SetRule("02",
                 "SELECT N.SEQ, N.KIND, N.NTC, N.MSG, N.GRD, N.CND, N.AGE FROM TB_NOTICE N "
                 "WHERE N.MDS_CD = '%s'");
  m_request.results.list.RemoveAll();
  Run();
  // There is no finding even for drug 1 and only one error, so the failure on the first row stops
  // every later drug as well.
  EXPECT_TRUE(Findings().empty());
  EXPECT_EQ(Errors(), (Strings{"[02] CPPSQLITE_ERROR[1000]: Invalid field index requested"}));
}

// Only drug B's ingredient has a TB_PREG row. The cases expect a finding only when PAT_PW_YN is
// "Y" and the seventh character of PAT_JUMIN_NO is 2 or 4. A flag of "N" or an empty flag gives
// none.
TEST_F(NoticePregnancyGroupTest, PregnancyGatedByFlagAndSeventhDigit) {
  m_ref->Insert(
      "TB_PREG",
      {{"CMPT_CD", "200101ATB"}, {"GRD", "X1"}, {"NTC", "\"pregnant\"\nnotice"}, {"MSG", "임부금기"}});
  Add("A00000001", "100101ATB");
  Add("B00000002", "200101ATB");
  const struct {
    const char* flag;
    const char* jumin;
    bool finding;
  } cases[] = {
      {"Y", "8005122234567", true},  {"Y", "8005124234567", true},  {"Y", "8005121234567", false},
      {"Y", "8005123234567", false}, {"N", "8005122234567", false}, {"", "8005122234567", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " " + c.jumin);
    m_request.header.patient.PAT_PW_YN = c.flag;
    m_request.header.patient.PAT_JUMIN_NO = c.jumin;
    m_request.results.list.RemoveAll();
    Run();
    EXPECT_EQ(Summary(), c.finding ? Strings{"06 2 X1 임부금기"} : Strings{});
  }
  m_request.header.patient.PAT_PW_YN = "Y";
  m_request.header.patient.PAT_JUMIN_NO = "8005122234567";
  m_request.results.list.RemoveAll();
  Run();
  ASSERT_EQ(Findings().size(), 1u);
  const auto* f = Findings()[0];
  EXPECT_EQ(f->m_strLocalInfo4, "X1");
  EXPECT_EQ(plat::Cp949ToUtf8(f->check.SEFT_INFM), "pregnantnotice");
  EXPECT_EQ(f->dosage.MDS_CD, "B00000002");

  // A NULL message still makes the finding, with an empty message.
  m_ref->Exec("UPDATE TB_PREG SET MSG = NULL");
  // A NULL message gives an empty text rather than a default, which leaves a trailing space in the
  // summary line.
  m_request.results.list.RemoveAll();
  Run();
  EXPECT_EQ(Summary(), (Strings{"06 2 X1 "}));
}

// Drugs 1 to 3 fall under 12340001, 12340002 and 12340003 and pair with each other. 99990001 pairs
// with none, and 700101ATB has no TB_EFFI row. Pairs come in list order (1/2, 1/3, 2/3), and each
// finding carries the earlier drug's serial, grade and notice. That gives drug 1's grade A for the
// first two findings and drug 2's grade B for the third.
TEST_F(NoticePregnancyGroupTest, EfficacyGroups) {
  Classify("100101ATB", "12340001", "A", "group \"notice\"\n");
  Classify("200101ATB", "12340002", "B");
  Classify("300101ATB", "12340003", "");
  Classify("600101ATB", "99990001", "A");  // another group
  for (const char* ingredient : {"100101ATB", "200101ATB", "300101ATB", "600101ATB", "700101ATB"})
    Add(std::string("D") + ingredient, ingredient);
  Run();
  EXPECT_EQ(Summary(), (Strings{"20 1 A 효능군중복", "20 1 A 효능군중복", "20 2 B 효능군중복"}));
  const auto found = Findings();
  ASSERT_EQ(found.size(), 3u);
  const std::pair<const char*, const char*> pairs[] = {
      {"D100101ATB", "D200101ATB"}, {"D100101ATB", "D300101ATB"}, {"D200101ATB", "D300101ATB"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(found[i]->dosage.MDS_CD, pairs[i].first);
    EXPECT_EQ(found[i]->dpDosage.MDS_CD, pairs[i].second);
    EXPECT_EQ(found[i]->dpDosage.TOT_MDC_DD, "3");
    // The counterpart is recorded only in dpDosage and no counterpart serial is set, so the
    // summary lines show no slash.
    EXPECT_TRUE(found[i]->DP_MDS_SNO_TP_CD.empty());
    EXPECT_EQ(found[i]->counterpart.DP_PRSC_GRANT_NO, "2020060100001");
    EXPECT_EQ(found[i]->check.EXM_TY, "L");
    EXPECT_EQ(found[i]->m_nLocalInfo1 + found[i]->m_nLocalInfo2 + found[i]->m_nLocalInfo3, 0);
  }
  // This is drug 1's notice with its quotes and trailing newline removed. Drug 2 had no notice, so
  // the third finding's notice is empty.
  EXPECT_EQ(found[0]->check.SEFT_INFM, "group notice");
  EXPECT_TRUE(found[2]->check.SEFT_INFM.empty());

  // Identical codes make no finding, nor do two short codes (each its own left and right part).
  m_ref->Exec("DELETE FROM TB_EFFI");
  Classify("100101ATB", "12340003", "A");
  Classify("200101ATB", "12340003", "A");
  Classify("300101ATB", "567", "A");
  Classify("600101ATB", "567", "A");
  m_request.results.list.RemoveAll();
  Run();
  EXPECT_TRUE(Findings().empty());

  // A row of fewer than three columns ends the check without findings.
  m_ref->SetRule("20", "SELECT E.CLASS_CD, E.GRD FROM TB_EFFI E WHERE E.CMPT_CD = '%s'");
  m_request.results.list.RemoveAll();
  Run();
  EXPECT_TRUE(Findings().empty());
  EXPECT_EQ(Errors(), (Strings{"[20] CPPSQLITE_ERROR[1000]: Invalid field index requested"}));
}

}  // namespace
