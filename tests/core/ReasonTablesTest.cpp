/*
 * These tests cover the reason-table functions against a temporary database file. Recent reasons
 * live in DUR_AC as a text and a timestamp. Registered reasons live in DUR_AC2 as a text, a
 * timestamp and an index. Each function returns 0 on success and 1 when the file cannot be opened;
 * 2 or 3 mean a missing table or a duplicate, and which one depends on the function. Writers take
 * a clock, which the fixture fakes so that the stored times can be predicted.
 */
#include "core/reasons/ReasonTables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/store/CppSQLite3.h"
#include "platform/text/Text.h"
#include "platform/time/Clock.h"
#include "tests/support/fixtures/TempHome.h"

using namespace core;

namespace {

using Texts = std::vector<std::u16string>;

class ReasonTables : public ::testing::Test {
 protected:
  // m_path is built from m_home, which is declared first and so already exists when the
  // constructor body runs.
  ReasonTables() : m_path(m_home.file("tarvenix.db")) {}

  // A clock reading of 2026-03-05 at 14:07 and `second` seconds (minutes carry past 59).
  const plat::Clock& At(int second) {
    // For example, At(70) gives 14:08:10.
    m_clock.Set(plat::LocalTime{2026, 3, 5, 14, 7 + second / 60, second % 60, 0, 4});
    return m_clock;
  }

  // Stores each text one second after the one before, starting at `first`.
  void StoreRecent(const Texts& texts, int first = 0) {
    // An ASSERT that fails inside this void helper only returns from the helper, so the calling
    // test goes on.
    for (size_t i = 0; i < texts.size(); ++i)
      ASSERT_EQ(InsertRecentReason(texts[i], m_path, At(first + static_cast<int>(i))), 0);
  }

  // RS_TXT -> CRE_YMD_HMS of DUR_AC.
  std::map<std::string, std::string> Recent() {
    CppSQLite3DB db;
    db.open(m_path);
    CppSQLite3Table t = db.getTable("select RS_TXT, CRE_YMD_HMS from DUR_AC");
    std::map<std::string, std::string> rows;
    for (int r = 0; r < t.numRows(); ++r) {
      t.setRow(r);
      rows[t.getStringField(0)] = t.getStringField(1);
    }
    return rows;
  }

  void Exec(const std::string& sql) {
    CppSQLite3DB db;
    db.open(m_path);
    db.execDML(sql);
  }

  tvxtest::TempHome m_home;
  std::string m_path;
  std::string m_missing = "/nonexistent-folder/tarvenix.db";
  plat::FakeClock m_clock;
};

// Every function returns 1 for a path it cannot open and leaves its output arguments as they were:
// texts and rows stay empty, and count and index stay 42.
TEST_F(ReasonTables, EveryFunctionReportsADatabaseThatCannotBeOpened) {
  Texts texts;
  std::vector<ReasonRow> rows;
  int count = 42, index = 42;
  EXPECT_EQ(InsertRecentReason(u"a", m_missing), 1);
  EXPECT_EQ(CreateRecentReasonTable(m_missing), 1);
  EXPECT_EQ(FindRecentReasons(u"a", texts, m_missing), 1);
  EXPECT_EQ(LoadRecentReasons(texts, m_missing), 1);
  EXPECT_EQ(TouchRecentReason(u"a", m_missing), 1);
  EXPECT_EQ(CountRecentReasons(m_missing, count), 1);
  EXPECT_EQ(DeleteOldestRecentReasons(m_missing, 3), 1);
  EXPECT_EQ(AppendRegisteredReason(u"a", index, m_missing), 1);
  EXPECT_EQ(CreateRegisteredReasonTable(m_missing), 1);
  EXPECT_EQ(LoadRegisteredReasons(rows, m_missing, 30), 1);
  EXPECT_EQ(UpdateRegisteredReasonIndex(u"a", 2, m_missing), 1);
  EXPECT_EQ(UpdateRegisteredReasonText(u"a", 2, m_missing), 1);
  EXPECT_EQ(DeleteRegisteredReason(m_missing, u"a"), 1);
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(count, 42);
  EXPECT_EQ(index, 42);
}

// The cases run in order while the array is built, against a file with no tables in it. Find,
// load, count and delete oldest on recent reasons return 2. Insert and touch return 3, and so does
// every registered-reason call. Count and index stay untouched.
TEST_F(ReasonTables, AMissingTableGivesTheDocumentedCodes) {
  Texts texts;
  std::vector<ReasonRow> rows;
  int count = 42, index = 42;
  struct Case {
    const char* what;
    int code;
    int expected;
  } cases[] = {
      {"insert", InsertRecentReason(u"a", m_path), 3},
      {"find", FindRecentReasons(u"a", texts, m_path), 2},
      {"load recent", LoadRecentReasons(texts, m_path), 2},
      {"touch", TouchRecentReason(u"a", m_path), 3},
      {"count", CountRecentReasons(m_path, count), 2},
      {"delete oldest", DeleteOldestRecentReasons(m_path, 3), 2},
      {"append", AppendRegisteredReason(u"a", index, m_path), 3},
      {"load registered", LoadRegisteredReasons(rows, m_path, 30), 3},
      {"update index", UpdateRegisteredReasonIndex(u"a", 2, m_path), 3},
      {"update text", UpdateRegisteredReasonText(u"a", 2, m_path), 3},
      {"delete registered", DeleteRegisteredReason(m_path, u"a"), 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.code, c.expected) << c.what;
  EXPECT_EQ(count, 42);
  EXPECT_EQ(index, 42);
}

// Creating a table that already exists returns 2 for recent reasons and 3 for registered ones, and
// the rows already stored survive.
TEST_F(ReasonTables, CreatingATableThatExistsKeepsItsRows) {
  ASSERT_EQ(CreateRecentReasonTable(m_path), 0);
  StoreRecent({u"환자 요청"});
  EXPECT_EQ(CreateRecentReasonTable(m_path), 2);
  EXPECT_EQ(Recent().size(), 1u);

  ASSERT_EQ(CreateRegisteredReasonTable(m_path), 0);
  int index = 0;
  ASSERT_EQ(AppendRegisteredReason(u"등록", index, m_path), 0);
  EXPECT_EQ(CreateRegisteredReasonTable(m_path), 3);
  std::vector<ReasonRow> rows;
  EXPECT_EQ(LoadRegisteredReasons(rows, m_path, 30), 0);
  EXPECT_EQ(rows.size(), 1u);
}

// The quote, '%' and '_' show that the text is stored as given. Inserting a text again returns 2
// and keeps its first time. Touch moves the time to At(70), which is 14:08:10. Touching a text
// that is not stored returns 0 and adds no row.
TEST_F(ReasonTables, ARecentReasonIsStoredOnceAndTouchedToNow) {
  ASSERT_EQ(CreateRecentReasonTable(m_path), 0);
  ASSERT_EQ(InsertRecentReason(u"it's 100%_done", m_path, At(0)), 0);
  EXPECT_EQ(Recent().at("it's 100%_done"), "2026-03-05 14:07:00");

  EXPECT_EQ(InsertRecentReason(u"it's 100%_done", m_path, At(9)), 2);
  EXPECT_EQ(Recent().at("it's 100%_done"), "2026-03-05 14:07:00");

  EXPECT_EQ(TouchRecentReason(u"it's 100%_done", m_path, At(70)), 0);
  EXPECT_EQ(Recent().at("it's 100%_done"), "2026-03-05 14:08:10");

  EXPECT_EQ(TouchRecentReason(u"not stored", m_path, At(80)), 0);
  EXPECT_EQ(Recent().size(), 1u);
}

TEST_F(ReasonTables, FindTakesThePrefixLiterallyAndLeavesTheTextItselfOut) {
  ASSERT_EQ(CreateRecentReasonTable(m_path), 0);
  // Stored oldest first; "가" texts 1..12 so that the newest ten are 3..12.
  Texts stored = {u"가",   u"나 다른 사유", u"50% 감량", u"50 감량", u"5x_y",
                  u"5xzy", u"it's ok",      u"Its fine", u"a\\b",    u"ab"};
  // The letters a to l are stored after the first ten texts, one second apart, so they are the
  // newest rows.
  for (int i = 1; i <= 12; ++i)
    stored.push_back(u"가 사유 " + std::u16string(1, static_cast<char16_t>(u'a' + i - 1)));
  StoreRecent(stored);

  struct Case {
    std::u16string prefix;
    Texts expected;
  } cases[] = {
      {u"가",
       {u"가 사유 l", u"가 사유 k", u"가 사유 j", u"가 사유 i", u"가 사유 h", u"가 사유 g", u"가 사유 f",
        u"가 사유 e", u"가 사유 d", u"가 사유 c"}},
      {u"50%", {u"50% 감량"}},
      {u"5x_", {u"5x_y"}},
      {u"it'", {u"it's ok"}},
      {u"IT", {u"Its fine", u"it's ok"}},  // ASCII letters without regard to case
      {u"a\\", {u"a\\b"}},
      {u"없음", {}},
  };
  for (const auto& c : cases) {
    Texts found;
    EXPECT_EQ(FindRecentReasons(c.prefix, found, m_path), 0);
    EXPECT_EQ(found, c.expected) << plat::Utf16ToUtf8(c.prefix);
  }

  // An empty prefix gives the ten newest texts of all, newest first.
  Texts newest;
  EXPECT_EQ(FindRecentReasons(u"", newest, m_path), 0);
  ASSERT_EQ(newest.size(), 10u);
  EXPECT_EQ(newest.front(), u"가 사유 l");
}

// Twenty-three texts are stored one second apart. The loaded list is the twenty newest with the
// blank " " left out, which runs from V (the 22nd) down to C, so A and B fall off.
TEST_F(ReasonTables, LoadGivesTheTwentyNewestButNeverASingleBlank) {
  ASSERT_EQ(CreateRecentReasonTable(m_path), 0);
  Texts stored;
  for (int i = 0; i < 22; ++i)
    stored.push_back(u"사유 " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
  stored.push_back(u" ");  // newest of all
  StoreRecent(stored);
  Texts loaded;
  EXPECT_EQ(LoadRecentReasons(loaded, m_path), 0);
  ASSERT_EQ(loaded.size(), 20u);
  EXPECT_EQ(loaded.front(), u"사유 V");
  EXPECT_EQ(loaded.back(), u"사유 C");
}

// a is stored at second 0, b, c and d at second 1, and e and f at 5 and 6. A count of 0 or a
// negative count deletes nothing and returns 0. Deleting 3 removes exactly three rows even though
// d shares the cut-off second.
TEST_F(ReasonTables, CountAndDeleteOldestRemoveExactlyN) {
  ASSERT_EQ(CreateRecentReasonTable(m_path), 0);
  StoreRecent({u"a", u"b"}, 0);
  // Three texts saved in the same second as "b", and two newer ones.
  ASSERT_EQ(InsertRecentReason(u"c", m_path, At(1)), 0);
  ASSERT_EQ(InsertRecentReason(u"d", m_path, At(1)), 0);
  StoreRecent({u"e", u"f"}, 5);
  int count = -1;
  ASSERT_EQ(CountRecentReasons(m_path, count), 0);
  EXPECT_EQ(count, 6);

  EXPECT_EQ(DeleteOldestRecentReasons(m_path, 0), 0);
  EXPECT_EQ(DeleteOldestRecentReasons(m_path, -2), 0);
  EXPECT_EQ(Recent().size(), 6u);

  EXPECT_EQ(DeleteOldestRecentReasons(m_path, 3), 0);  // "a", "b", "c": the third shares b's second with "d"
  const auto left = Recent();
  EXPECT_EQ(left.size(), 3u);
  EXPECT_EQ(left.count("d"), 1u);
  EXPECT_EQ(left.count("c"), 0u);
  ASSERT_EQ(CountRecentReasons(m_path, count), 0);
  EXPECT_EQ(count, 3);
}

// The new index is one past the largest stored index. After rows 2 and 7 are inserted directly,
// the next append gets 8, whatever value was passed in. A text that is already registered returns
// 2 and leaves index at -5.
TEST_F(ReasonTables, AppendTakesTheNextIndexAndWritesItOnlyWhenStored) {
  ASSERT_EQ(CreateRegisteredReasonTable(m_path), 0);
  int index = 0;
  EXPECT_EQ(AppendRegisteredReason(u"첫째", index, m_path), 0);
  EXPECT_EQ(index, 1);
  // DUR_AC2 columns are, in order, the text, the time and the index.
  Exec("insert into DUR_AC2 values('둘째', '2026-01-01 00:00:00', 2)");
  Exec("insert into DUR_AC2 values('일곱째', '2026-01-01 00:00:00', 7)");
  EXPECT_EQ(AppendRegisteredReason(u"여덟째", index, m_path), 0);
  EXPECT_EQ(index, 8);

  index = -5;
  EXPECT_EQ(AppendRegisteredReason(u"둘째", index, m_path), 2);
  EXPECT_EQ(index, -5);
}

// Rows with index 0 or below are skipped. The rest come back sorted by index, numbered 1, 2, 3 in
// that order, with ticked set to 0. The last argument caps the row count, so 2 gives two rows.
TEST_F(ReasonTables, LoadRegisteredSkipsIndexesBelowOneAndNumbersInOrder) {
  ASSERT_EQ(CreateRegisteredReasonTable(m_path), 0);
  Exec("insert into DUR_AC2 values('셋', 't', 9)");
  Exec("insert into DUR_AC2 values('영', 't', 0)");
  Exec("insert into DUR_AC2 values('음수', 't', -3)");
  Exec("insert into DUR_AC2 values('하나', 't', 2)");
  Exec("insert into DUR_AC2 values('둘', 't', 5)");
  std::vector<ReasonRow> rows;
  ASSERT_EQ(LoadRegisteredReasons(rows, m_path, 30), 0);
  ASSERT_EQ(rows.size(), 3u);
  const int indexes[] = {2, 5, 9};
  const char16_t* texts[] = {u"하나", u"둘", u"셋"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].index, indexes[i]);
    EXPECT_EQ(rows[i].number, i + 1);
    EXPECT_EQ(rows[i].ticked, 0);
    EXPECT_EQ(rows[i].text, texts[i]);
  }
  std::vector<ReasonRow> limited;
  ASSERT_EQ(LoadRegisteredReasons(limited, m_path, 2), 0);
  EXPECT_EQ(limited.size(), 2u);
}

// Setting row 2's text to one that row 1 already holds returns 2 and changes nothing. Re-indexing
// a text that does not exist returns 0 and changes nothing. Moving 하나 from index 1 to 3 reorders
// the loaded rows. Delete finds its row by text.
TEST_F(ReasonTables, UpdatesAndDeleteOfRegisteredReasons) {
  ASSERT_EQ(CreateRegisteredReasonTable(m_path), 0);
  int index = 0;
  ASSERT_EQ(AppendRegisteredReason(u"하나", index, m_path, At(0)), 0);
  ASSERT_EQ(AppendRegisteredReason(u"it's 둘", index, m_path, At(0)), 0);

  const auto load = [this] {
    std::vector<ReasonRow> rows;
    EXPECT_EQ(LoadRegisteredReasons(rows, m_path, 30), 0);
    std::vector<std::pair<int, std::u16string>> out;
    for (const auto& r : rows)
      out.emplace_back(r.index, r.text);
    return out;
  };
  using Rows = std::vector<std::pair<int, std::u16string>>;

  EXPECT_EQ(UpdateRegisteredReasonText(u"하나", 2, m_path), 2);  // row 2 would get row 1's text
  EXPECT_EQ(load(), (Rows{{1, u"하나"}, {2, u"it's 둘"}}));
  EXPECT_EQ(UpdateRegisteredReasonText(u"바뀐 둘", 2, m_path, At(30)), 0);
  EXPECT_EQ(load(), (Rows{{1, u"하나"}, {2, u"바뀐 둘"}}));

  EXPECT_EQ(UpdateRegisteredReasonIndex(u"없는 사유", 9, m_path), 0);
  EXPECT_EQ(UpdateRegisteredReasonIndex(u"하나", 3, m_path), 0);
  EXPECT_EQ(load(), (Rows{{2, u"바뀐 둘"}, {3, u"하나"}}));

  EXPECT_EQ(DeleteRegisteredReason(m_path, u"바뀐 둘"), 0);
  EXPECT_EQ(load(), (Rows{{3, u"하나"}}));
}

}  // namespace
