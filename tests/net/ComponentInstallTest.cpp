/*
 * Tests for replacing one installed file or a whole folder with what a package unpacked, and for
 * deciding which names belong to the program. FileFromUnzip writes the source beside the target as
 * target plus ".tvxnew", swaps it in, and moves any previous target to the backup path.
 * FolderFromUnzip does the same for a folder built from a list of names. The fixture routes the
 * global logger into a recording sink, so failures can be checked by their logged code and text.
 * Each test works under its own temporary home.
 */
#include "net/programfiles/ComponentInstall.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/logs/DurLogger.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"

using namespace net;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary home and its own recorder. TearDown detaches the recorder so
// the global logger stops writing to it once the fixture is gone.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override { core::g_durLogger.SetSink(m_log); }
  void TearDown() override { core::g_durLogger.SetSink(nullptr); }
  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
};

// Reads the single value of table t through a new read-only connection, so it sees whatever file
// the path names now. It returns an empty string when the query cannot be prepared or finds no
// row.
std::string Query(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  std::string value;
  if (sqlite3_prepare_v2(db, "SELECT v FROM t", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return value;
}

// Creates table t with one row holding value. The value sits inside a quoted SQL literal, so
// callers pass plain words without quotes.
void MakeDb(const std::string& path, const std::string& value) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, ("CREATE TABLE t(v); INSERT INTO t VALUES('" + value + "');").c_str(), nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
}

}  // namespace

TEST_F(InstallTest, AFileIsReplacedAtOnceKeepingTheOldOne) {
  const std::string source = m_home.write("unzip/m.db", "new"), target = m_home.file("m.db");
  const std::string backup = m_home.file("backup/m.db");
  fs::create_directories(m_home.file("backup"));
  // One case per starting state. A null field means that file is absent before the call, or must
  // be absent after it.
  const struct {
    const char* name;
    const char* oldTarget;    // nullptr: none
    const char* oldBackup;    // nullptr: none
    const char* backupAfter;  // nullptr: none
  } cases[] = {
      {"first install", nullptr, nullptr, nullptr},
      {"replacing", "old", nullptr, "old"},
      {"a second install replaces the backup", "older", "oldest", "older"},
  };
  // Target and backup are removed before each case so that no case inherits files from the one
  // before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target);
    fs::remove(backup);
    if (c.oldTarget)
      m_home.write("m.db", c.oldTarget);
    if (c.oldBackup)
      m_home.write("backup/m.db", c.oldBackup);
    EXPECT_TRUE(FileFromUnzip(source, target, backup));
    EXPECT_EQ(m_home.read("m.db"), "new");
    // A backup exists only when there was a target to move aside. A second install overwrites an
    // older backup: in the third case "oldest" gives way to "older".
    EXPECT_EQ(fs::exists(backup), c.backupAfter != nullptr);
    if (c.backupAfter) {
      EXPECT_EQ(m_home.read("backup/m.db"), c.backupAfter);
    }
    EXPECT_EQ(m_home.read("unzip/m.db"), "new") << "the source stays";
    // The staging file beside the target must be gone once the swap is done.
    EXPECT_FALSE(fs::exists(target + ".tvxnew"));
  }

  // Failures leave the target as it was and log the system's message with its number.
  m_home.write("m.db", "old");
  // A missing source fails before the target is touched; this is the call that logs ENOENT below.
  EXPECT_FALSE(FileFromUnzip(m_home.file("unzip/missing"), target, backup));
  // A non-empty folder at the staging path stops the copy from being written, so the install must
  // fail and leave "old" in place.
  fs::create_directories(target + ".tvxnew/blocked");
  EXPECT_FALSE(FileFromUnzip(source, target, backup));
  EXPECT_EQ(m_home.read("m.db"), "old");
  // The recorder's entries are read under its own mutex.
  std::lock_guard lock(m_log->mutex);
  ASSERT_GE(m_log->entries.size(), 2u);
  EXPECT_TRUE(std::any_of(m_log->entries.begin(), m_log->entries.end(), [](const core::SLogEntry& e) {
    return e.level == core::LOG_INFO && e.code == ENOENT && e.message == std::strerror(ENOENT);
  }));
}

TEST_F(InstallTest, ARunningCheckKeepsReadingTheDatabaseItOpened) {
  fs::create_directories(m_home.file("unzip"));
  MakeDb(m_home.file("m.db"), "old");
  MakeDb(m_home.file("unzip/m.db"), "new");
  // A connection opened before the install plays the part of a check in progress.
  sqlite3* open = nullptr;
  ASSERT_EQ(sqlite3_open_v2(m_home.file("m.db").c_str(), &open, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(open, "SELECT v FROM t", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);  // the check holds a read transaction

  // The install runs while that statement still holds its read transaction on the old file.
  ASSERT_TRUE(FileFromUnzip(m_home.file("unzip/m.db"), m_home.file("m.db"), m_home.file("backup-m.db")));
  EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), std::string("old"));
  // Resetting ends the read transaction. Stepping again still reads "old" because the connection
  // keeps the replaced file open, not the file the path now names.
  sqlite3_reset(st);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), std::string("old"));
  sqlite3_finalize(st);
  sqlite3_close(open);
  EXPECT_EQ(Query(m_home.file("m.db")), "new") << "the next check opens the new one";
  EXPECT_EQ(Query(m_home.file("backup-m.db")), "old");
}

TEST_F(InstallTest, AReaderSeesTheOldFileOrTheNewOneNeverAPart) {
  // Each install swaps between two 1 MiB files made of one repeated letter. Any read that is
  // neither file in full was taken mid-write. reads is counted only for the failure message.
  const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
  m_home.write("target", a);
  const std::string sources[2] = {m_home.write("unzip/a", a), m_home.write("unzip/b", b)};
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      const std::string seen = m_home.read("target");
      if (seen != a && seen != b)
        ++torn;
      ++reads;
    }
  });
  // Index (i + 1) % 2 starts with the b file because the target begins as a, so each of the 40
  // installs changes the content: b, a, b, and so on.
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(FileFromUnzip(sources[(i + 1) % 2], m_home.file("target"), m_home.file("backup")));
  // done is atomic, so the reader thread sees the stop flag set here.
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

TEST_F(InstallTest, AFolderIsSwappedWhole) {
  m_home.write("help/old.htm", "old");
  m_home.write("help/index.htm", "old index");
  m_home.write("unzip/index.htm", "new index");
  m_home.write("unzip/Errorcode_16027.htm", "16027");
  m_home.write("unzip/img/logo.gif", "gif");
  // Only the listed names are copied, including one in a subfolder. old.htm is not listed, so it
  // survives only in the backup of the whole old folder.
  ASSERT_TRUE(FolderFromUnzip(m_home.file("unzip"), {"index.htm", "Errorcode_16027.htm", "img/logo.gif"},
                              m_home.file("help"), m_home.file("backup/help")));
  EXPECT_EQ(m_home.read("help/index.htm"), "new index");
  EXPECT_EQ(m_home.read("help/img/logo.gif"), "gif");
  EXPECT_FALSE(fs::exists(m_home.file("help/old.htm")));
  EXPECT_EQ(m_home.read("backup/help/old.htm"), "old");
  EXPECT_FALSE(fs::exists(m_home.file("help.tvxnew")));

  // With no current folder, the swap still succeeds.
  fs::remove_all(m_home.file("help"));
  ASSERT_TRUE(
      FolderFromUnzip(m_home.file("unzip"), {"index.htm"}, m_home.file("help"), m_home.file("backup/help")));
  EXPECT_EQ(m_home.read("help/index.htm"), "new index");
  m_home.write("help/index.htm", "current");
  // A listed name missing from the source fails the whole swap and leaves the edited current
  // folder as it was.
  EXPECT_FALSE(FolderFromUnzip(m_home.file("unzip"), {"missing.htm"}, m_home.file("help"),
                               m_home.file("backup/help")));
  EXPECT_EQ(m_home.read("help/index.htm"), "current");
}

// Matching is exact and case-sensitive, and the extract list's own name is not a program file.
TEST(ComponentFiles, OnlyTheProgramsOwnNamesAreProgramFiles) {
  EXPECT_TRUE(IsProgramFile("tarvenix"));
  EXPECT_TRUE(IsProgramFile("tarvenix-webview.so"));
  EXPECT_TRUE(IsProgramFile("libquvadur-client.so"));
  EXPECT_FALSE(IsProgramFile("orbalith"));
  EXPECT_FALSE(IsProgramFile("Tarvenix"));
  EXPECT_FALSE(IsProgramFile("ComExtract.ini"));
}
