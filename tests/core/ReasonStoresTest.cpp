// The table operations of the result windows: reason codes of the reference database, recent reasons
// saved from a window or the library, drugs excluded for today, and the trim at opening.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/reasons/ReasonCodes.h"
#include "core/reasons/ReasonInfo.h"
#include "core/reasons/ReasonStores.h"
#include "core/reasons/ReasonTables.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "platform/text/Text.h"
#include "platform/time/Clock.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"

using namespace core;

namespace {

using Texts = std::vector<std::u16string>;

// Each test gets a fresh temporary home with the global configuration initialized in it, and a
// recording sink attached to the global logger so that errors can be counted. TearDown detaches
// the sink again, so the logger does not keep writing into this test's sink.
class ReasonStores : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_cfgDur.Initialize());
    g_durLogger.SetSink(m_sink);
  }
  void TearDown() override { g_durLogger.SetSink(nullptr); }

  // Every helper opens its own connection to the file, apart from the code under test, so it only
  // sees what that code wrote.
  CppSQLite3Table Table(const std::string& sql) {
    CppSQLite3DB db;
    db.open(m_local);
    return db.getTable(sql);
  }
  // Exec takes a path so that it can also build reference databases other than m_local. The params
  // bind to the ? placeholders in order.
  void Exec(const std::string& dbPath, const std::string& sql, const SqlParams& params = {}) {
    CppSQLite3DB db;
    db.open(dbPath);
    db.execDML(sql, params);
  }
  // The table name is pasted into the SQL, so only fixed names from the tests belong here.
  int Count(const std::string& table) {
    CppSQLite3DB db;
    db.open(m_local);
    return db.execScalar("select count(*) from " + table);
  }
  // Entries are read under the sink's mutex. Only LOG_ERROR entries are counted, so warnings never
  // change the totals that the tests compare.
  int ErrorsLogged() {
    std::lock_guard lock(m_sink->mutex);
    int n = 0;
    for (const auto& e : m_sink->entries)
      n += e.level == LOG_ERROR;
    return n;
  }
  const plat::Clock& Day(int day, int second = 0) {
    m_clock.Set(plat::LocalTime{2026, 3, day, 9, 0, second, 0, 4});
    return m_clock;
  }

  // m_home is declared before m_local because m_local's initializer calls m_home.file, and members
  // are initialized in declaration order.
  tvxtest::TempHome m_home;
  std::string m_local = m_home.file("tarvenix.db");
  // This path lies inside a folder that does not exist, so every open of it fails.
  std::string m_missing = "/nonexistent-folder/tarvenix.db";
  std::shared_ptr<tvxtest::RecordingSink> m_sink = std::make_shared<tvxtest::RecordingSink>();
  plat::FakeClock m_clock;
};

// The reference table gets seven level '3' codes plus a level '2' code F. F never shows up in any
// result, so every query keeps to level 3, and T is never chosen either. Class 3 with kinds 07,
// 41, 42 and 43 gives D and E, and kind 08 adds A, B and C. Classes 1 and 12 add R. Class 0, kind
// 01 and an empty kind give no query at all.
TEST_F(ReasonStores, TheCodeQueryFollowsClassAndExamKind) {
  const std::string ref = m_home.file("codes.db");
  Exec(ref, "CREATE TABLE TBDUD201(GRP_LVL, CZ_ITEM_CD, TXT)");
  for (const char* code : {"A", "B", "C", "D", "E", "R", "T"})
    Exec(ref, "INSERT INTO TBDUD201 VALUES('3', ?, ?)", {code, std::string("사유 ") + code});
  Exec(ref, "INSERT INTO TBDUD201 VALUES('2', 'F', 'level two')");

  struct Case {
    int prscClass;
    const char* kind;
    const char* codes;  // "" for no query
  } cases[] = {
      {3, "07", "DE"},      {3, "41", "DE"},  {3, "42", "DE"},   {3, "43", "DE"},
      {3, "08", "ABCDE"},   {1, "07", "DER"}, {12, "43", "DER"}, {1, "08", "ABCDER"},
      {12, "08", "ABCDER"}, {0, "02", ""},    {1, "01", ""},     {3, "", ""},
  };
  for (const auto& c : cases) {
    const char* query = ReasonCodeQuery(c.prscClass, c.kind);
    // An empty expected string means ReasonCodeQuery must return nullptr rather than a query.
    if (*c.codes == '\0') {
      EXPECT_EQ(query, nullptr) << c.prscClass << " " << c.kind;
      continue;
    }
    ASSERT_NE(query, nullptr) << c.prscClass << " " << c.kind;
    Texts codes, texts;
    // The codes are joined in the order they are returned, so an expectation such as "ABCDER"
    // checks the order as well as the members.
    ASSERT_TRUE(LoadReasonCodes(query, codes, texts, ref));
    std::string joined;
    for (const auto& code : codes)
      joined += plat::Utf16ToUtf8(code);
    EXPECT_EQ(joined, c.codes) << c.prscClass << " " << c.kind;
    ASSERT_EQ(texts.size(), codes.size());
    // Texts line up with codes by position: texts[0] is the text of codes[0].
    EXPECT_EQ(texts[0], u"사유 " + codes[0]);
  }
  Texts codes, texts;
  ASSERT_TRUE(LoadReasonCodes(kReasonCodeQueryR, codes, texts, ref));
  EXPECT_EQ(codes, Texts{u"R"});
  EXPECT_EQ(texts, Texts{u"사유 R"});
}

// A NULL TXT is read as an empty text. The Thai letter cannot be kept in the code page and comes
// back as '?', while the Hangul on either side of it survives unchanged.
TEST_F(ReasonStores, ReasonCodeTextsAreNullSafeAndKeptToTheCodePage) {
  const std::string ref = m_home.file("codes.db");
  Exec(ref, "CREATE TABLE TBDUD201(GRP_LVL, CZ_ITEM_CD, TXT)");
  Exec(ref, "INSERT INTO TBDUD201 VALUES('3', 'D', NULL)");
  Exec(ref, "INSERT INTO TBDUD201 VALUES('3', 'E', ?)", {"태국 ก 글자"});
  Texts codes, texts;
  ASSERT_TRUE(LoadReasonCodes(ReasonCodeQuery(3, "07"), codes, texts, ref));
  EXPECT_EQ(codes, (Texts{u"D", u"E"}));
  EXPECT_EQ(texts, (Texts{u"", u"태국 ? 글자"}));
}

TEST_F(ReasonStores, AFailingReasonCodeQueryIsFalseAndKeepsWhatWasRead) {
  const std::string ref = m_home.file("codes.db");
  Exec(ref, "CREATE TABLE OTHER(X)");
  // Both outputs start with "kept" to show that a failed load neither clears them nor undoes the
  // rows it has already appended.
  Texts codes{u"kept"}, texts{u"kept"};
  EXPECT_FALSE(LoadReasonCodes(kReasonCodeQueryR, codes, texts, ref));  // no TBDUD201
  EXPECT_EQ(codes, Texts{u"kept"});

  Exec(ref, "CREATE TABLE TBDUD201(GRP_LVL, CZ_ITEM_CD, TXT)");
  for (const char* code : {"A", "B", "C"})
    Exec(ref, "INSERT INTO TBDUD201 VALUES('3', ?, 'x')", {code});
  // The third row raises an integer overflow while it is read (in table order: nothing is sorted
  // before the first row comes back).
  const char* failsAtC =
      "SELECT CZ_ITEM_CD, CASE WHEN CZ_ITEM_CD = 'C' THEN abs(-9223372036854775807 - 1) ELSE TXT END FROM "
      "TBDUD201;";
  EXPECT_FALSE(LoadReasonCodes(failsAtC, codes, texts, ref));
  // A and B were read before C failed, so they stay appended after "kept", and texts grew in step
  // with codes.
  EXPECT_EQ(codes, (Texts{u"kept", u"A", u"B"}));
  EXPECT_EQ(texts.size(), codes.size());

  // A reference file that holds no table also gives false, and the failure is logged as an error.
  EXPECT_FALSE(LoadReasonCodes(kReasonCodeQueryR, codes, texts, m_home.file("absent.db")));
  EXPECT_GE(ErrorsLogged(), 1);
}

// Without a path argument, LoadReasonCodes reads the file named by g_cfgDur->m_strRefDbPathUtf8.
TEST_F(ReasonStores, LoadReasonCodesFindsTheProgramFoldersReferenceDatabase) {
  Exec(g_cfgDur->m_strRefDbPathUtf8, "CREATE TABLE TBDUD201(GRP_LVL, CZ_ITEM_CD, TXT)");
  Exec(g_cfgDur->m_strRefDbPathUtf8, "INSERT INTO TBDUD201 VALUES('3', 'R', '입원')");
  Texts codes, texts;
  ASSERT_TRUE(LoadReasonCodes(kReasonCodeQueryR, codes, texts));
  EXPECT_EQ(texts, Texts{u"입원"});
}

// An empty text returns kReasonEmpty before DUR_AC is ever created. Saving the same text again
// always leaves one row. The third argument decides whether the timestamp moves: false keeps
// 09:00:00, and true moves it to 09:00:20.
TEST_F(ReasonStores, ASavedReasonIsOneRowTouchedOnlyWhenAsked) {
  EXPECT_EQ(SaveRecentReason(u"", m_local, true), kReasonEmpty);
  EXPECT_FALSE(Table("select name from sqlite_master where name = 'DUR_AC'").numRows());

  // The first save creates the missing table without a message.
  EXPECT_EQ(SaveRecentReason(u"환자 요청", m_local, true, Day(5, 0)), kReasonSaved);
  EXPECT_EQ(SaveRecentReason(u"환자 요청", m_local, false, Day(5, 10)), kReasonSaved);
  CppSQLite3Table t = Table("select RS_TXT, CRE_YMD_HMS from DUR_AC");
  ASSERT_EQ(t.numRows(), 1);
  EXPECT_EQ(t.getStringField(1), "2026-03-05 09:00:00");

  EXPECT_EQ(SaveRecentReason(u"환자 요청", m_local, true, Day(5, 20)), kReasonSaved);
  t = Table("select RS_TXT, CRE_YMD_HMS from DUR_AC");
  ASSERT_EQ(t.numRows(), 1);
  EXPECT_EQ(t.getStringField(1), "2026-03-05 09:00:20");

  // A database that cannot be opened gives kReasonNotOpened.
  EXPECT_EQ(SaveRecentReason(u"환자 요청", m_missing, true), kReasonNotOpened);
}

// A view named DUR_AC blocks both creating the table and writing to it, which gives
// kReasonStoreFailed. No log line may carry the reason text itself.
TEST_F(ReasonStores, ARecentReasonStoreThatCannotBeFilledAsksForTheMessage) {
  Exec(m_local, "CREATE VIEW DUR_AC AS SELECT 'x' AS RS_TXT, 'y' AS CRE_YMD_HMS");
  EXPECT_EQ(SaveRecentReason(u"비밀스러운 사유", m_local, true), kReasonStoreFailed);
  std::lock_guard lock(m_sink->mutex);
  for (const auto& e : m_sink->entries)
    EXPECT_EQ(e.message.find("비밀스러운"), std::string::npos) << e.message;
}

// The rows helper orders by MDS_CD, so comparisons do not depend on insertion order. CRE_DD is the
// clock's day written as YYYYMMDD.
TEST_F(ReasonStores, AnExcludedDrugIsStoredForTodayOnly) {
  const auto rows = [this] {
    std::vector<std::pair<std::string, std::string>> out;
    CppSQLite3Table t = Table("select MDS_CD, CRE_DD from DUR_EXP_MDS order by MDS_CD");
    for (int r = 0; r < t.numRows(); ++r) {
      t.setRow(r);
      out.emplace_back(t.getStringField(0), t.getStringField(1));
    }
    return out;
  };
  using Rows = std::vector<std::pair<std::string, std::string>>;

  EXPECT_TRUE(InsertExpMds("641900010", m_local, Day(5)));
  EXPECT_TRUE(InsertExpMds("641900010", m_local, Day(5)));  // same day: still one row
  EXPECT_TRUE(InsertExpMds("123456789", m_local, Day(5)));
  EXPECT_EQ(rows(), (Rows{{"123456789", "20260305"}, {"641900010", "20260305"}}));
  EXPECT_TRUE(InsertExpMds("641900010", m_local, Day(6)));  // another day: moved to that day
  EXPECT_EQ(rows(), (Rows{{"123456789", "20260305"}, {"641900010", "20260306"}}));
  EXPECT_EQ(ErrorsLogged(), 0);
}

// A missing folder and a file of 4096 'x' bytes, which is not a database, both return false. Each
// failure adds exactly one error to the log.
TEST_F(ReasonStores, AnExclusionThatCannotBeWrittenIsFalseAndLogged) {
  EXPECT_FALSE(InsertExpMds("641900010", m_missing, Day(5)));
  EXPECT_EQ(ErrorsLogged(), 1);
  const std::string garbage = m_home.write("garbage.db", std::string(4096, 'x'));
  EXPECT_FALSE(InsertExpMds("641900010", garbage, Day(5)));
  EXPECT_EQ(ErrorsLogged(), 2);
}

// DUR_AC gets 600 rows whose times "2026-03-05 000" to "599" sort in insertion order, so the trim
// to 500 drops the 100 oldest, 000 to 099. DUR_RSTREASON goes from 120 rows to 70, which removes
// RS_NO 0 to 49.
TEST_F(ReasonStores, TheTrimAtOpeningCutsBothStores) {
  ASSERT_EQ(CreateRecentReasonTable(m_local), 0);
  Exec(m_local, kCreateRstReasonSql);
  {
    CppSQLite3DB db;
    db.open(m_local);
    // BEGIN and COMMIT make the 720 inserts a single transaction.
    db.execDML("BEGIN");
    for (int i = 0; i < 600; ++i)
      db.execDML("INSERT INTO DUR_AC VALUES(?, ?)",
                 {plat::FormatC("사유 %03d", i), plat::FormatC("2026-03-05 %03d", i)});
    for (int i = 0; i < 120; ++i)
      db.execDML("INSERT INTO DUR_RSTREASON(PAT_JUMIN_NO, RS_NO) VALUES('p', ?)",
                 {plat::FormatC("%014d", i)});
    db.execDML("COMMIT");
  }
  TrimReasonTables(m_local);
  EXPECT_EQ(Count("DUR_AC"), 500);
  EXPECT_EQ(Count("DUR_RSTREASON"), 70);
  EXPECT_EQ(Table("select 1 from DUR_AC where RS_TXT = '사유 099'").numRows(), 0);
  EXPECT_EQ(Table("select 1 from DUR_AC where RS_TXT = '사유 100'").numRows(), 1);
  EXPECT_EQ(Table("select 1 from DUR_RSTREASON where RS_NO = '00000000000049'").numRows(), 0);

  // A second trim at the limits removes nothing, so the trim can run at every opening.
  TrimReasonTables(m_local);  // at the limits nothing more goes
  EXPECT_EQ(Count("DUR_AC"), 500);
  EXPECT_EQ(Count("DUR_RSTREASON"), 70);
}

}  // namespace
