// The engine's driver and its rule query: opening the reference database, the walk and where it stops,
// the check date, and the safety of the rule statements.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/settings/DurCfg.h"
#include "net/updates/SyncClaim.h"
#include "platform/text/Text.h"
#include "tests/check/LocalCheckFixture.h"

namespace {

using tvxtest::ReferenceDbFixture;
using Strings = std::vector<std::string>;

// A clock whose tick count moves on by one millisecond every time it is read: time passes only while
// the rules run and watch it, at the same pace however fast or busy the machine is.
class ClockReadByTheRules : public plat::FakeClock {
 public:
  using FakeClock::FakeClock;
  uint64_t TickCount() const override { return FakeClock::TickCount() + m_reads++; }

 private:
  mutable std::atomic<uint64_t> m_reads{0};
};

// A pair rule of some 180000 virtual-machine steps a run, which finds nothing.
const std::string kSlowPairRule =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10000) "
    "SELECT x FROM c WHERE x = 0 AND '%s' <> ''";

class LocalCheckEngineTest : public tvxtest::LocalCheckFixture {
 protected:
  void AgeRow(const std::string& ingredient, const std::string& start = "00000000",
              const std::string& end = "99991231") {
    m_ref->Insert("TB_AGE", {{"CMPT_CD", ingredient},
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

// A kind whose rule text is missing from the reference data, or cannot be prepared, is left out of the
// check, said once in the log; every other kind still runs for every drug, and the check answers as
// one that ran.
TEST_F(LocalCheckEngineTest, AKindWithoutAUsableRuleIsSkippedAndTheOthersRun) {
  // A pregnant woman of 40, and two drugs that every kind has something to say about: the first at a
  // split dose, the second at a cost-effective strength's multiple.
  m_request.header.patient.PAT_JUMIN_NO = "8005122234567";
  m_request.header.patient.PAT_PW_YN = "Y";
  const std::pair<const char*, const char*> drugs[] = {{"A00000001", "100101ATB"},
                                                       {"B00000002", "200101ATB"}};
  m_ref->Insert("TB_PAIR", {{"CMPT_A", "100101ATB"}, {"CMPT_B", "200101ATB"}, {"CND", "1"}, {"GRD", "C"}});
  for (const auto& [code, ingredient] : drugs) {
    AgeRow(ingredient);
    m_ref->Insert("TB_NOTICE", {{"MDS_CD", code}, {"KIND", "A"}, {"MSG", "안내"}, {"GRD", "A"}});
    m_ref->Insert("TB_DDOSE", {{"GNL_NM_CD", ingredient},
                               {"SME_CMPN_GRP_TP_CD", ingredient},
                               {"CHC_CRTR_CMPN_QTY", "1"},
                               {"DY1_MAX_INJC_CRTR_QTY", "1"},
                               {"DY1_MAX_INJC_TXT", "1mg"}});
    m_ref->Insert("TB_PERIOD", {{"CMPT_CD", ingredient}, {"MAX_INJC_TRM_DDCNT", "2"}});
    m_ref->Insert("TB_AGETH", {{"CMPT_CD", ingredient}, {"AGE", "18"}, {"MSG", "성인"}, {"GRD", "B"}});
    m_ref->Insert("TB_PREG", {{"CMPT_CD", ingredient}, {"GRD", "X"}, {"MSG", "임부금기"}});
  }
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "B00000002"}, {"MULTIPLE", "1"}});
  m_ref->Insert("TB_SPLIT", {{"CMPT_CD", "100101ATB"}, {"FRACTION", "0.25"}});
  m_ref->Insert("TB_EFFI", {{"CMPT_CD", "100101ATB"}, {"CLASS_CD", "AAAA0001"}, {"GRD", "A"}});
  m_ref->Insert("TB_EFFI", {{"CMPT_CD", "200101ATB"}, {"CLASS_CD", "AAAA0002"}, {"GRD", "B"}});
  Add("A00000001", "100101ATB", "0.5000");
  Add("B00000002", "200101ATB", "2.0000");
  const Strings everything = {
      "00 1/2 C 병용금기",
      "01 1 B 50세 연령금기",
      "02 1 A 안내",
      "24 1 A 서방형제제 등 분할 주의",
      "25 1 B 성인",
      "06 1 X 임부금기",
      "01 2 B 50세 연령금기",
      "02 2 A 안내",
      "05 2 D 비용효과적인 함량 사용대상 의약품",
      "25 2 B 성인",
      "06 2 X 임부금기",
      "03 1 A 1일 최대투여량: 1mg (1품목)",
      "03 2 A 1일 최대투여량: 1mg (1품목)",
      "04 1 A 최대투여기간: 2일 (1품목)",
      "04 2 A 최대투여기간: 2일 (1품목)",
      "20 1 A 효능군중복",
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Summary(), everything);
  EXPECT_TRUE(Errors().empty());

  const struct {
    const char* name;
    std::function<void(const std::string& kind)> breakRule;
    std::string logged;  // after the kind in brackets
  } breakages[] = {
      {"missing", [&](const std::string& kind) { m_ref->RemoveRule(kind); },
       "TBDUD231 has no rule text for this kind"},
      {"cannot be prepared",
       [&](const std::string& kind) { m_ref->SetRule(kind, "SELECT * FROM NO_SUCH_TABLE"); },
       "SQLITE_ERROR[1]: no such table: NO_SUCH_TABLE"},
      {"refused", [&](const std::string& kind) { m_ref->SetRule(kind, "SELECT %d"); },
       "CPPSQLITE_ERROR[1000]: Rule text refused: unknown conversion %d (at 7)"},
  };
  for (const std::string kind : {"00", "01", "02", "05", "03", "04", "24", "25", "06", "20"}) {
    for (const auto& b : breakages) {
      SCOPED_TRACE(kind + " " + b.name);
      b.breakRule(kind);
      m_request.results.list.RemoveAll();
      m_sink->entries.clear();
      EXPECT_EQ(Run(), 0);
      Strings others;
      for (const std::string& line : everything) {
        if (line.rfind(kind + " ", 0) != 0)
          others.push_back(line);
      }
      EXPECT_EQ(Summary(), others);
      EXPECT_EQ(Errors(), Strings{"[" + kind + "] " + b.logged}) << "once a run";
      m_ref->SetRule(kind, ReferenceDbFixture::DefaultRule(kind));
    }
  }
}

// Before the first sync a program folder has no reference database: that is not damaged reference data
// but data still to come, and the check says so (12005, "동기화 수행중"); the log says whether a sync is
// running to bring it, and what to do when none is.
TEST_F(LocalCheckEngineTest, ReferenceDatabaseThatIsNotThereYet) {
  const std::string path = core::g_cfgDur->m_strRefDbPathUtf8;
  m_ref.reset();
  std::filesystem::remove(path);
  Add("A00000001", "100101ATB");
  const struct {
    bool syncRunning;
    const char* says;
  } cases[] = {{false, "no sync is running to install it: start one from the tray's \"기준자료 동기화\""},
               {true, "the sync now running installs it"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    net::SyncClaim sync;
    if (c.syncRunning)
      sync = net::SyncClaim::TryTake();
    m_sink->entries.clear();
    EXPECT_EQ(Run(), 12005);
    EXPECT_TRUE(Findings().empty());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].rfind("SQLITE_CANTOPEN[14]: ", 0), 0u) << Errors()[0];
    EXPECT_NE(Errors()[0].find("no reference database yet"), std::string::npos) << Errors()[0];
    EXPECT_NE(Errors()[0].find(c.says), std::string::npos) << Errors()[0];
    EXPECT_FALSE(std::filesystem::exists(path));  // opened without create
  }

  // An m.db found elsewhere (one an earlier sync left in the unzip folder, unchecked) is never put in
  // its place: every later check says the same until the sync installs a signed one.
  const std::string unzip = plat::Utf16ToUtf8(core::g_cfgDur->m_strUnzipDir);
  std::filesystem::create_directories(unzip);
  {
    ReferenceDbFixture leftover(unzip + "m.db");
    leftover.Insert("TB_AGE", {{"CMPT_CD", "100101ATB"}, {"AGE", "50"}, {"AGE_UNIT", "3"}, {"OP", "<"}});
  }
  EXPECT_EQ(Run(), 12005);
  EXPECT_EQ(Run(), 12005);
  EXPECT_TRUE(Findings().empty());
  EXPECT_FALSE(std::filesystem::exists(path));

  // One that is there and cannot be opened is the reference-data error.
  std::filesystem::create_directory(path);
  m_sink->entries.clear();
  EXPECT_EQ(Run(), 11002);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].find("no reference database yet"), std::string::npos) << Errors()[0];
  std::filesystem::remove(path);
}

// A reference database that cannot be read is not one without rules: the check answers that the
// reference data is damaged, and the log says why, with the kind whose rule met the damage.
TEST_F(LocalCheckEngineTest, DamagedReferenceDataIsAnErrorNotAnEmptyCheck) {
  const std::string path = core::g_cfgDur->m_strRefDbPathUtf8;
  constexpr int kPage = 4096;
  auto rootPage = [&](const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
    const int page = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return page;
  };
  const struct {
    const char* name;
    std::function<void()> damage;
    const char* logged;  // the start of the one error line
  } cases[] = {
      {"not a database",
       [&] { std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(8192, 'x'); },
       "[00] SQLITE_NOTADB[26]: "},
      {"truncated to nothing", [&] { std::filesystem::resize_file(path, 0); }, "[00] SQLITE_ERROR[1]: "},
      {"truncated after its rule table",
       [&] { std::filesystem::resize_file(path, static_cast<uintmax_t>(rootPage("TBDUD231")) * kPage); },
       "[00] SQLITE_CORRUPT[11]: "},
      {"a bad page in a rule's table",
       [&] {
         std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(static_cast<std::streamoff>(rootPage("TB_AGE") - 1) * kPage);
         file << std::string(kPage, '\xff');
       },
       "[01] SQLITE_CORRUPT[11]: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_ref = std::make_unique<ReferenceDbFixture>(path);
    AgeRow("100101ATB");
    for (int i = 0; i < 200; ++i)  // a table of more than one page
      AgeRow("9" + std::to_string(100000 + i));
    m_ref.reset();
    c.damage();
    m_request.results.list.RemoveAll();
    m_request.medicines.RemoveAll();
    m_sink->entries.clear();
    Add("A00000001", "100101ATB");
    Add("B00000002", "200101ATB");
    EXPECT_EQ(Run(), 11002);
    const Strings errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << "one line: what follows from it is not logged again";
    EXPECT_EQ(errors[0].rfind(c.logged, 0), 0u) << errors[0];
  }
}

// A rule statement never runs unbounded: past its budget of steps or time, or of rows read, it fails,
// logged with its kind, and no other rule runs in that check.
TEST_F(LocalCheckEngineTest, ARuleThatDoesNotEndFailsAtItsBudget) {
  const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ";
  {
    check::ReferenceRules rules;
    rules.SetBudget({1'000'000, std::chrono::minutes(1), 5});
    m_ref->SetRule("05", endless + "SELECT x, 'i', 1 FROM c WHERE x = 0 AND '%s' <> ''");
    m_ref->SetRule("01", endless + "SELECT x, 50, 3, 'n', 'B', '', '세', '>' FROM c WHERE '%s' <> ''");
    rules.Open(core::g_cfgDur->m_strRefDbPathUtf8);
    check::RuleStatement* rows = rules.FindForRun("01", 1);
    ASSERT_NE(rows, nullptr);
    check::RuleRows read = rows->Run({"100101ATB"});
    int seen = 1;
    try {
      for (; !read.eof(); read.nextRow())
        ++seen;
      ADD_FAILURE() << "the rows did not end at the cap";
    } catch (const core::CppSQLite3Exception& e) {
      EXPECT_EQ(e.errorCode(), SQLITE_INTERRUPT);
      EXPECT_STREQ(e.errorMessage(), "SQLITE_INTERRUPT[9]: the rule statement read more than 5 rows");
    }
    EXPECT_EQ(seen, 6);
    EXPECT_TRUE(rules.Unusable());
    EXPECT_EQ(rules.FindForRun("05", 1), nullptr) << "nothing runs after it";
  }
  {
    check::ReferenceRules rules;
    rules.SetBudget({1'000'000, std::chrono::minutes(1), 5});
    rules.Open(core::g_cfgDur->m_strRefDbPathUtf8);
    check::RuleStatement* endlessRule = rules.FindForRun("05", 1);
    ASSERT_NE(endlessRule, nullptr);
    try {
      endlessRule->Run({"A00000001"});
      ADD_FAILURE() << "the statement did not stop";
    } catch (const core::CppSQLite3Exception& e) {
      EXPECT_STREQ(e.errorMessage(),
                   "SQLITE_INTERRUPT[9]: the local check ran past its budget of 1000000 steps");
    }
    EXPECT_TRUE(rules.Unusable());
  }
}

// A check that its rules' budget cuts short answers the unspecified failure: the reference data is not
// known to be damaged, only too costly to check against. The budget counts the rules' work, not the
// time: on a clock that never moves, a rule that never ends stops at the budget's steps, and one that
// reads rows without end at its rows.
TEST_F(LocalCheckEngineTest, ACheckCutByItsBudgetAnswersTheUnspecifiedFailureCountedInSteps) {
  const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ";
  const check::RuleBudget budget;
  const struct {
    const char* name;
    const char* kind;
    std::string rule;
    std::string logged;
  } cases[] = {
      {"steps", "05", endless + "SELECT x, 'i', 1 FROM c WHERE x = 0 AND '%s' <> ''",
       "[05] SQLITE_INTERRUPT[9]: the local check ran past its budget of " + std::to_string(budget.steps) +
           " steps"},
      {"rows", "01", endless + "SELECT x, 50, 3, 'n', 'B', '', '세', '>' FROM c WHERE '%s' <> ''",
       "[01] SQLITE_INTERRUPT[9]: the rule statement read more than " + std::to_string(budget.rows) +
           " rows"},
  };
  AgeRow("200101ATB");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_ref->SetRule("01", ReferenceDbFixture::DefaultRule("01"));
    m_ref->SetRule("05", ReferenceDbFixture::DefaultRule("05"));
    m_ref->SetRule(c.kind, c.rule);
    m_request.medicines.RemoveAll();
    m_request.results.list.RemoveAll();
    m_sink->entries.clear();
    Add("A00000001", "100101ATB");
    Add("B00000002", "200101ATB");
    plat::FakeClock frozen({2020, 6, 1, 9, 0, 0, 0, 1});
    check::LocalCheckContext context;
    EXPECT_EQ(check::LocalCheck::Run(context, m_request, frozen), 10001);
    EXPECT_TRUE(Findings().empty()) << "the second drug's age rule never ran";
    EXPECT_EQ(Errors(), Strings{c.logged});
  }
}

// The budget is the whole check's: the runs of its statements draw on one budget of steps and of the
// time spent inside them, so a rule that stays within it on each run still ends the check once its runs
// together pass it.
TEST_F(LocalCheckEngineTest, TheStatementsOfOneCheckShareOneBudget) {
  m_ref->SetRule("00", kSlowPairRule);  // some 180000 steps and 18000 reads of the clock a run
  ClockReadByTheRules slow({2020, 6, 1, 9, 0, 0, 0, 1});
  const struct {
    const char* name;
    check::RuleBudget budget;
    plat::Clock& clock;
    const char* message;
  } cases[] = {
      {"steps",
       {1'000'000, std::chrono::minutes(1), 10'000},
       m_clock,
       "SQLITE_INTERRUPT[9]: the local check ran past its budget of 1000000 steps"},
      {"time",
       {1'000'000'000, std::chrono::seconds(100), 10'000},
       slow,
       "SQLITE_INTERRUPT[9]: the local check ran past its budget of 100000 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    check::ReferenceRules rules(c.clock);
    rules.SetBudget(c.budget);
    rules.Open(core::g_cfgDur->m_strRefDbPathUtf8);
    check::RuleStatement* pairs = rules.FindForRun("00", 1);
    ASSERT_NE(pairs, nullptr);
    int runs = 0;
    try {
      for (; runs < 10; ++runs)
        pairs->Run({"100101ATB"});
      ADD_FAILURE() << "ten runs stayed within a budget of five";
    } catch (const core::CppSQLite3Exception& e) {
      EXPECT_EQ(e.errorCode(), SQLITE_INTERRUPT);
      EXPECT_STREQ(e.errorMessage(), c.message);
    }
    EXPECT_EQ(runs, 5) << "five runs fit into the budget, the sixth does not";
    EXPECT_TRUE(rules.OverBudget());
    EXPECT_TRUE(rules.Unusable());
    EXPECT_EQ(rules.FindForRun("01", 1), nullptr) << "nothing runs after it";
  }
}

// A single instruction of a rule is not stopped by the budget's watch, which looks between
// instructions: instr() over megabytes, say, ran a check for minutes. So what one instruction may handle
// is bounded: a value longer than the rules may have, read from the reference data or made by a rule,
// and trim() with a set of its own past the work one call may do, end the check at once with the
// unspecified failure (the rules are too costly, the data is not known to be damaged).
TEST_F(LocalCheckEngineTest, OneInstructionOfARuleHandlesNoMoreThanItMay) {
  // Each rule computes its one slow value for every pair, whatever the pair: some seconds of one
  // instruction apiece without the bound.
  const auto everyPair = [](const std::string& value) {
    return "SELECT x FROM (SELECT " + value + " AS x) WHERE x = 'never' AND '%s' <> ''";
  };
  const struct {
    const char* name;
    std::string rule;
    const char* logged;
  } cases[] = {
      {"instr() over eight megabytes it makes",
       everyPair("instr(replace(hex(zeroblob(4000000)), '0', 'a'), "
                 "replace(hex(zeroblob(10000)), '0', 'a') || 'b')"),
       "[00] SQLITE_TOOBIG[18]: "},
      {"instr() over eight megabytes of the reference data",
       everyPair("(SELECT instr(A.NTC, 'x') FROM TB_PAIR A WHERE A.SEQ = 1)"), "[00] SQLITE_TOOBIG[18]: "},
      {"trim() with a set of its own",
       everyPair(
           "trim(replace(hex(zeroblob(100000)), '0', 'a'), replace(hex(zeroblob(5000)), '0', 'b') || 'a')"),
       "[00] SQLITE_TOOBIG[18]: trim() tried more characters than one call may"},
  };
  m_ref->Insert("TB_PAIR", {{"SEQ", "1"}, {"NTC", std::string(8 << 20, 'a')}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_ref->SetRule("00", c.rule);
    m_request.medicines.RemoveAll();
    m_request.results.list.RemoveAll();
    m_sink->entries.clear();
    Add("A00000001", "100101ATB");
    Add("B00000002", "200101ATB");
    EXPECT_EQ(Run(), 10001);
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors().empty() ? "" : Errors()[0].substr(0, std::string(c.logged).size()), c.logged);
  }
}

// The bounded trim(), ltrim() and rtrim() answer as SQLite's own: the same text, of the same type, for
// sets of one or more characters, Korean ones, bytes that are no UTF-8, numbers and NULL.
TEST_F(LocalCheckEngineTest, TheBoundedTrimAnswersAsSQLitesOwn) {
  const char* expressions[] = {
      "trim('  x  ')",
      "trim('xxaxx', 'x')",
      "ltrim('xxaxx', 'x')",
      "rtrim('xxaxx', 'x')",
      "trim('abcba', 'ab')",
      "trim('abcba', 'ba')",
      "trim('가나다가', '가')",
      "ltrim('나가다', '가나')",
      "trim('aaa', 'a')",
      "trim('', 'a')",
      "trim('abc', '')",
      "trim(NULL, 'a')",
      "trim('abc', NULL)",
      "trim(12321, 1)",
      "trim(1.5, '1')",
      "trim(X'C080C0', X'C0')",
      "trim(X'8080418080', X'80')",
      "rtrim(X'41C080', X'C080')",
      "trim(X'E0B0E0B0', X'E0B0')",
      "ltrim('ab' || char(0) || 'c', 'a')",
      "typeof(trim(12, 3))",
      "typeof(ltrim(X'41', 'B'))",
  };
  sqlite3* plain = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &plain), SQLITE_OK);
  const auto answer = [](sqlite3* db, const std::string& expression) {
    sqlite3_stmt* stmt = nullptr;
    std::string out = "(not prepared)";
    if (sqlite3_prepare_v2(db, ("SELECT quote(" + expression + ")").c_str(), -1, &stmt, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
  };
  check::ReferenceRules rules(m_clock);
  rules.Open(core::g_cfgDur->m_strRefDbPathUtf8);
  for (const char* expression : expressions) {
    SCOPED_TRACE(expression);
    EXPECT_EQ(answer(rules.Db().handle(), expression), answer(plain, expression));
  }
  sqlite3_close(plain);
}

// The budget's time is the rules' own, far above what any real check takes: what the check does between
// their statements (a wait for the main database, say) does not count against it.
TEST_F(LocalCheckEngineTest, TimeBetweenTheRulesStatementsDoesNotCountAgainstTheBudget) {
  check::ReferenceRules rules(m_clock);
  rules.SetBudget({1'000'000'000, std::chrono::seconds(1), 10'000});
  rules.Open(core::g_cfgDur->m_strRefDbPathUtf8);
  for (const char* kind : {"01", "02", "05"}) {
    SCOPED_TRACE(kind);
    check::RuleStatement* rule = rules.FindForRun(kind, 4);
    ASSERT_NE(rule, nullptr);
    EXPECT_NO_THROW(rule->Run({"A00000001", "20200601", "20200601", "20200601"}));
    m_clock.Advance(60'000);  // a minute between two rules, outside them
  }
  EXPECT_FALSE(rules.OverBudget());
  EXPECT_FALSE(rules.Unusable());
}

TEST_F(LocalCheckEngineTest, TheCheckDateByRequestKind) {
  AgeRow("100101ATB", "20200602", "20200602");  // the dispensing date only
  Add("A00000001", "100101ATB");
  Run();
  EXPECT_TRUE(Findings().empty());
  m_request.header.PRSC_CPMD_CL_TP_CD = "P";
  Run();
  EXPECT_EQ(Summary(), (Strings{"01 1 B 50세 연령금기"}));
  const auto* f = Findings()[0];
  EXPECT_EQ(f->check.EXM_TY, "L");
}

TEST_F(LocalCheckEngineTest, ACheckDateThatIsNoCalendarDateChecksNothing) {
  AgeRow("100101ATB");
  Add("A00000001", "100101ATB");
  for (const char* date : {"20201301", "2020061", "", "2020O601"}) {
    m_request.header.prescription.PRSC_DD = date;
    m_sink->entries.clear();
    EXPECT_EQ(Run(), 0) << date;
    EXPECT_TRUE(Findings().empty()) << date;
    EXPECT_EQ(Errors().size(), 1u) << date;
  }
}

TEST_F(LocalCheckEngineTest, ValuesNeverChangeAStatement) {
  // A code that would widen the condition if it were pasted into the text finds nothing; a stored code
  // with a quote in it is found exactly.
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"MULTIPLE", "1"}});
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "O'Brien01"}, {"MULTIPLE", "1"}});
  Add("X' OR '1'='1", "100101ATB");
  Add("X') OR 1=1 --", "100101ATB");
  Add("O'Brien01", "200101ATB");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Summary(), (Strings{"05 3 D 비용효과적인 함량 사용대상 의약품"}));
  EXPECT_TRUE(Errors().empty());
}

// A rule text may compare a value it does not quote with numbers; the filled text had the number
// there, so the bound value is that number, and one that is no number stays text.
TEST_F(LocalCheckEngineTest, AValueOutsideQuotesComparesAsTheNumberItStoodFor) {
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"MULTIPLE", "1"}});
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "B00000002"}, {"MULTIPLE", "1"}});
  m_ref->SetRule("05",
                 "SELECT S.MDS_CD, S.INFO, S.MULTIPLE FROM TB_STRENGTH S "
                 "WHERE S.MDS_CD = %Q AND %s BETWEEN 20200101 AND 20201231");
  Add("A00000001", "100101ATB");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Summary(), (Strings{"05 1 D 비용효과적인 함량 사용대상 의약품"}));

  m_request.header.prescription.PRSC_DD = "20210601";  // outside the window
  m_request.results.list.RemoveAll();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Findings().empty());

  // The drug code stood bare too: no number, so it stays the text it is.
  m_ref->SetRule("05",
                 "SELECT S.MDS_CD, S.INFO, S.MULTIPLE FROM TB_STRENGTH S WHERE S.MDS_CD = %s AND %Q <> ''");
  m_request.medicines.RemoveAll();
  Add("B00000002", "100101ATB");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Summary(), (Strings{"05 1 D 비용효과적인 함량 사용대상 의약품"}));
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
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"MULTIPLE", "1"}});
  AgeRow("200101ATB");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dsq);
    m_ref->SetRule("05", c.dsq);
    m_request.results.list.RemoveAll();
    m_request.medicines.RemoveAll();
    m_sink->entries.clear();
    Add("A00000001", "100101ATB");
    Add("B00000002", "200101ATB");
    EXPECT_EQ(Run(), 0);
    // A failing strength rule lets the walk go on: the second drug's age finding is still made.
    EXPECT_EQ(Summary(), (Strings{"01 2 B 50세 연령금기"}));
    EXPECT_EQ(Errors(), (Strings{c.logged}));  // once a run, not once a drug
  }
  // Nothing was deleted by the refused statements.
  m_ref->SetRule("05", ReferenceDbFixture::DefaultRule("05"));
  m_request.results.list.RemoveAll();
  Run();
  EXPECT_EQ(Summary(), (Strings{"05 1 D 비용효과적인 함량 사용대상 의약품", "01 2 B 50세 연령금기"}));
}

TEST_F(LocalCheckEngineTest, EachRunReadsTheRulesAfresh) {
  AgeRow("100101ATB");
  Add("A00000001", "100101ATB");
  Run();
  EXPECT_EQ(Findings().size(), 1u);
  m_ref->SetRule("01", "SELECT 1, 2, 3, 4, 5, 6, 7, 8 WHERE '%s' = 'nothing'");
  m_request.results.list.RemoveAll();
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
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"INFO", "a"}, {"MULTIPLE", "1"}});
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", "A00000001"}, {"INFO", "b"}, {"MULTIPLE", "1"}});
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

namespace {

// Every field of a finding that a check fills, as one line: kind | serial | drug | grade | message |
// notice | counterpart serial | counterpart drug | counterpart prescription | the seven working fields.
// The dosage blocks must be whole copies of the request's medicine lines.
std::string Describe(const check::C점검결과& f, const check::C점검요청& request) {
  auto same = [](const core::MediDosage& a, const core::MediDosage& b) {
    return a.MDS_CD == b.MDS_CD && a.MDS_NM == b.MDS_NM && a.CMPT_CD == b.CMPT_CD && a.CMPT_NM == b.CMPT_NM &&
           a.FQ1_MDQTY == b.FQ1_MDQTY && a.DD1_MDC_FQ == b.DD1_MDC_FQ && a.TOT_MDC_DD == b.TOT_MDC_DD;
  };
  auto medicine = [&](const std::string& code) -> const core::MediDosage* {
    for (auto pos = request.medicines.GetHeadPosition(); pos;) {
      const core::CMediUnit* unit = request.medicines.GetNext(pos);
      if (unit->dosage.MDS_CD == code)
        return &unit->dosage;
    }
    return nullptr;
  };
  const core::MediDosage* a = medicine(f.dosage.MDS_CD);
  const core::MediDosage* b = medicine(f.dpDosage.MDS_CD);
  core::C상대처방정보 self;
  self.FromRequest(request.header);
  core::CStringArrayA own, counterpart;
  self.ToRow(own);
  f.counterpart.ToRow(counterpart);
  core::CStringArrayA empty;
  core::C상대처방정보().ToRow(empty);
  const std::string who = counterpart.Values() == own.Values()     ? "self"
                          : counterpart.Values() == empty.Values() ? "-"
                                                                   : "other";
  const std::string u = "|";
  return f.check.EXM_KND_CD + u + f.MDS_SNO_TP + u +
         (a && same(*a, f.dosage) ? f.dosage.MDS_CD : "bad dosage") + u + f.check.EXM_RST_GRD + u +
         plat::Cp949ToUtf8(f.check.EXM_RST_TXT) + u + plat::Cp949ToUtf8(f.check.SEFT_INFM) + u +
         f.DP_MDS_SNO_TP_CD + u +
         (f.dpDosage.MDS_CD.empty()   ? "-"
          : b && same(*b, f.dpDosage) ? f.dpDosage.MDS_CD
                                      : "bad dosage") +
         u + who + u + plat::Cp949ToUtf8(f.m_strLocalInfo1) + u + plat::Cp949ToUtf8(f.m_strLocalInfo2) + u +
         f.m_strLocalInfo3 + u + std::to_string(f.m_nLocalInfo1) + u + std::to_string(f.m_nLocalInfo2) + u +
         std::to_string(f.m_nLocalInfo3) + u + f.m_strLocalInfo4 + u + f.check.EXM_TY + u + f.check.RS_CD +
         f.check.RS_TXT + f.PRSC_MGMT_NO + f.PRSC_KEY + f.RESULT_NO;
}

TEST_F(LocalCheckEngineTest, TenDrugPrescriptionInTheEnginesOrder) {
  m_request.header.patient.PAT_JUMIN_NO = "8005122234567";  // a woman born 1980-05-12, 40 on the check date
  m_request.header.patient.PAT_PW_YN = "Y";
  const char* const names[] = {"일약", "이약", "삼약", "사약", "오약",
                               "육약", "칠약", "팔약", "구약", "십약"};
  for (int i = 1; i <= 10; ++i) {
    const std::string n = std::to_string(i);
    const std::string dose = i == 3 ? "0.5000" : i == 7 ? "2.0000" : "1.0000";
    Add("D000000" + std::string(i < 10 ? "0" : "") + n, "1" + std::string(i < 10 ? "0" : "") + n + "000ATB",
        dose, "3.000", i == 10 ? "7" : "3", names[i - 1]);
  }
  auto ingredient = [](int i) {
    return "1" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "000ATB";
  };
  auto code = [](int i) {
    return "D000000" + std::string(i < 10 ? "0" : "") + std::to_string(i);
  };
  m_ref->Insert("TB_PAIR", {{"CMPT_A", ingredient(2)},
                            {"CMPT_B", ingredient(1)},
                            {"CND", "1"},
                            {"GRD", "C"},
                            {"NUM", "11"},
                            {"NTC", "\"같이\" 쓰지 마세요"}});
  m_ref->Insert("TB_PAIR", {{"CMPT_A", ingredient(3)},
                            {"CMPT_B", ingredient(5)},
                            {"CND", "2"},
                            {"GRD", "B"},
                            {"MSG", "병용 주의"},
                            {"FLAG", ReferenceDbFixture::kNull}});
  m_ref->Insert("TB_PAIR", {{"CMPT_A", ingredient(2)},
                            {"CMPT_B", ingredient(9)},
                            {"CND", "3"},
                            {"GRD", "C"},
                            {"MSG", "고령 제외"},
                            {"AGE", "65"},
                            {"AGE_UNIT", "3"},
                            {"SEX", "F"}});
  m_ref->Insert("TB_AGE", {{"CMPT_CD", ingredient(4)},
                           {"AGE", "50"},
                           {"AGE_UNIT", "3"},
                           {"OP", "<"},
                           {"GRD", "C"},
                           {"NTC", "연령 안내"},
                           {"UNIT_WORD", "세"}});
  m_ref->Insert("TB_NOTICE",
                {{"MDS_CD", code(6)}, {"KIND", "A"}, {"MSG", "안내"}, {"GRD", "A"}, {"NTC", "공지"}});
  m_ref->Insert("TB_STRENGTH", {{"MDS_CD", code(7)}, {"INFO", "저함량"}, {"MULTIPLE", "1"}});
  for (int i : {8, 9})
    m_ref->Insert("TB_DDOSE", {{"GNL_NM_CD", ingredient(i)},
                               {"SME_CMPN_GRP_TP_CD", "G9"},
                               {"CHC_CRTR_CMPN_QTY", "1"},
                               {"DY1_MAX_INJC_CRTR_QTY", "5"},
                               {"DY1_MAX_INJC_TXT", "5mg"},
                               {"DTL_TXT", "상세"},
                               {"PRCL_AGE", "0"}});
  m_ref->Insert("TB_PERIOD", {{"CMPT_CD", ingredient(10)},
                              {"MAX_INJC_TRM_DDCNT", "5"},
                              {"DTL_TXT", "기간 초과"},
                              {"PRCL_AGE", "0"}});
  m_ref->Insert("TB_SPLIT", {{"CMPT_CD", ingredient(3)}, {"FRACTION", "0.25"}, {"NTC", "나누지 마세요"}});
  m_ref->Insert("TB_AGETH",
                {{"CMPT_CD", ingredient(5)}, {"AGE", "18"}, {"MSG", "성인"}, {"NTC", "기준"}, {"GRD", "B"}});
  m_ref->Insert("TB_PREG", {{"CMPT_CD", ingredient(6)}, {"GRD", "X"}, {"NTC", "임부"}, {"MSG", "임부금기"}});
  m_ref->Insert("TB_EFFI",
                {{"CMPT_CD", ingredient(1)}, {"CLASS_CD", "AAAA0001"}, {"GRD", "A"}, {"NTC", "효능"}});
  m_ref->Insert("TB_EFFI", {{"CMPT_CD", ingredient(10)}, {"CLASS_CD", "AAAA0002"}, {"GRD", "B"}});

  EXPECT_EQ(Run(), 0);
  Strings described;
  for (const auto* f : Findings())
    described.push_back(Describe(*f, m_request));
  EXPECT_EQ(described, (Strings{
                           "00|1|D00000001|C|병용금기|같이 쓰지 마세요|2|D00000002|self||||11|0|0||L|",
                           "23|2|D00000002|C|고령 제외||9|D00000009|self|65|||0|65|3||L|",
                           "21|3|D00000003|B|병용 주의||5|D00000005|self||||0|0|0||L|",
                           "24|3|D00000003|A|서방형제제 등 분할 주의|나누지 마세요||-|-||||0|0|0||L|",
                           "01|4|D00000004|C|50세 연령금기|연령 안내||-|-|50세|||0|50|3||L|",
                           "25|5|D00000005|B|성인|기준||-|-||||0|0|0||L|",
                           "02|6|D00000006|A|안내|공지||-|-|||A|0|0|0||L|",
                           "06|6|D00000006|X|임부금기|임부||-|-||||0|0|0|X|L|",
                           "05|7|D00000007|D|비용효과적인 함량 사용대상 의약품|||-|-||저함량||0|0|0||L|",
                           "03|8|D00000008|A|1일 최대투여량: 5mg (2품목)|팔약, 구약  상세||-|-||||0|0|0||L|",
                           "04|10|D00000010|A|최대투여기간: 5일 (1품목)|기간 초과||-|-||||0|0|0||L|",
                           "20|1|D00000001|A|효능군중복|효능||D00000010|self||||0|0|0||L|",
                       }));
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
