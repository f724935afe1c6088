// The doctors' licence numbers of the look-up drop-downs (DUR_DOCINFO) on real database files.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/logs/DurLogger.h"
#include "core/store/CppSQLite3.h"
#include "shell/tray/LicenceStore.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

// SetUp routes the global logger into this fixture's recording sink so a test can count what the
// store logs. TearDown detaches the sink so that logging after the test does not reach it.
class LicenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { core::g_durLogger.SetSink(m_log); }
  void TearDown() override { core::g_durLogger.SetSink(nullptr); }

  // A main database that holds one other table, as a program folder's does.
  std::string Database() {
    // The file is made a real SQLite database that already holds an unrelated table. The first
    // test then checks that adding licences leaves that table in place.
    const std::string path = m_home.file("tarvenix.db");
    core::CppSQLite3DB db;
    db.open(path);
    db.execDML("CREATE TABLE DUR_PRSC (PRSC_KEY TEXT);");
    return path;
  }
  std::vector<std::u16string> Load(const std::string& path) {
    std::vector<std::u16string> list;
    shell::LoadDoctorLicences(path, list);
    return list;
  }

  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
};

TEST_F(LicenceStoreTest, StoresEachLicenceOnceExactlyAsTyped) {
  const std::string path = Database();
  EXPECT_TRUE(Load(path).empty());
  // The inputs hold a duplicate ("12345" twice), an empty string, a leading-zero variant, text
  // with quotes and Hangul. Four rows are expected: the empty one is dropped, the duplicate is
  // stored once, "012345" stays distinct from "12345", and the quoted text is kept literally.
  for (const char16_t* licence : {u"12345", u"012345", u"", u"12345", u"1' OR '1", u"의사"})
    shell::AddDoctorLicence(path, licence);
  // In the order the database returns them (here its key order).
  std::vector<std::u16string> stored = Load(path);
  // The load order is whatever the database returns, so the list is sorted before it is compared.
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::u16string>{u"012345", u"1' OR '1", u"12345", u"의사"}));

  core::CppSQLite3DB db;
  db.open(path);
  // Each of the four stored rows leaves DOC_EXT empty (NULL).
  EXPECT_EQ(db.execScalar("SELECT count(*) FROM DUR_DOCINFO WHERE DOC_EXT IS NULL"), 4);
  EXPECT_TRUE(db.tableExists("DUR_PRSC"));
}

TEST_F(LicenceStoreTest, LoadingAppendsToWhatTheListHolds) {
  const std::string path = Database();
  shell::AddDoctorLicence(path, u"22222");
  std::vector<std::u16string> list = {u"given"};
  shell::LoadDoctorLicences(path, list);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"given", u"22222"}));
}

// Neither a missing path nor a zero-byte file is turned into a database. The file reads back as
// empty after an add.
TEST_F(LicenceStoreTest, AMissingOrEmptyDatabaseGivesNothingAndStoresNothing) {
  const std::string missing = m_home.file("tarvenix.db");
  shell::AddDoctorLicence(missing, u"12345");
  EXPECT_TRUE(Load(missing).empty());
  EXPECT_EQ(m_home.read("tarvenix.db"), "");

  const std::string empty = m_home.write("tarvenix.db", "");
  shell::AddDoctorLicence(empty, u"12345");
  EXPECT_TRUE(Load(empty).empty());
  EXPECT_EQ(m_home.read("tarvenix.db"), "");
}

TEST_F(LicenceStoreTest, ADatabaseFailureIsLoggedAndTheListKeepsWhatItHad) {
  // These 4096 bytes are not an SQLite file, so both calls fail with SQLITE_NOTADB (26).
  const std::string path = m_home.write("tarvenix.db", std::string(4096, 'x'));  // not a database
  std::vector<std::u16string> list = {u"given"};
  shell::LoadDoctorLicences(path, list);
  shell::AddDoctorLicence(path, u"12345");
  EXPECT_EQ(list, std::vector<std::u16string>{u"given"});
  std::lock_guard lock(m_log->mutex);
  // One error is logged per call: the load, then the add.
  ASSERT_EQ(m_log->entries.size(), 2u);
  for (const auto& e : m_log->entries) {
    EXPECT_EQ(e.message, "SQLite DB Error : 26");
    EXPECT_EQ(e.level, core::LOG_ERROR);
  }
}

}  // namespace
