/*
 * Exercises the SQLite wrapper and the two database classes built on it, using files in a
 * temporary home. For each test a fixture initialises the shared configuration and routes the
 * shared logger to a fresh recording sink, so log entries can be inspected; TearDown detaches the
 * sink again. The tests cover file permissions, byte-exact round trips, NULL handling, the
 * wrapper's own error codes, cursor moves and read-only opening. They also cover busy timeouts,
 * transactions, the reuse of kept prepared statements, and UTF-8/UTF-16 conversion.
 */
#include "core/store/CppSQLite3.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include "tests/support/fakes/RecordingLogSink.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/store/CommonDb.h"
#include "core/store/DurDb.h"
#include "platform/files/Files.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

using core::CppSQLite3DB;
using core::CppSQLite3Exception;
using core::CppSQLite3Query;
using core::CppSQLite3Table;
using core::g_cfgDur;
using core::g_durLogger;
using core::LOG_ERROR;
using core::LOG_INFO;
using core::SLogEntry;

using tvxtest::RecordingSink;

class CppSQLite3Test : public ::testing::Test {
 protected:
  // Initialize must succeed before anything reads g_cfgDur; the logger is global, so it gets this
  // test's own sink and loses it in TearDown.
  void SetUp() override {
    ASSERT_TRUE(g_cfgDur.Initialize());
    g_durLogger.SetSink(m_sink);
  }
  void TearDown() override { g_durLogger.SetSink(nullptr); }

  // Returns only the permission bits, e.g. 0600 for owner read and write, or -1 when stat fails,
  // so a missing file never matches.
  static int Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  }
  // Copies the recorded entries of one level, keeping their order.
  std::vector<SLogEntry> Logged(int level) {
    std::vector<SLogEntry> out;
    for (const auto& e : m_sink->entries) {
      if (e.level == level)
        out.push_back(e);
    }
    return out;
  }

  tvxtest::TempHome m_home;
  std::shared_ptr<RecordingSink> m_sink = std::make_shared<RecordingSink>();
};

TEST_F(CppSQLite3Test, NewDatabaseFileIsOwnerOnly) {
  CppSQLite3DB db;
  db.open(m_home.file("new.db"));
  db.execDML("CREATE TABLE T (A)");
  db.close();
  // 0600 means only the owner may read or write the new database file.
  EXPECT_EQ(Mode(m_home.file("new.db")), 0600);
}

TEST_F(CppSQLite3Test, ValuesComeBackAsTheStoredBytes) {
  CppSQLite3DB db;
  db.open(m_home.file("t.db"));
  db.execDML("CREATE TABLE T (A VARCHAR2(50), B)");
  // CP949 "홍길동" (not valid UTF-8), quotes, a lone high byte, and a byte that would end a C string.
  const std::vector<std::string> values = {"\xc8\xab\xb1\xe6\xb5\xbf", "O'Brien \"x\" '');--", "\xff",
                                           std::string("a\0b", 3), ""};
  // Bound as parameters, the values need no quoting, so the quote-heavy text stays data, and each
  // insert reports one changed row.
  for (const auto& v : values)
    EXPECT_EQ(db.execDML("INSERT INTO T VALUES (?, ?)", {v, v}), 1);
  CppSQLite3Query q = db.execQuery("SELECT A, B FROM T ORDER BY rowid");
  for (const auto& v : values) {
    ASSERT_FALSE(q.eof());
    // The VARCHAR2 column and the untyped one return the same bytes, including the embedded NUL
    // and the empty string.
    EXPECT_EQ(q.getStringField(0), v);
    EXPECT_EQ(q.getStringField(1), v);
    q.nextRow();
  }
  EXPECT_TRUE(q.eof());
}

// A NULL field reads as an empty string, and getIntField returns the given default (42 here)
// instead of 0. execScalar on a NULL result gives 0.
TEST_F(CppSQLite3Test, NullReadsAsEmptyAndIsReported) {
  CppSQLite3DB db;
  db.open(m_home.file("t.db"));
  db.execDML("CREATE TABLE T (A, B)");
  db.execDML("INSERT INTO T VALUES (NULL, '7')");
  CppSQLite3Query q = db.execQuery("SELECT A, B FROM T");
  EXPECT_TRUE(q.fieldIsNull(0));
  EXPECT_EQ(q.getStringField(0), "");
  EXPECT_EQ(q.getIntField(0, 42), 42);
  EXPECT_EQ(q.getIntField(1), 7);
  CppSQLite3Table t = db.getTable("SELECT A, B FROM T");
  ASSERT_EQ(t.numRows(), 1);
  EXPECT_TRUE(t.fieldIsNull(0));
  EXPECT_EQ(t.getStringField(1), "7");
  EXPECT_EQ(db.execScalar("SELECT MAX(A) FROM T"), 0);
}

TEST_F(CppSQLite3Test, MisuseRaisesTheLayersOwnErrors) {
  CppSQLite3DB db;
  db.open(m_home.file("t.db"));
  db.execDML("CREATE TABLE T (A)");
  db.execDML("INSERT INTO T VALUES ('x')");

  struct Case {
    const char* what;
    std::function<void()> run;
    int code;
    const char* message;
  };
  CppSQLite3Query empty;
  CppSQLite3Query q = db.execQuery("SELECT A FROM T");
  CppSQLite3Table t = db.getTable("SELECT A FROM T");
  // Code 1000 marks errors raised by the wrapper itself. SQLite's own errors keep SQLite's code, 1
  // for SQLITE_ERROR, with the code's name before the message.
  const std::vector<Case> cases = {
      {"cursor without statement", [&] { (void)empty.eof(); }, 1000,
       "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer"},
      {"bad field", [&] { (void)q.getStringField(1); }, 1000,
       "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
      {"negative field", [&] { (void)q.getStringField(-1); }, 1000,
       "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
      {"bad row", [&] { t.setRow(1); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid row index requested"},
      {"table bad field", [&] { (void)t.getStringField(3); }, 1000,
       "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
      {"syntax", [&] { db.execDML("INSERT INTO"); }, 1, "SQLITE_ERROR[1]: incomplete input"},
      {"missing table", [&] { db.execQuery("SELECT * FROM NOPE"); }, 1,
       "SQLITE_ERROR[1]: no such table: NOPE"},
      {"two statements", [&] { db.execDML("DELETE FROM T; DROP TABLE T"); }, 1000, nullptr},
      {"empty scalar", [&] { db.execScalar("SELECT A FROM T WHERE 0"); }, 1000,
       "CPPSQLITE_ERROR[1000]: Invalid scalar query"},
  };
  // A case that does not throw counts as a failure; a null message skips the text check, as for
  // the two-statement case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.run();
      ADD_FAILURE() << "no exception";
    } catch (const CppSQLite3Exception& e) {
      EXPECT_EQ(e.errorCode(), c.code);
      if (c.message != nullptr) {
        EXPECT_STREQ(e.errorMessage(), c.message);
      }
    }
  }
  // The two-statement text ran nothing.
  EXPECT_EQ(db.execScalar("SELECT COUNT(*) FROM T"), 1);
}

// After the move the source has no statement and throws on use, while the target starts from the
// first row.
TEST_F(CppSQLite3Test, MovingACursorHandsTheStatementOver) {
  CppSQLite3DB db;
  db.open(m_home.file("t.db"));
  db.execDML("CREATE TABLE T (A)");
  db.execDML("INSERT INTO T VALUES ('1')");
  db.execDML("INSERT INTO T VALUES ('2')");
  CppSQLite3Query target;
  CppSQLite3Query source = db.execQuery("SELECT A FROM T ORDER BY A");
  target = std::move(source);
  EXPECT_FALSE(source.hasStatement());
  EXPECT_THROW((void)source.eof(), CppSQLite3Exception);
  EXPECT_EQ(target.getStringField(0), "1");
  target.nextRow();
  EXPECT_EQ(target.getStringField(0), "2");
  target.nextRow();
  EXPECT_TRUE(target.eof());
}

// openReadOnly must neither create a missing file nor let ATTACH create one. The writer's scope
// closes it before the read-only open.
TEST_F(CppSQLite3Test, ReadOnlyConnectionNeitherCreatesNorWrites) {
  CppSQLite3DB db;
  EXPECT_THROW(db.openReadOnly(m_home.file("absent.db")), CppSQLite3Exception);
  EXPECT_FALSE(plat::FileExists(m_home.file("absent.db")));

  {
    CppSQLite3DB writer;
    writer.open(m_home.file("ref.db"));
    writer.execDML("CREATE TABLE R (A)");
    writer.execDML("INSERT INTO R VALUES ('a')");
  }
  db.openReadOnly(m_home.file("ref.db"));
  EXPECT_EQ(db.execScalar("SELECT COUNT(*) FROM R"), 1);
  EXPECT_THROW(db.execDML("INSERT INTO R VALUES ('b')"), CppSQLite3Exception);
  EXPECT_THROW(db.execQuery("ATTACH DATABASE ? AS x", {m_home.file("other.db")}), CppSQLite3Exception);
  EXPECT_FALSE(plat::FileExists(m_home.file("other.db")));
}

// CDurDb defaults to 60000 ms. With 0 set before open, the second connection gets SQLITE_BUSY
// (code 5) at once while the first holds BEGIN IMMEDIATE; the ROLLBACK then releases the lock.
TEST_F(CppSQLite3Test, BusyTimeoutIsKeptAndAppliedAtOpen) {
  core::CDurDb first;
  EXPECT_EQ(first.busyTimeout(), 60000);
  ASSERT_TRUE(first.Open(m_home.file("t.db")));
  first.execDML("CREATE TABLE T (A)");
  first.execDML("BEGIN IMMEDIATE");

  CppSQLite3DB second;
  second.setBusyTimeout(0);
  second.open(m_home.file("t.db"));
  try {
    second.execDML("INSERT INTO T VALUES ('x')");
    ADD_FAILURE() << "the write lock was not noticed";
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(e.errorCode(), 5);  // SQLITE_BUSY at once, without waiting
  }
  first.execDML("ROLLBACK");
}

// Close is called before any Open, after a failed Open, and twice after a successful one. The
// failed open logs exactly one error with code 0, no source and SQLite's CANTOPEN text, and the
// unzip/m.db file is not put in place as m.db.
TEST_F(CppSQLite3Test, DurDbOpenFailureIsLoggedAndCloseIsIdempotent) {
  m_home.write("unzip/m.db", "packaged");
  core::CDurDb db;
  db.Close();  // never opened
  EXPECT_FALSE(db.Open(m_home.file("no/such/folder/tarvenix.db")));
  const auto errors = Logged(LOG_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, 0);
  EXPECT_FALSE(errors[0].hasSource);
  EXPECT_NE(errors[0].message.find("SQLITE_CANTOPEN[14]"), std::string::npos);
  // Nothing is ever put in place of a database that does not open.
  EXPECT_FALSE(plat::FileExists(m_home.file("m.db")));
  db.Close();
  db.Close();

  ASSERT_TRUE(db.Open(m_home.file("fresh.db")));
  EXPECT_TRUE(plat::FileExists(m_home.file("fresh.db")));
  db.Close();
  db.Close();
}

// A reference database that does not open is an error, however often it is opened: no copy found
// elsewhere (an unchecked m.db an earlier sync left in the unzip folder) is put in its place.
TEST_F(CppSQLite3Test, AFailedReferenceOpenPutsNothingInPlace) {
  // The leftover is a valid database holding a table, yet both OpenReference attempts throw, and
  // the module folder still has no m.db afterwards.
  const auto cfg = g_cfgDur.Get();
  const std::string unzip = plat::Utf16ToUtf8(cfg->m_strUnzipDir);
  ASSERT_TRUE(plat::MakeFolders(unzip));
  {
    CppSQLite3DB leftover;
    leftover.open(unzip + "m.db");
    leftover.execDML("CREATE TABLE TBDUD231 (A)");
  }
  for (int i = 0; i < 2; ++i) {
    core::CCommonDb db;
    EXPECT_THROW(db.OpenReference(cfg->m_strModuleDirA + "m.db"), CppSQLite3Exception);
  }
  EXPECT_FALSE(plat::FileExists(cfg->m_strModuleDirA + "m.db"));
  EXPECT_TRUE(plat::FileExists(unzip + "m.db"));
}

// Leaving the scope without Commit rolls back the whole transaction, including the row inserted
// before the duplicate-key failure; after Commit the row stays.
TEST_F(CppSQLite3Test, TransactionWithoutCommitLeavesNothing) {
  core::CDurDb db;
  ASSERT_TRUE(db.Open(m_home.file("t.db")));
  db.execDML("CREATE TABLE T (A PRIMARY KEY)");
  {
    core::DbTransaction tx(db);
    db.execDML("INSERT INTO T VALUES ('1')");
    EXPECT_THROW(db.execDML("INSERT INTO T VALUES ('1')"), CppSQLite3Exception);
  }
  EXPECT_EQ(db.execScalar("SELECT COUNT(*) FROM T"), 0);
  {
    core::DbTransaction tx(db);
    db.execDML("INSERT INTO T VALUES ('2')");
    tx.Commit();
  }
  EXPECT_EQ(db.execScalar("SELECT COUNT(*) FROM T"), 1);
}

// The statements of execDML and execScalar stay prepared on their connection and are run again: run,
// they hold no lock another connection would wait for, they read what the databases hold now (a table
// made anew by another connection, another file attached under the same name), a statement that failed
// runs again, and closing the connection lets go of its file.
TEST_F(CppSQLite3Test, KeptStatementsHoldNoLockAndFollowTheDatabasesTheyName) {
  const std::string path = m_home.file("t.db");
  CppSQLite3DB db;
  db.open(path);
  db.execDML("CREATE TABLE T (A PRIMARY KEY)");
  db.execDML("INSERT INTO T VALUES (?)", {"1"});
  EXPECT_EQ(db.execScalar("SELECT COUNT(0) FROM T"), 1);

  CppSQLite3DB other;
  other.setBusyTimeout(0);
  other.open(path);
  // Held by a statement that was not reset, the database would refuse the other connection's write.
  other.execDML("BEGIN EXCLUSIVE");
  other.execDML("DROP TABLE T");
  other.execDML("CREATE TABLE T (A PRIMARY KEY)");
  other.execDML("INSERT INTO T VALUES ('1'), ('2')");
  other.execDML("COMMIT");
  // The kept COUNT statement sees the two rows of the rebuilt table, not the dropped one.
  EXPECT_EQ(db.execScalar("SELECT COUNT(0) FROM T"), 2);
  // The duplicate throws, and the same kept insert then succeeds with a new value, so a failed
  // statement runs again.
  EXPECT_THROW(db.execDML("INSERT INTO T VALUES (?)", {"1"}), CppSQLite3Exception);
  EXPECT_EQ(db.execDML("INSERT INTO T VALUES (?)", {"3"}), 1);

  for (const auto& [file, rows] : {std::pair{"a.db", 1}, std::pair{"b.db", 3}}) {
    CppSQLite3DB maker;
    maker.open(m_home.file(file));
    // X lies on another page in each file, so that a statement compiled for the other file reads wrong.
    if (rows > 1)
      maker.execDML("CREATE TABLE Y (A)");
    maker.execDML("CREATE TABLE X (A)");
    for (int i = 0; i < rows; ++i)
      maker.execDML("INSERT INTO X VALUES (1)");
  }
  // a.db is attached again after b.db, so a statement compiled against one file must read the
  // other correctly. After DETACH the same query throws.
  for (const auto& [file, rows] : {std::pair{"a.db", 1}, std::pair{"b.db", 3}, std::pair{"a.db", 1}}) {
    SCOPED_TRACE(file);
    db.execDML("ATTACH DATABASE ? AS x", {m_home.file(file)});
    EXPECT_EQ(db.execScalar("SELECT COUNT(0) FROM x.X"), rows);
    db.execDML("DETACH DATABASE x");
    EXPECT_THROW(db.execScalar("SELECT COUNT(0) FROM x.X"), CppSQLite3Exception);
  }

  // Counts this process's descriptors whose /proc link points at the database path, which ties the
  // check to Linux.
  const auto openFiles = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (std::filesystem::read_symlink(entry.path(), error) == path)
        ++count;
    }
    return count;
  };
  EXPECT_GT(openFiles(), 0);
  db.close();
  other.close();
  // Zero after both closes shows that no kept statement still holds the file open.
  EXPECT_EQ(openFiles(), 0);
}

// Also checks that an unpaired high surrogate becomes U+FFFD in UTF-8 while the characters around
// it survive.
TEST(Utf8Conversion, ConvertsAndKeepsTheRestOfAMalformedText) {
  EXPECT_EQ(core::Utf8ToWide("\xea\xb8\xb0\xec\xa4\x80"), u"기준");
  EXPECT_EQ(core::WideToUtf8(u"기준"), "기준");
  EXPECT_EQ(core::WideToUtf8(u""), "");
  EXPECT_EQ(core::Utf8ToWide(""), u"");
  // A stray byte in a stored text costs that character, not the whole text.
  EXPECT_EQ(core::Utf8ToWide("\xea\xb8\xb0\xff\xec\xa4\x80"), u"기\uFFFD준");
  EXPECT_EQ(core::WideToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"),
            "a\xef\xbf\xbd"
            "b");
}

}  // namespace
