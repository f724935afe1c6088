/*
 * Tests the reason records and their store. Validate is checked to return the code of the first
 * field that fails. CRsNoSequence is checked to turn clock readings into keys that keep rising.
 * The store functions are run against a SQLite file in a temporary home. ReasonStoreTest fixes the
 * drug and ingredient codes, so its cases vary only the patient, licence, kind of check, reason
 * and insCd, and a FakeClock sets the time behind each key. The store calls are expected to return
 * 0 on success, 1 when the file cannot be opened, and 2 when the table is missing (or, for
 * creation, already there).
 */
#include "core/reasons/ReasonInfo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/records/ResidentScramble.h"
#include "core/store/CppSQLite3.h"
#include "platform/time/Clock.h"
#include "tests/support/fixtures/TempHome.h"

using namespace core;

namespace {

using Texts = std::vector<std::u16string>;

// Each case starts from a record that passes and changes one or two fields. valid() sets no reason
// code, so an empty one passes. Thirteen full-width digits still fail, so length alone is not
// enough. Reason text is limited to 200 UTF-16 units. In the last case the licence code 13003 wins
// over the -1 for kind of check, so the licence is checked first.
TEST(ReasonRecord, ValidateReportsTheFirstFailingField) {
  const auto valid = [] {
    C사유정보 r;
    r.m_strPatJumin = u"8001011234567";
    r.m_strLicenseNo = u"123456";
    r.m_strMedCdA = u"6421000";
    r.m_strGnlCdA = u"1234567890";
    r.m_strExmKnd = u"D1";
    r.m_strRsTxt = u"환자 요청";
    return r;
  };
  struct Case {
    const char* what;
    void (*change)(C사유정보&);
    int code;
  } cases[] = {
      {"valid, empty reason code", [](C사유정보&) {}, 0},
      {"resident number with a letter", [](C사유정보& r) { r.m_strPatJumin = u"800101123456a"; }, 13000},
      {"resident number of 12", [](C사유정보& r) { r.m_strPatJumin = u"800101123456"; }, 13000},
      {"resident number of 14", [](C사유정보& r) { r.m_strPatJumin = u"80010112345678"; }, 13000},
      {"full-width digits", [](C사유정보& r) { r.m_strPatJumin = u"８００１０１１２３４５６７"; }, 13000},
      {"licence empty", [](C사유정보& r) { r.m_strLicenseNo.clear(); }, 13003},
      {"licence of 7", [](C사유정보& r) { r.m_strLicenseNo = u"1234567"; }, 13003},
      {"drug code of 6", [](C사유정보& r) { r.m_strMedCdA = u"642100"; }, 13008},
      {"drug code of 11", [](C사유정보& r) { r.m_strMedCdA = u"64210000000"; }, 13008},
      {"ingredient code of 6", [](C사유정보& r) { r.m_strGnlCdA = u"123456"; }, 13010},
      {"ingredient code of 11", [](C사유정보& r) { r.m_strGnlCdA = u"12345678901"; }, 13010},
      {"kind of check 1", [](C사유정보& r) { r.m_strExmKnd = u"1"; }, -1},
      {"reason text empty", [](C사유정보& r) { r.m_strRsTxt.clear(); }, -2},
      {"reason text of 201", [](C사유정보& r) { r.m_strRsTxt = std::u16string(201, u'가'); }, -2},
      {"reason text of 200", [](C사유정보& r) { r.m_strRsTxt = std::u16string(200, u'가'); }, 0},
      {"first failure wins", [](C사유정보& r) { r.m_strLicenseNo.clear(), r.m_strExmKnd.clear(); }, 13003},
  };
  for (const auto& c : cases) {
    C사유정보 r = valid();
    c.change(r);
    EXPECT_EQ(r.Validate(), c.code) << c.what;
  }
  // A default-built record has the flag "N".
  EXPECT_EQ(C사유정보().m_strFlag, u"N");
}

// Keys read as yymmddhhmmss plus two digits of hundredths. At 07.894 s the first key ends in 89,
// and a second call at the same reading ends in 90. At 905 ms the time alone would give 90, which
// is not above the last key, so the key is 91. A reading that went back to 00 s still gives 92.
// The later minute's own time, 070001, is above the last key, so it is used as is.
TEST(ReasonRecord, RsNoIsTheInsertTimeButAlwaysAboveThePreviousOne) {
  CRsNoSequence seq;
  const plat::LocalTime t{2026, 3, 4, 5, 6, 7, 894, 3};
  EXPECT_EQ(seq.Next(t), "26030405060789");
  EXPECT_EQ(seq.Next(t), "26030405060790");  // same hundredth
  EXPECT_EQ(seq.Next(plat::LocalTime{2026, 3, 4, 5, 6, 7, 905, 3}), "26030405060791");
  EXPECT_EQ(seq.Next(plat::LocalTime{2026, 3, 4, 5, 6, 0, 0, 3}), "26030405060792");  // clock went back
  EXPECT_EQ(seq.Next(plat::LocalTime{2026, 3, 4, 5, 7, 0, 10, 3}), "26030405070001");
  EXPECT_EQ(seq.Next(plat::LocalTime{2026, 12, 31, 23, 59, 59, 999, 3}), "26123123595999");
}

// Each case uses a fresh sequence, so the first key is the clock reading. The second key must be
// above ...5999, and instead of giving seconds of 60 it carries into the next real minute, hour or
// day. 28 February moves to 1 March in 2026 but to 29 February in 2028, and 31 December moves to 1
// January with the year digits 27.
TEST(ReasonRecord, RsNoIssuedAheadOfTheClockStillReadsAsARealTime) {
  struct Case {
    plat::LocalTime at;
    const char* first;
    const char* second;  // issued for the same clock reading
  } cases[] = {
      {{2026, 3, 4, 5, 6, 59, 990, 3}, "26030405065999", "26030405070000"},
      {{2026, 3, 4, 5, 59, 59, 995, 3}, "26030405595999", "26030406000000"},
      {{2026, 2, 28, 23, 59, 59, 990, 6}, "26022823595999", "26030100000000"},
      {{2028, 2, 28, 23, 59, 59, 990, 1}, "28022823595999", "28022900000000"},  // leap year
      {{2026, 12, 31, 23, 59, 59, 999, 4}, "26123123595999", "27010100000000"},
  };
  for (const auto& c : cases) {
    CRsNoSequence seq;
    EXPECT_EQ(seq.Next(c.at), c.first);
    EXPECT_EQ(seq.Next(c.at), c.second) << c.first;
  }
}

// m_db is initialised from m_home, so m_home must stay declared before it.
class ReasonStoreTest : public ::testing::Test {
 protected:
  int Insert(const std::u16string& jumin, const std::u16string& licence, const std::u16string& exmKnd,
             const std::u16string& rsCd, const std::u16string& rsTxt, const std::u16string& insCd) {
    // Only the varying fields reach the call; the drug and ingredient codes are the same in every
    // insert.
    return InsertRstReason(jumin, licence, u"6421000", u"1234567", u"6430000", u"7654321", exmKnd, rsCd,
                           rsTxt, insCd, m_db, m_clock);
  }
  int Select(Texts& texts, Texts& codes, const std::u16string& jumin, const std::u16string& exmKnd,
             const std::u16string& licence) {
    return SelectRstReason(texts, jumin, u"6421000", u"1234567", u"6430000", u"7654321", exmKnd, licence,
                           codes, m_db);
  }
  // Puts i % 1000 into the last three digits by adding each digit to '0'; for example Jumin(49) is
  // "8001011234049".
  static std::u16string Jumin(int i) {
    std::u16string digits = u"000";
    digits[0] += i / 100 % 10, digits[1] += i / 10 % 10, digits[2] += i % 10;
    return u"8001011234" + digits;
  }
  // The EXPECT flags a failing CountRstReason, but Count still returns whatever that call left in
  // count.
  int Count() {
    int count = -1;
    EXPECT_EQ(CountRstReason(m_db, count), 0);
    return count;
  }

  tvxtest::TempHome m_home;
  std::string m_db = m_home.file("tarvenix.db");
  plat::FakeClock m_clock;
};

// t1 (S) is stored at 0, t2 (U) at +10, and t3 (S) and t4 (licence 222222) at +20. U sorts before
// S, and rows with the same insCd come in insert order, which gives t2, t1, t3, t4. An empty
// licence does not filter, and trailing spaces and tabs after the licence are dropped as well.
TEST_F(ReasonStoreTest, SelectOrdersByInsCdDescendingThenOldestFirst) {
  ASSERT_EQ(Insert(u"8001011234567", u"111111", u"D1", u"A", u"t1", u"S"), 0);
  m_clock.Advance(10);
  ASSERT_EQ(Insert(u"8001011234567", u"111111", u"D1", u"B", u"t2", u"U"), 0);
  m_clock.Advance(10);
  ASSERT_EQ(Insert(u"8001011234567", u"111111", u"D1", u"", u"t3", u"S"), 0);
  ASSERT_EQ(Insert(u"8001011234567", u"222222", u"D1", u"C", u"t4", u"S"), 0);
  ASSERT_EQ(Insert(u"8001011234567", u"111111", u"D2", u"D", u"other kind", u"S"), 0);
  ASSERT_EQ(Insert(u"9001011234567", u"111111", u"D1", u"E", u"other patient", u"S"), 0);

  struct Case {
    std::u16string exmKnd, licence;
    Texts texts, codes;
  } cases[] = {
      {u"D1", u"", {u"t2", u"t1", u"t3", u"t4"}, {u"B", u"A", u"", u"C"}},   // licence ignored
      {u"D1 ", u"", {u"t2", u"t1", u"t3", u"t4"}, {u"B", u"A", u"", u"C"}},  // last value trimmed
      {u"D1", u"111111", {u"t2", u"t1", u"t3"}, {u"B", u"A", u""}},
      {u"D1", u"111111 \t", {u"t2", u"t1", u"t3"}, {u"B", u"A", u""}},
      {u"D1", u"222222", {u"t4"}, {u"C"}},
      {u"D1", u"333333", {}, {}},
      {u"D2", u"", {u"other kind"}, {u"D"}},
  };
  for (const auto& c : cases) {
    Texts texts, codes;
    EXPECT_EQ(Select(texts, codes, u"8001011234567", c.exmKnd, c.licence), 0);
    EXPECT_EQ(texts, c.texts) << testing::PrintToString(c.exmKnd) << testing::PrintToString(c.licence);
    EXPECT_EQ(codes, c.codes);
  }
}

// All five inserts share one clock reading, so each must get a different key from the sequence; a
// count of 5 shows none was lost to a key clash.
TEST_F(ReasonStoreTest, InsertsWithinOneHundredthAreAllKept) {
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Insert(u"8001011234567", u"111111", u"D1", u"A", u"same", u"S"), 0);
  EXPECT_EQ(Count(), 5);
}

// Keys stored before a restart (or by another process) are above what this process would issue next:
// the insert takes the key after the stored maximum instead of failing on the unique key.
TEST_F(ReasonStoreTest, AKeyStoredBeforeIsNeverIssuedAgain) {
  ASSERT_EQ(CreateRstReasonTable(m_db), 0);
  std::string jumin = "8001011234567";
  // The row is inserted with the number as ScrambleStoredJuminNo leaves it, so it belongs to the
  // same patient as the later insert.
  ASSERT_TRUE(core::ScrambleStoredJuminNo(jumin));
  {
    core::CppSQLite3DB db;
    db.open(m_db);
    db.execDML("INSERT INTO DUR_RSTREASON(PAT_JUMIN_NO, RS_NO) VALUES(?, '98010100000000')", {jumin});
  }
  // This reading's own key equals the stored 98010100000000, so the insert has to take
  // 98010100000001, which is checked below.
  m_clock.Set(plat::LocalTime{2098, 1, 1, 0, 0, 0, 0, 3});
  EXPECT_EQ(Insert(u"8001011234567", u"111111", u"D1", u"A", u"kept", u"S"), 0);
  EXPECT_EQ(Count(), 2);
  core::CppSQLite3DB db;
  db.open(m_db);
  EXPECT_EQ(db.getTable("SELECT MAX(RS_NO) FROM DUR_RSTREASON").getStringField(0), "98010100000001");
}

// Two processes store reasons for one patient at the same clock reading: every reason is kept.
TEST_F(ReasonStoreTest, TwoProcessesInsertingAtOnceLoseNoReason) {
  // Each child's exit status is its count of refused inserts. With 40 inserts in each of two
  // processes plus the first row, 81 rows are expected.
  constexpr int kPerProcess = 40;
  ASSERT_EQ(Insert(u"8001011234567", u"111111", u"D1", u"A", u"first", u"S"), 0);  // key and table exist
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      plat::FakeClock fixed;  // the same reading in both processes
      int failures = 0;
      for (int i = 0; i < kPerProcess; ++i)
        failures += InsertRstReason(u"8001011234567", u"111111", u"6421000", u"1234567", u"6430000",
                                    u"7654321", u"D1", u"A", u"reason", u"S", m_db, fixed) != 0;
      ::_exit(failures);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // A non-zero status shows how many of that child's inserts failed.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "refused inserts: " << WEXITSTATUS(status);
  }
  EXPECT_EQ(Count(), 1 + 2 * kPerProcess);
}

TEST_F(ReasonStoreTest, TableIsCreatedWhenMissingWithItsExactStatement) {
  EXPECT_EQ(Insert(u"8001011234567", u"111111", u"D1", u"A", u"first", u"S"), 0);
  // An existing table gives 2, not 0.
  EXPECT_EQ(CreateRstReasonTable(m_db), 2);  // exists already
  core::CppSQLite3DB db;
  db.open(m_db);
  std::string expected = kCreateRstReasonSql;
  expected.pop_back();  // SQLite keeps the text without its final ';'
  EXPECT_EQ(db.getTable("SELECT sql FROM sqlite_master WHERE name = 'DUR_RSTREASON'").getStringField(0),
            expected);
}

// The file exists but has no table. Count still resets count to 0, Select leaves the texts it was
// given untouched, and creating the table afterwards gives 0.
TEST_F(ReasonStoreTest, OperationsOnADatabaseWithoutTheTable) {
  core::CppSQLite3DB db;
  db.open(m_db);  // an empty database file
  db.close();
  int count = 7;
  EXPECT_EQ(CountRstReason(m_db, count), 2);
  EXPECT_EQ(count, 0);
  Texts texts{u"kept"}, codes;
  EXPECT_EQ(Select(texts, codes, u"8001011234567", u"D1", u""), 2);
  EXPECT_EQ(texts, Texts{u"kept"});
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(DeleteRstReasonByPatient(m_db, u"8001011234567"), 2);
  EXPECT_EQ(DeleteOldestRstReason(m_db, 50), 2);
  EXPECT_EQ(CreateRstReasonTable(m_db), 0);
}

// The folder does not exist, so the file cannot be opened and every call returns 1; count is still
// reset to 0.
TEST_F(ReasonStoreTest, UnopenableDatabaseGivesStatus1) {
  const std::string bad = m_home.file("missing/folder/tarvenix.db");
  int count = 7;
  Texts texts, codes;
  EXPECT_EQ(
      InsertRstReason(u"8001011234567", u"1", u"2", u"3", u"4", u"5", u"D1", u"A", u"x", u"S", bad, m_clock),
      1);
  EXPECT_EQ(CreateRstReasonTable(bad), 1);
  EXPECT_EQ(SelectRstReason(texts, u"8001011234567", u"", u"", u"", u"", u"D1", u"", codes, bad), 1);
  EXPECT_EQ(CountRstReason(bad, count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(DeleteRstReasonByPatient(bad, u"8001011234567"), 1);
  EXPECT_EQ(DeleteOldestRstReason(bad, 1), 1);
}

// The clock does not move after each i that is a multiple of 3, so i=0 and i=1 share a reading but
// still get different keys. Removing 50 of the 120 rows leaves 70. Jumin(49) was the 50th insert
// and goes, while Jumin(50) stays. A count of 0 or -1 removes nothing.
TEST_F(ReasonStoreTest, DeleteOldestRemovesExactlyNRows) {
  for (int i = 0; i < 120; ++i) {
    ASSERT_EQ(Insert(Jumin(i), u"111111", u"D1", u"A", u"r", u"S"), 0);
    m_clock.Advance(i % 3 == 0 ? 0 : 10);
  }
  EXPECT_EQ(DeleteOldestRstReason(m_db, 50), 0);
  EXPECT_EQ(Count(), 70);
  Texts texts, codes;
  Select(texts, codes, Jumin(49), u"D1", u"");
  EXPECT_TRUE(texts.empty());  // the 50 first inserted went
  Select(texts, codes, Jumin(50), u"D1", u"");
  EXPECT_EQ(texts.size(), 1u);  // the others stay

  EXPECT_EQ(DeleteOldestRstReason(m_db, 0), 0);
  EXPECT_EQ(DeleteOldestRstReason(m_db, -1), 0);  // never "all rows"
  EXPECT_EQ(Count(), 70);
}

// Patients a to d share one RS_NO and a fifth row holds a later key. Asking for 2 removes exactly
// two of the five rows, not every row with the oldest key.
TEST_F(ReasonStoreTest, DeleteOldestCountsRowsNotKeysWhenKeysRepeatAcrossPatients) {
  ASSERT_EQ(CreateRstReasonTable(m_db), 0);
  {
    core::CppSQLite3DB db;
    db.open(m_db);
    for (const char* jumin : {"a", "b", "c", "d"})
      db.execDML("INSERT INTO DUR_RSTREASON(PAT_JUMIN_NO, RS_NO) VALUES(?, '26010100000000')", {jumin});
    db.execDML("INSERT INTO DUR_RSTREASON(PAT_JUMIN_NO, RS_NO) VALUES('a', '26010100000001')");
  }
  EXPECT_EQ(DeleteOldestRstReason(m_db, 2), 0);
  EXPECT_EQ(Count(), 3);
}

// Quotes in the licence, the code and the text, and the "; --" in the text, come back as stored.
TEST_F(ReasonStoreTest, QuotesAndHangulRoundTrip) {
  const std::u16string text = u"환자's 요청 '확인'; --";
  ASSERT_EQ(Insert(u"8001011234567", u"11'111", u"D1", u"'", text, u"S"), 0);
  Texts texts, codes;
  EXPECT_EQ(Select(texts, codes, u"8001011234567", u"D1", u"11'111"), 0);
  EXPECT_EQ(texts, Texts{text});
  EXPECT_EQ(codes, Texts{u"'"});

  // A lone low surrogate comes back as U+FFFD, and the rest of the text is kept.
  ASSERT_EQ(Insert(u"8001011234567", u"111111", u"D2", u"A", u"사유\xDC00 끝", u"S"), 0);
  texts.clear();
  EXPECT_EQ(Select(texts, codes, u"8001011234567", u"D2", u""), 0);
  EXPECT_EQ(texts, Texts{u"사유\uFFFD 끝"});  // a broken surrogate does not lose the text
}

// The raw bytes of the file are searched for either number. Deleting by patient then removes only
// that patient's row.
TEST_F(ReasonStoreTest, ResidentNumbersAreNeverStoredInClear) {
  ASSERT_EQ(Insert(u"8001011234567", u"111111", u"D1", u"A", u"mine", u"S"), 0);
  ASSERT_EQ(Insert(u"9001011234567", u"111111", u"D1", u"A", u"theirs", u"S"), 0);
  EXPECT_EQ(m_home.read("tarvenix.db").find("8001011234567"), std::string::npos);
  EXPECT_EQ(m_home.read("tarvenix.db").find("9001011234567"), std::string::npos);

  Texts texts, codes;
  EXPECT_EQ(Select(texts, codes, u"8001011234567", u"D1", u""), 0);
  EXPECT_EQ(texts, Texts{u"mine"});

  EXPECT_EQ(DeleteRstReasonByPatient(m_db, u"8001011234567"), 0);
  EXPECT_EQ(Count(), 1);
  texts.clear();
  Select(texts, codes, u"9001011234567", u"D1", u"");
  EXPECT_EQ(texts, Texts{u"theirs"});
}

}  // namespace
