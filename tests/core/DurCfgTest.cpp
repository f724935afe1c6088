/*
 * Tests CDurCfg, which loads its settings from tarvenix.ini, Sched.ini and Version.ini in a
 * temporary program folder. They check the defaults used when no file exists, how each key is
 * parsed and clamped into its range, and the order in which saves write keys back. Almost every
 * fixture test rewrites a file through m_home and then calls Load(), so each check reads the files
 * afresh rather than any cached state. The save tests inspect the written file with the platform
 * profile readers and then load again to prove the values round-trip. The CDurCfgHolder tests
 * check that each reload publishes a whole new snapshot while snapshots handed out earlier stay
 * unchanged, including while other threads read.
 */
#include "core/settings/DurCfg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/settings/SettingKeys.h"
#include "platform/files/Files.h"
#include "platform/files/IniFile.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"

using namespace core;

namespace {

// Fixture that gives each test its own temporary home folder, so files written by one test never
// reach another.
class DurCfgTest : public ::testing::Test {
 protected:
  // EXPECT_TRUE rather than ASSERT_TRUE, so a failed Initialize marks the test failed but still
  // hands back the object for the remaining checks.
  CDurCfg Load() {
    CDurCfg cfg;
    EXPECT_TRUE(cfg.Initialize());
    return cfg;
  }
  // Holds the program folder that CDurCfg resolves its paths from; write() and file() build paths
  // inside it.
  tvxtest::TempHome m_home;
};

TEST_F(DurCfgTest, NoFilesGiveEveryDefault) {
  const CDurCfg cfg = Load();
  // Every path member is this folder, with its trailing slash, followed by a fixed relative name,
  // so one prefix covers all the expectations below.
  const std::string dir = m_home.path() + "/";
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strModuleDir), dir);
  EXPECT_EQ(cfg.m_strModuleDirA, dir);
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strBackupDir), dir + "backup/");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strLogDir), dir + "log/");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strUnzipDir), dir + "backup/unzip/");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strDownloadDir), dir + "backup/download/");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strIniPath), dir + "tarvenix.ini");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strSchedIniPath), dir + "Sched.ini");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strVersionIniPath), dir + "Version.ini");
  EXPECT_EQ(cfg.m_strLocalDbPathUtf8, dir + "tarvenix.db");
  EXPECT_EQ(cfg.m_strCertFilePathA, dir + "ViViru.der");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strHelpPath), dir + "help/");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strSyncHistPath), dir + "log/History.Sync");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strResendHistPath), dir + "log/History.Resend");
  EXPECT_EQ(cfg.m_strRefDbPathUtf8, dir + "m.db");

  EXPECT_TRUE(cfg.m_strHost1.empty());
  EXPECT_TRUE(cfg.m_strHost2.empty());
  EXPECT_TRUE(cfg.m_strBroHost1.empty());
  EXPECT_EQ(cfg.m_nPort1, 0);
  EXPECT_EQ(cfg.m_nPort2, 0);
  EXPECT_EQ(cfg.m_nBroPort1, 0);
  EXPECT_EQ(cfg.m_nTimeOut, 10000u);
  EXPECT_EQ(cfg.m_nTimeOutConnect, 5000u);
  EXPECT_EQ(cfg.m_nMaxBodyLength, 16777216u);
  EXPECT_EQ(cfg.m_nSyncDBClock, 3);
  EXPECT_TRUE(cfg.m_bStandardResultWindow);
  EXPECT_EQ(cfg.m_bLedOnOff, 1);
  EXPECT_EQ(cfg.m_bOldVio, 0);
  // One check covers seven flags that all default to off; a failure here does not say which one
  // was on.
  EXPECT_FALSE(cfg.m_bStartCert || cfg.m_bWindowsStartRun || cfg.m_bLog || cfg.m_bDebug || cfg.m_bBroker ||
               cfg.m_bDurSetting || cfg.m_bDeveloper);
  EXPECT_EQ(cfg.m_bUseCertAutoLogin, 0);
  // With no files, IsCrypt() is true; the SaveIni round trip below shows it turning false once a
  // saved tarvenix.ini is loaded.
  EXPECT_TRUE(cfg.IsCrypt());

  EXPECT_TRUE(cfg.m_bSyncUser);
  EXPECT_TRUE(cfg.m_sendDur.Login && cfg.m_sendDur.User && cfg.m_sendDur.ExitMsg);
  EXPECT_EQ(cfg.m_sendDur.RetryCycle, 10u);
  EXPECT_EQ(cfg.m_alimi.RetryCycle, 60u);
  EXPECT_TRUE(cfg.m_alimi.ExitMsg);
  EXPECT_EQ(cfg.m_alimi.AlimiWinTimeout, 3);
  EXPECT_EQ(cfg.m_alimi.CheckMsg, 0);
  EXPECT_TRUE(cfg.m_alimi.UseAlimi);
  EXPECT_TRUE(cfg.m_alimi.LastMsgNo.empty());

  // The order of this list is the index order of the component arrays: GetVersion(kMediDb) and
  // m_arrFileName[kMediDb] both refer to the sixth entry, "medi.db".
  const std::vector<std::string> names = {"m.db", "tarvenix", "help", "ViViru.der", "orbalith", "medi.db"};
  ASSERT_EQ(cfg.m_arrFileName.size(), 6u);
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_arrFileName[i]), names[i]);
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strRefDbVersion), "0");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.GetVersion(CDurCfg::kProgram)), "030000");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.GetVersion(CDurCfg::kMediDb)), "0");
  // Only indexes 0 through 5 are valid; an index one past the end, or a negative one, yields an
  // empty string instead of failing.
  EXPECT_TRUE(cfg.GetVersion(6).empty());
  EXPECT_TRUE(cfg.GetVersion(-1).empty());
  EXPECT_TRUE(cfg.m_strRefDbHash.empty());

  // Nothing was created by loading.
  EXPECT_FALSE(plat::FileExists(m_home.file("tarvenix.ini")));
  EXPECT_FALSE(plat::FolderExists(m_home.file("log")));
}

// One table row: the file, section and key to write with the given text, a getter that widens the
// member under test to long long, and the value a load must produce.
struct LoadCase {
  const char* file;
  const char* section;
  const char* key;
  const char* value;
  std::function<long long(const CDurCfg&)> member;
  long long expected;
};

// Writes one key at a time and checks the loaded member, covering the out-of-range, unparseable,
// empty and in-range text for each clamped key.
TEST_F(DurCfgTest, ValuesAreClampedAndParsedAsLoaded) {
  auto timeOut = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_nTimeOut);
  };
  auto connect = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_nTimeOutConnect);
  };
  auto clock = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_nSyncDBClock);
  };
  auto maxBody = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_nMaxBodyLength);
  };
  auto sendRetry = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_sendDur.RetryCycle);
  };
  auto alimiRetry = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_alimi.RetryCycle);
  };
  auto winTimeout = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_alimi.AlimiWinTimeout);
  };
  auto log = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_bLog);
  };
  auto resultWindow = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_bStandardResultWindow);
  };
  auto led = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_bLedOnOff);
  };
  auto autoLogin = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_bUseCertAutoLogin);
  };
  auto port = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_nPort1);
  };
  auto syncUser = [](const CDurCfg& c) {
    return static_cast<long long>(c.m_bSyncUser);
  };

  // The ranges these rows imply are TimeOut 3000 to 30000, TimeOut_Connect 5000 to 20000,
  // MaxBodyLength 1 MiB to 256 MiB, SyncDB_Clock 0 to 23, SendDur RetryCycle 1 to 30, Alimi
  // RetryCycle 60 to 120 and AlimiWinTimeout 3 to 30. For example, TimeOut "abc" loads the same as
  // "0" and is raised to 3000. Port1 "8443x" keeps its leading digits, and any nonzero Log or
  // UseCertAutoLogin loads as 1.
  const LoadCase cases[] = {
      {"tarvenix.ini", "Server", "TimeOut", "-1", timeOut, 30000},
      {"tarvenix.ini", "Server", "TimeOut", "0", timeOut, 3000},
      {"tarvenix.ini", "Server", "TimeOut", "abc", timeOut, 3000},
      {"tarvenix.ini", "Server", "TimeOut", "100000", timeOut, 30000},
      {"tarvenix.ini", "Server", "TimeOut", "", timeOut, 3000},  // present but empty: not the default
      {"tarvenix.ini", "Server", "TimeOut", "12345", timeOut, 12345},
      {"tarvenix.ini", "Server", "TimeOut_Connect", "4999", connect, 5000},
      {"tarvenix.ini", "Server", "TimeOut_Connect", "20001", connect, 20000},
      {"tarvenix.ini", "Server", "MaxBodyLength", "1000", maxBody, 1 << 20},
      {"tarvenix.ini", "Server", "MaxBodyLength", "2000000000", maxBody, 256 << 20},
      {"tarvenix.ini", "Server", "MaxBodyLength", "-1", maxBody, 256 << 20},
      {"tarvenix.ini", "Server", "MaxBodyLength", "33554432", maxBody, 33554432},
      {"tarvenix.ini", "Option", "SyncDB_Clock", "30", clock, 23},
      {"tarvenix.ini", "Option", "SyncDB_Clock", "-4", clock, 0},
      {"tarvenix.ini", "Option", "SyncDB_Clock", "7", clock, 7},
      {"tarvenix.ini", "Option", "Standard_Result_Window", "", resultWindow, 0},
      {"tarvenix.ini", "Option", "LEDONOFF", "0", led, 0},
      {"tarvenix.ini", "Option", "UseCertAutoLogin", "5", autoLogin, 1},
      {"tarvenix.ini", "Server", "Port1", "8443x", port, 8443},
      {"tarvenix.ini", "Log", "Log", "2", log, 1},
      {"tarvenix.ini", "Log", "Log", "0", log, 0},
      {"tarvenix.ini", "Log", "Log", "", log, 0},
      {"Sched.ini", "SendDur", "RetryCycle", "0", sendRetry, 1},
      {"Sched.ini", "SendDur", "RetryCycle", "31", sendRetry, 30},
      {"Sched.ini", "SendDur", "RetryCycle", "-1", sendRetry, 30},
      {"Sched.ini", "SendDur", "RetryCycle", "15", sendRetry, 15},
      {"Sched.ini", "Alimi", "RetryCycle", "59", alimiRetry, 60},
      {"Sched.ini", "Alimi", "RetryCycle", "121", alimiRetry, 120},
      {"Sched.ini", "Alimi", "AlimiWinTimeout", "2", winTimeout, 3},
      {"Sched.ini", "Alimi", "AlimiWinTimeout", "31", winTimeout, 30},
      {"Sched.ini", "Alimi", "AlimiWinTimeout", "10", winTimeout, 10},
      {"Sched.ini", "SyncDB", "User", "0", syncUser, 0},
  };
  // Each row writes its file in CRLF form, loads it, then deletes it, so the next row starts from
  // defaults for every other key.
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "." + c.key + "=" + c.value);
    m_home.write(c.file, std::string("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
    EXPECT_EQ(c.member(Load()), c.expected);
    std::remove(m_home.file(c.file).c_str());
  }
}

// The ranges the key table gives out are the ones a load keeps a value in (both ends of each), and
// keys that a load takes as read have none.
TEST_F(DurCfgTest, KeyRangeIsWhatALoadKeepsTheKeyIn) {
  // The keys that do have a range, each paired with a getter for the member a load stores it in.
  const struct {
    const char* file;
    const char* section;
    const char* key;
    std::function<long long(const CDurCfg&)> member;
  } ranged[] = {
      {"tarvenix.ini", "Server", "TimeOut",
       [](const CDurCfg& c) {
         return c.m_nTimeOut;
       }},
      {"tarvenix.ini", "Server", "TimeOut_Connect",
       [](const CDurCfg& c) {
         return c.m_nTimeOutConnect;
       }},
      {"tarvenix.ini", "Server", "MaxBodyLength",
       [](const CDurCfg& c) {
         return c.m_nMaxBodyLength;
       }},
      {"tarvenix.ini", "Option", "SyncDB_Clock",
       [](const CDurCfg& c) {
         return c.m_nSyncDBClock;
       }},
      {"Sched.ini", "SendDur", "RetryCycle",
       [](const CDurCfg& c) {
         return c.m_sendDur.RetryCycle;
       }},
      {"Sched.ini", "Alimi", "RetryCycle",
       [](const CDurCfg& c) {
         return c.m_alimi.RetryCycle;
       }},
      {"Sched.ini", "Alimi", "AlimiWinTimeout",
       [](const CDurCfg& c) {
         return c.m_alimi.AlimiWinTimeout;
       }},
  };
  for (const auto& c : ranged) {
    SCOPED_TRACE(std::string(c.section) + "." + c.key);
    // The table lookup that the settings window also relies on; every key listed here must have a
    // range whose low end is below its high end.
    const std::optional<SettingRange> range = CDurCfg::KeyRange(c.section, c.key);
    ASSERT_TRUE(range);
    ASSERT_LT(range->low, range->high);
    // Each pair is the written value and the value that must load: one below low clamps up to low,
    // both ends load unchanged, and one above high clamps down. For TimeOut, 2999 loads as 3000
    // and 30001 loads as 30000.
    const std::pair<long long, long long> ends[] = {{range->low - 1, range->low},
                                                    {range->low, range->low},
                                                    {range->high, range->high},
                                                    {range->high + 1, range->high}};
    for (const auto& [written, loaded] : ends) {
      // This applies to SyncDB_Clock, whose low end of 0 makes low - 1 equal to -1.
      if (written < 0)
        continue;  // the unsigned ranges take a negative text above every limit
      m_home.write(c.file,
                   std::string("[") + c.section + "]\r\n" + c.key + "=" + std::to_string(written) + "\r\n");
      EXPECT_EQ(c.member(Load()), loaded) << written;
      std::remove(m_home.file(c.file).c_str());
    }
  }
  // Ports, Cert_Time and SyncDB User load as read, with no range. A made-up key has no range, and
  // neither does TimeOut under Alimi, because the lookup matches section and key together.
  for (const auto& [section, key] : {std::pair{"Server", "Port1"},
                                     {"Broker", "BRO_Port1"},
                                     {"Option", "Cert_Time"},
                                     {"SyncDB", "User"},
                                     {"Server", "NoSuchKey"},
                                     {"Alimi", "TimeOut"}})
    EXPECT_FALSE(CDurCfg::KeyRange(section, key)) << section << "." << key;
}

// The settings window finds each row's box by the control's number: a key table in which two rows name
// one control (the build refuses one: a static_assert over kSettingKeys) would show and save one value for
// both; rows without a control (number 0) are many.
TEST(SettingKeysTest, TwoRowsNamingOneControlAreFound) {
  // A copy of the program's key table, so each case can alter one row without touching the real
  // table.
  const std::vector<SettingKey> table(std::begin(kSettingKeys), std::end(kSettingKeys));
  // Returns a copy of the table in which the rows matching section and key get the given control
  // number; any other section or key leaves the copy unchanged.
  const auto withControl = [&](std::string_view section, std::string_view key, int id) {
    std::vector<SettingKey> keys = table;
    for (SettingKey& k : keys) {
      if (k.section == section && k.key == key)
        k.control.id = id;
    }
    return keys;
  };
  // TimeOut's control number, borrowed to make a second row claim the same control.
  const int timeOut = KnownSettingKey("Server", "TimeOut").control.id;
  const struct {
    const char* what;
    std::vector<SettingKey> keys;
    bool unique;
  } cases[] = {
      {"the program's table", table, true},
      {"a row given the control of another", withControl("Server", "MaxBodyLength", timeOut), false},
      {"a row's control taken away", withControl("Server", "TimeOut", 0), true},
      {"a row given a control of its own", withControl("Server", "MaxBodyLength", 1200), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ControlIdsAreUnique(c.keys), c.unique) << c.what;
  // The real table already holds more than one row with control 0, and it passes as unique above,
  // so ControlIdsAreUnique must skip zeros rather than count them as duplicates.
  EXPECT_GT(std::count_if(table.begin(), table.end(), [](const SettingKey& k) { return k.control.id == 0; }),
            1);
}

// Only six characters starting with "03" are kept as the program version. A value of the wrong
// length, a different prefix or an empty value loads as "030000".
TEST_F(DurCfgTest, ProgramVersionMustBeSixCharactersStartingWith03) {
  const std::pair<const char*, const char*> cases[] = {
      {"030512", "030512"}, {"040000", "030000"}, {"03051", "030000"}, {"0305120", "030000"}, {"", "030000"}};
  for (const auto& [stored, loaded] : cases) {
    SCOPED_TRACE(stored);
    m_home.write("Version.ini", std::string("[TARVENIX]\r\nVersion=") + stored + "\r\n");
    EXPECT_EQ(plat::Utf16ToUtf8(Load().GetVersion(CDurCfg::kProgram)), loaded);
    // The file itself is never corrected.
    EXPECT_EQ(plat::GetProfileString(m_home.file("Version.ini"), "TARVENIX", "Version", "?"), stored);
  }
}

// A plain FileName is taken and the database path is rebuilt from it. A name with path separators,
// or one that is just "..", is ignored and the component keeps its default name.
TEST_F(DurCfgTest, VersionIniFileNameMustBeAPlainName) {
  m_home.write("Version.ini",
               "[DURMASTERDB]\r\nVersion=2024\r\nFileName=ref2.db\r\nHashValue=ab12\r\n"
               "[MEDIDB]\r\nFileName=../../etc/passwd\r\n[HELP]\r\nFileName=..\r\n");
  const CDurCfg cfg = Load();
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strRefDbFileName), "ref2.db");
  EXPECT_EQ(cfg.m_strRefDbPathUtf8, m_home.path() + "/ref2.db");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strRefDbVersion), "2024");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strRefDbHash), "ab12");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_arrFileName[CDurCfg::kMediDb]), "medi.db");
  EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_arrFileName[CDurCfg::kHelp]), "help");
}

// Points TARVENIX_HOME at each folder in turn and checks that Initialize creates the folder or
// reports that it could not.
TEST_F(DurCfgTest, ProgramFolderIsMadeWhenMissingAndARootFolderKeepsOneSeparator) {
  // A plain file here makes "blocker/sub" impossible to create, which is the failing case.
  m_home.write("blocker", "a file, not a folder");
  const struct {
    std::string folder;
    bool ok;
    std::string moduleDir;
  } cases[] = {
      {"/", true, "/"},
      {m_home.file("new/deeper"), true, m_home.file("new/deeper") + "/"},
      {m_home.file("blocker/sub"), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    ::setenv("TARVENIX_HOME", c.folder.c_str(), 1);
    CDurCfg cfg;
    ASSERT_EQ(cfg.Initialize(), c.ok);
    if (!c.ok)
      continue;
    EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strModuleDir), c.moduleDir);
    EXPECT_EQ(plat::Utf16ToUtf8(cfg.m_strLogDir), c.moduleDir + "log/");
    EXPECT_EQ(cfg.m_strLocalDbPathUtf8, c.moduleDir + "tarvenix.db");
    // Initialize itself creates the program folder, unlike the log and backup folders, which are
    // left to CreateFolders.
    EXPECT_TRUE(plat::FolderExists(c.folder));
  }
  ::setenv("TARVENIX_HOME", m_home.path().c_str(), 1);
}

// Each value is longer than what a load keeps: Host1 keeps 519 of 600 characters, LastMsgNo 63 of
// 100 and HashValue 259 of 300.
TEST_F(DurCfgTest, LongValuesAreCutToTheReadBuffers) {
  m_home.write("tarvenix.ini", "[Server]\r\nHost1=" + std::string(600, 'h') + "\r\n");
  m_home.write("Sched.ini", "[Alimi]\r\nLastMsgNo=" + std::string(100, '7') + "\r\n");
  m_home.write("Version.ini", "[DURMASTERDB]\r\nHashValue=" + std::string(300, 'f') + "\r\n");
  const CDurCfg cfg = Load();
  EXPECT_EQ(cfg.m_strHost1, std::u16string(519, u'h'));
  EXPECT_EQ(cfg.m_alimi.LastMsgNo, std::u16string(63, u'7'));
  EXPECT_EQ(cfg.m_strRefDbHash, std::u16string(259, u'f'));
}

TEST_F(DurCfgTest, Cp949TextsAreReadAsUnicode) {
  // The file holds CP949 bytes for Korean text; the member must come out as the same text in
  // UTF-16.
  m_home.write("tarvenix.ini", "[Menu]\r\nUserMenuSetting=" + plat::Utf8ToCp949("조회;설정") + "\r\n");
  EXPECT_EQ(plat::Utf16ToUtf8(Load().m_strUserMenuSetting), "조회;설정");
}

// Sets values across every section SaveIni writes, then checks section and key order in the file,
// and that a fresh load reads the same values back.
TEST_F(DurCfgTest, SaveIniWritesInOrderAndLoadsBack) {
  CDurCfg cfg = Load();
  cfg.m_strHost1 = u"sync.example";
  cfg.m_nPort1 = 8101;
  cfg.m_strHost2 = u"check.example";
  cfg.m_nPort2 = 8102;
  cfg.m_nCertTime = 480;
  cfg.m_bStandardResultWindow = false;
  cfg.m_bStartCert = true;
  cfg.m_bLedOnOff = 0;
  cfg.m_bOldVio = 1;
  cfg.m_bWindowsStartRun = true;
  // 24 is above SyncDB_Clock's high end, and the file then holds "23", so SaveIni clamps before
  // writing.
  cfg.m_nSyncDBClock = 24;
  cfg.m_nTimeOut = 15000;
  cfg.m_nTimeOutConnect = 7000;
  cfg.m_bLog = true;
  cfg.m_bBroker = true;
  cfg.m_strBroHost1 = u"broker.example";
  cfg.m_nBroPort1 = 9000;
  ASSERT_TRUE(cfg.SaveIni());

  const std::string ini = m_home.file("tarvenix.ini");
  // The Server keys do not include MaxBodyLength, so a value set for it in memory is not saved by
  // SaveIni.
  EXPECT_EQ(plat::GetProfileSections(ini),
            (std::vector<std::string>{"Server", "Option", "Log", "Broker", "Com"}));
  EXPECT_EQ(plat::GetProfileKeys(ini, "Server"),
            (std::vector<std::string>{"Host1", "Port1", "Host2", "Port2", "TimeOut", "TimeOut_Connect"}));
  EXPECT_EQ(plat::GetProfileKeys(ini, "Option"),
            (std::vector<std::string>{"Cert_Time", "Standard_Result_Window", "Start_Cert", "LEDONOFF",
                                      "OldVio", "Windows_Start_Run", "SyncDB_Clock"}));
  EXPECT_EQ(plat::GetProfileKeys(ini, "Broker"),
            (std::vector<std::string>{"Broker", "BRO_Host1", "BRO_Port1"}));
  EXPECT_EQ(plat::GetProfileString(ini, "Option", "SyncDB_Clock", ""), "23");
  EXPECT_EQ(plat::GetProfileString(ini, "Option", "OldVio", ""), "1");
  // The Com section's Version is written from m_strComVersion, the value built from the build
  // date.
  EXPECT_EQ(plat::GetProfileString(ini, "Com", "Version", ""), plat::Utf16ToUtf8(cfg.m_strComVersion));
  // Never written by the program.
  EXPECT_EQ(plat::GetProfileString(ini, "Log", "Debug", "missing"), "missing");
  EXPECT_EQ(plat::GetProfileString(ini, "Menu", "DurSetting", "missing"), "missing");

  const CDurCfg back = Load();
  EXPECT_EQ(back.m_strHost1, u"sync.example");
  EXPECT_EQ(back.m_nPort1, 8101);
  EXPECT_EQ(back.m_strHost2, u"check.example");
  EXPECT_EQ(back.m_nPort2, 8102);
  EXPECT_EQ(back.m_nCertTime, 480);
  EXPECT_FALSE(back.m_bStandardResultWindow);
  EXPECT_TRUE(back.m_bStartCert);
  EXPECT_EQ(back.m_bLedOnOff, 0);
  EXPECT_EQ(back.m_bOldVio, 1);
  EXPECT_TRUE(back.m_bWindowsStartRun);
  EXPECT_EQ(back.m_nSyncDBClock, 23);
  EXPECT_EQ(back.m_nTimeOut, 15000u);
  EXPECT_EQ(back.m_nTimeOutConnect, 7000u);
  EXPECT_TRUE(back.m_bLog);
  EXPECT_TRUE(back.m_bBroker);
  EXPECT_FALSE(back.IsCrypt());
  EXPECT_EQ(back.m_strBroHost1, u"broker.example");
  EXPECT_EQ(back.m_nBroPort1, 9000);
}

// Checks that SaveCertOptions writes the options to the file but leaves the in-memory object as it
// was.
TEST_F(DurCfgTest, SaveCertOptionsWritesOnlyTheFile) {
  CDurCfg cfg = Load();
  ASSERT_TRUE(cfg.SaveCertOptions(true, u"/home/u/NPKI/인증서", u"/home/u/NPKI/signPri.key", "QUJD"));
  // The object still holds the values it was loaded with; they appear only after the next Load.
  EXPECT_EQ(cfg.m_bUseCertAutoLogin, 0);
  EXPECT_TRUE(cfg.m_strComKeyPW.empty());
  const CDurCfg back = Load();
  EXPECT_EQ(back.m_bUseCertAutoLogin, 1);
  // The wide-string paths are stored as UTF-8, so the Korean folder name comes back as the same
  // narrow string.
  EXPECT_EQ(back.m_strComCertPath, "/home/u/NPKI/인증서");
  EXPECT_EQ(back.m_strComKeyPath, "/home/u/NPKI/signPri.key");
  EXPECT_EQ(back.m_strComKeyPW, "QUJD");
}

// A file that cannot be written (here a folder of the same name) is reported, never taken as saved.
TEST_F(DurCfgTest, SavesReportWritesThatFailed) {
  // Folders named tarvenix.ini and Sched.ini stand where the files belong, so every write must
  // fail.
  const CDurCfg cfg = Load();
  ASSERT_TRUE(plat::MakeFolders(m_home.file("tarvenix.ini")));
  ASSERT_TRUE(plat::MakeFolders(m_home.file("Sched.ini")));
  EXPECT_FALSE(cfg.SaveIni());
  // UseCertAutoLogin loads from tarvenix.ini, so this save is blocked by the same folder as
  // SaveIni.
  EXPECT_FALSE(cfg.SaveCertOptions(true, u"/c", u"/k", "pw"));
  EXPECT_FALSE(cfg.SaveSched());
}

TEST_F(DurCfgTest, SaveSchedWritesItsKeysOnly) {
  // AdminCode, LastMsgNo and CheckMsg are already in the file; SaveSched must keep them and their
  // order as they are.
  m_home.write("Sched.ini", "[SyncDB]\r\nAdminCode=12345678\r\n[Alimi]\r\nLastMsgNo=77\r\nCheckMsg=1\r\n");
  CDurCfg cfg = Load();
  cfg.m_bSyncUser = false;
  // Aggregate order is Login, RetryCycle, User, ExitMsg, as the reloaded values below confirm.
  cfg.m_sendDur = {false, 20, true, false};
  cfg.m_alimi.RetryCycle = 90;
  cfg.m_alimi.ExitMsg = false;
  cfg.m_alimi.AlimiWinTimeout = 12;
  cfg.m_alimi.UseAlimi = false;
  // These two are changed in memory, but the file keeps "77" and "1", which shows SaveSched does
  // not write them.
  cfg.m_alimi.LastMsgNo = u"99";
  cfg.m_alimi.CheckMsg = 0;
  ASSERT_TRUE(cfg.SaveSched());

  const std::string sched = m_home.file("Sched.ini");
  EXPECT_EQ(plat::GetProfileKeys(sched, "SendDur"),
            (std::vector<std::string>{"Login", "User", "ExitMsg", "RetryCycle"}));
  // Sections already in the file keep their places; SendDur, which is new, is appended at the end.
  EXPECT_EQ(plat::GetProfileSections(sched), (std::vector<std::string>{"SyncDB", "Alimi", "SendDur"}));
  EXPECT_EQ(plat::GetProfileKeys(sched, "SyncDB"), (std::vector<std::string>{"AdminCode", "User"}));
  EXPECT_EQ(plat::GetProfileKeys(sched, "Alimi"),
            (std::vector<std::string>{"LastMsgNo", "CheckMsg", "RetryCycle", "ExitMsg", "AlimiWinTimeout",
                                      "UseAlimi"}));
  EXPECT_EQ(plat::GetProfileString(sched, "SyncDB", "AdminCode", ""), "12345678");
  EXPECT_EQ(plat::GetProfileString(sched, "Alimi", "LastMsgNo", ""), "77");
  EXPECT_EQ(plat::GetProfileString(sched, "Alimi", "CheckMsg", ""), "1");
  // UserType is written only by WriteAlimiDefaults, not by SaveSched.
  EXPECT_EQ(plat::GetProfileString(sched, "Alimi", "UserType", "missing"), "missing");

  const CDurCfg back = Load();
  EXPECT_FALSE(back.m_bSyncUser);
  EXPECT_FALSE(back.m_sendDur.Login);
  EXPECT_EQ(back.m_sendDur.RetryCycle, 20u);
  EXPECT_TRUE(back.m_sendDur.User);
  EXPECT_FALSE(back.m_sendDur.ExitMsg);
  EXPECT_EQ(back.m_alimi.RetryCycle, 90u);
  EXPECT_FALSE(back.m_alimi.ExitMsg);
  EXPECT_EQ(back.m_alimi.AlimiWinTimeout, 12);
  EXPECT_FALSE(back.m_alimi.UseAlimi);
  EXPECT_EQ(back.m_alimi.LastMsgNo, u"77");
  EXPECT_EQ(back.m_alimi.CheckMsg, 1);
}

TEST_F(DurCfgTest, WriteAlimiDefaultsFillsOnlyMissingOrEmptyKeys) {
  // LastMsgNo has a value and CheckMsg is present but empty; only the empty and missing keys may
  // be filled in.
  m_home.write("Sched.ini", "[Alimi]\r\nLastMsgNo=20240105001\r\nCheckMsg=\r\n");
  const CDurCfg cfg = Load();
  // Returns 0 when the writes succeed and -1 when the file cannot be written, as the failure test
  // below shows.
  EXPECT_EQ(cfg.WriteAlimiDefaults(), 0);
  const std::string sched = m_home.file("Sched.ini");
  const std::pair<const char*, const char*> expected[] = {
      {"RetryCycle", "60"},     {"ExitMsg", "1"},  {"LastMsgNo", "20240105001"},
      {"AlimiWinTimeout", "3"}, {"UserType", "U"}, {"CheckMsg", "0"},
      {"UseAlimi", "1"}};
  for (const auto& [key, value] : expected) {
    EXPECT_EQ(plat::GetProfileString(sched, "Alimi", key, "missing"), value) << key;
  }
}

// Reading the saved institution code (also by loading the settings) leaves the headers' code alone;
// the headers take it only when asked, and only while they have none.
TEST_F(DurCfgTest, GetAdminCodeOnlyReadsAndTheHeadersAdoptTheSavedCodeWhenAsked) {
  // g_strAdminCodeA is global, so it is cleared before and after the test to keep other tests
  // independent of it.
  g_strAdminCodeA.Set("");
  m_home.write("Sched.ini", "[SyncDB]\r\nAdminCode=1111111\xB0\xA1\r\n");  // CP949 "가" last
  const CDurCfg cfg = Load();
  EXPECT_EQ(cfg.GetAdminCode(), u"1111111가");
  EXPECT_EQ(g_strAdminCodeA.Get(), "") << "reading writes nothing";

  // An empty code is never adopted, even while the headers hold none.
  EXPECT_FALSE(AdoptSavedAdminCode(u""));
  EXPECT_EQ(g_strAdminCodeA.Get(), "");
  EXPECT_TRUE(AdoptSavedAdminCode(cfg.GetAdminCode()));
  EXPECT_EQ(g_strAdminCodeA.Get(), "1111111\xB0\xA1") << "the headers hold the wire form";
  // GetAdminCode reads Sched.ini on every call, so rewriting the file changes its result without a
  // reload.
  m_home.write("Sched.ini", "[SyncDB]\r\nAdminCode=22222222\r\n");
  EXPECT_EQ(cfg.GetAdminCode(), u"22222222") << "read afresh";
  EXPECT_FALSE(AdoptSavedAdminCode(cfg.GetAdminCode()));
  EXPECT_EQ(g_strAdminCodeA.Get(), "1111111\xB0\xA1") << "a code the headers have stays";
  g_strAdminCodeA.Set("");
}

// Checks the setters that pick a component by section name.
TEST_F(DurCfgTest, SetByNameMatchesSectionsExactly) {
  CDurCfg cfg = Load();
  EXPECT_TRUE(cfg.SetVersionByName("MEDIDB", u"7"));
  EXPECT_TRUE(cfg.SetHashByName("CERT", u"ff"));
  EXPECT_TRUE(cfg.SetFileNameByName("ORBALITH", u"orb2"));
  EXPECT_EQ(cfg.GetVersion(CDurCfg::kMediDb), u"7");
  EXPECT_EQ(cfg.m_arrHash[CDurCfg::kCert], u"ff");
  EXPECT_EQ(cfg.m_arrFileName[CDurCfg::kOrbalith], u"orb2");
  const std::vector<std::u16string> before = cfg.m_arrVersion;
  // The section match is case-sensitive, and an empty name matches nothing; a refused call leaves
  // the versions untouched.
  EXPECT_FALSE(cfg.SetVersionByName("medidb", u"8"));
  EXPECT_FALSE(cfg.SetVersionByName("", u"8"));
  EXPECT_EQ(cfg.m_arrVersion, before);
}

TEST_F(DurCfgTest, PutFileInfoRecordsAPackage) {
  CDurCfg cfg = Load();
  // CreateFolders makes backup/download, but the folder for each package must already exist for
  // FileInfo.ini to be written.
  ASSERT_TRUE(cfg.CreateFolders());
  ASSERT_TRUE(plat::MakeFolders(m_home.file("backup/download/HELP/20240105")));
  const SFileInfo info{u"HELP", u"help.zip", u"20240105", u"0a1b", u"1234"};
  // The third argument names the package folder under backup/download/<section>, and the fourth is
  // the component's file name; the version and hash come from info.
  ASSERT_EQ(cfg.PutFileInfo(info, "HELP", u"20240105", u"help"), FileInfoRecorded::kAll);

  EXPECT_EQ(cfg.m_arrVersion[CDurCfg::kHelp], u"20240105");
  EXPECT_EQ(cfg.m_arrHash[CDurCfg::kHelp], u"0a1b");
  EXPECT_EQ(cfg.m_arrFileName[CDurCfg::kHelp], u"help");
  const std::string version = m_home.file("Version.ini");
  EXPECT_EQ(plat::GetProfileKeys(version, "HELP"),
            (std::vector<std::string>{"FileName", "HashValue", "Version"}));
  EXPECT_EQ(plat::GetProfileString(version, "HELP", "Version", ""), "20240105");
  const std::string fileInfo = m_home.file("backup/download/HELP/20240105/FileInfo.ini");
  // FileInfo.ini holds the five SFileInfo fields in their declared order: Dir, FileName, Version,
  // HashValue, FileSize.
  EXPECT_EQ(plat::GetProfileKeys(fileInfo, "General"),
            (std::vector<std::string>{"Dir", "FileName", "Version", "HashValue", "FileSize"}));
  EXPECT_EQ(plat::GetProfileString(fileInfo, "General", "FileName", ""), "help.zip");
  EXPECT_EQ(plat::GetProfileString(fileInfo, "General", "FileSize", ""), "1234");
  EXPECT_EQ(plat::Utf16ToUtf8(Load().GetVersion(CDurCfg::kHelp)), "20240105");
}

// Every file PutFileInfo cannot write is reported, and how far it got. Without Version.ini nothing is
// recorded (arrays, published settings); without the package folder the component is recorded but its
// FileInfo.ini is not, and that is what it says.
TEST_F(DurCfgTest, PutFileInfoReportsEveryFileItCannotWrite) {
  // Uses the global holder g_cfgDur, whose operator-> reads the currently published snapshot.
  ASSERT_TRUE(g_cfgDur.Initialize());
  ASSERT_TRUE(g_cfgDur->CreateFolders());
  const SFileInfo info{u"CERT", u"cert.zip", u"7", u"aa", u"10"};

  ASSERT_TRUE(plat::MakeFolders(m_home.file("backup/download/CERT/7")));
  // With Version.ini blocked, the arrays are left untouched and FileInfo.ini is not written, even
  // though its folder exists.
  ASSERT_TRUE(plat::MakeFolders(m_home.file("Version.ini")));  // a folder of that name is in the way
  EXPECT_EQ(g_cfgDur.PutFileInfo(info, "CERT", u"7", u"ViViru.der"), FileInfoRecorded::kNothing);
  EXPECT_EQ(g_cfgDur->m_arrVersion[CDurCfg::kCert], u"0");
  EXPECT_EQ(g_cfgDur->m_arrHash[CDurCfg::kCert], u"");
  EXPECT_FALSE(plat::FileExists(m_home.file("backup/download/CERT/7/FileInfo.ini")));
  // A plain copy taken from the holder behaves the same as the holder itself.
  CDurCfg copy = *g_cfgDur.Get();
  EXPECT_EQ(copy.PutFileInfo(info, "CERT", u"7", u"ViViru.der"), FileInfoRecorded::kNothing);
  EXPECT_EQ(copy.m_arrVersion[CDurCfg::kCert], u"0");

  ASSERT_EQ(::rmdir(m_home.file("Version.ini").c_str()), 0);
  // The package folder is the sync's to create: without it FileInfo.ini cannot be written.
  EXPECT_EQ(g_cfgDur.PutFileInfo(info, "CERT", u"1", u"ViViru.der"), FileInfoRecorded::kComponentOnly);
  EXPECT_EQ(g_cfgDur->m_arrVersion[CDurCfg::kCert], u"7") << "Version.ini holds it: published";
  EXPECT_EQ(plat::GetProfileString(m_home.file("Version.ini"), "CERT", "Version", ""), "7");
  // Publishing empty settings resets the global holder so the next test does not inherit this
  // one's state.
  g_cfgDur.Publish(CDurCfg{});
}

// The first-run defaults and the folders report what they could not make.
TEST_F(DurCfgTest, WriteAlimiDefaultsAndCreateFoldersReportFailures) {
  const CDurCfg cfg = Load();
  ASSERT_TRUE(plat::MakeFolders(m_home.file("Sched.ini")));
  // A folder in place of Sched.ini makes WriteAlimiDefaults return -1.
  EXPECT_EQ(cfg.WriteAlimiDefaults(), -1);
  m_home.write("backup", "a file where the folder belongs");
  // A plain file named backup blocks that folder and the two inside it, but CreateFolders keeps
  // going and still makes log.
  EXPECT_FALSE(cfg.CreateFolders());
  EXPECT_TRUE(plat::FolderExists(m_home.file("log"))) << "the other folders are still made";
}

TEST_F(DurCfgTest, PutFileInfoTracesItsStepsAndLogsARefusal) {
  // Debug=1 turns on the debug traces that PutFileInfo writes to the logger's sink.
  m_home.write("tarvenix.ini", "[Log]\r\nDebug=1\r\n");
  ASSERT_TRUE(g_cfgDur.Initialize());
  auto sink = std::make_shared<tvxtest::RecordingSink>();
  g_durLogger.SetSink(sink);
  CDurCfg cfg = *g_cfgDur.Get();
  ASSERT_TRUE(plat::MakeFolders(m_home.file("backup/download/CERT/7")));
  EXPECT_EQ(cfg.PutFileInfo({u"CERT", u"cert.zip", u"7", u"aa", u"10"}, "CERT", u"7", u"ViViru.der"),
            FileInfoRecorded::kAll);
  // The folder "../8" is refused; since only four entries are recorded, the refusal logs one error
  // and no start or end trace.
  EXPECT_EQ(cfg.PutFileInfo({u"CERT", u"cert.zip", u"8", u"aa", u"10"}, "CERT", u"../8", u"ViViru.der"),
            FileInfoRecorded::kNothing);
  // The sink is removed and the global settings reset before checking, so no later logging can add
  // entries.
  g_durLogger.SetSink(nullptr);
  g_cfgDur.Publish(CDurCfg{});

  std::vector<std::pair<int, std::string>> entries;
  for (const SLogEntry& e : sink->entries)
    entries.emplace_back(e.level, e.message);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0], std::make_pair(LOG_DEBUG, std::string("CDurCfg::PutFileInfo() start")));
  EXPECT_EQ(entries[1], std::make_pair(LOG_DEBUG, std::string("Version : 7")));
  EXPECT_EQ(entries[2], std::make_pair(LOG_DEBUG, std::string("CDurCfg::PutFileInfo() end")));
  EXPECT_EQ(entries[3].first, LOG_ERROR);
}

TEST_F(DurCfgTest, PutFileInfoRefusesUnknownSectionsAndPathNames) {
  CDurCfg cfg = Load();
  ASSERT_TRUE(cfg.CreateFolders());
  const SFileInfo info{u"x", u"x", u"9", u"h", u"1"};
  const std::vector<std::u16string> before = cfg.m_arrVersion;
  struct Case {
    const char* section;
    std::u16string folder, name;
  } cases[] = {{"FOO", u"1", u"m.db"},          {"help", u"1", u"help"},
               {"DURMASTERDB", u"..", u"m.db"}, {"DURMASTERDB", u"a/b", u"m.db"},
               {"DURMASTERDB", u"1", u"../x"},  {"DURMASTERDB", u"", u"m.db"},
               {"DURMASTERDB", u"1", u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(cfg.PutFileInfo(info, c.section, c.folder, c.name), FileInfoRecorded::kNothing);
  }
  EXPECT_EQ(cfg.m_arrVersion, before);
  // A refused call writes nothing; Version.ini, which did not exist, is still absent.
  EXPECT_FALSE(plat::FileExists(m_home.file("Version.ini")));
}

TEST_F(DurCfgTest, CreateFoldersMakesTheLogFolderOwnerOnly) {
  const CDurCfg cfg = Load();
  // The log folder already exists with mode 0755; CreateFolders must tighten it to 0700 rather
  // than skip it.
  ASSERT_TRUE(plat::MakeFolders(m_home.file("log"), 0755));
  EXPECT_TRUE(cfg.CreateFolders());
  for (const char* dir : {"backup", "log", "backup/unzip", "backup/download"}) {
    EXPECT_TRUE(plat::FolderExists(m_home.file(dir))) << dir;
  }
  struct stat st {};
  ASSERT_EQ(::stat(m_home.file("log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ComVersionTest, BuildDateBecomesZeroPaddedYyyymmdd) {
  // The input is in __DATE__ form, month abbreviation then day then year; the output is yyyymmdd
  // with the day and month padded to two digits.
  EXPECT_EQ(ComVersionFromBuildDate("Sep 26 2017"), u"20170926");
  // __DATE__ pads a one-digit day with a space, which must parse the same as a single space.
  EXPECT_EQ(ComVersionFromBuildDate("Jan  5 2024"), u"20240105");
  EXPECT_EQ(ComVersionFromBuildDate("Dec 31 1999"), u"19991231");
  // An unknown month or a missing field yields an empty string.
  EXPECT_TRUE(ComVersionFromBuildDate("Foo 5 2024").empty());
  EXPECT_TRUE(ComVersionFromBuildDate("Jan 2024").empty());
  const std::u16string own = ComVersionFromBuildDate(__DATE__);
  EXPECT_EQ(own.size(), 8u);
}

// Adds a holder that is constructed per test, separate from the global g_cfgDur.
class DurCfgHolderTest : public DurCfgTest {
 protected:
  CDurCfgHolder m_holder;
};

TEST_F(DurCfgHolderTest, PublishesWholeSnapshots) {
  // Before the first Initialize the holder publishes empty settings, not a null snapshot.
  EXPECT_TRUE(m_holder->m_strModuleDir.empty());  // before the first load: empty settings
  m_home.write("tarvenix.ini", "[Server]\r\nHost1=a\r\nPort1=1\r\n");
  ASSERT_TRUE(m_holder.Initialize());
  const auto first = m_holder.Get();
  EXPECT_EQ(first->m_strHost1, u"a");

  m_home.write("tarvenix.ini", "[Server]\r\nHost1=b\r\nPort1=2\r\n");
  // LoadIni re-reads tarvenix.ini and publishes a new snapshot; the module folder carries over
  // from the earlier load.
  m_holder.LoadIni();
  EXPECT_EQ(m_holder->m_strHost1, u"b");
  EXPECT_EQ(m_holder->m_nPort1, 2);
  // A snapshot obtained from Get() stays as it was after later loads.
  EXPECT_EQ(first->m_strHost1, u"a");  // a snapshot taken earlier never changes
  EXPECT_EQ(m_holder->m_strModuleDir, first->m_strModuleDir);

  ASSERT_TRUE(plat::MakeFolders(m_home.file("backup/download/MEDIDB/5")));
  // PutFileInfo through the holder publishes the updated version, visible through operator-> right
  // away.
  EXPECT_EQ(m_holder.PutFileInfo({u"d", u"medi.zip", u"5", u"h", u"9"}, "MEDIDB", u"5", u"medi.db"),
            FileInfoRecorded::kAll);
  EXPECT_EQ(m_holder->GetVersion(CDurCfg::kMediDb), u"5");
}

// Readers on several threads while another thread reloads: each snapshot is whole (host and port
// always from the same file version). Run under ThreadSanitizer to check the publication itself.
TEST_F(DurCfgHolderTest, ReloadWhileOtherThreadsRead) {
  // Host and port always carry the same number n, so a reader can tell whether a snapshot mixes
  // two file versions.
  auto writeFile = [&](int n) {
    m_home.write("tarvenix.ini",
                 "[Server]\r\nHost1=host" + std::to_string(n) + "\r\nPort1=" + std::to_string(n) + "\r\n");
  };
  writeFile(0);
  ASSERT_TRUE(m_holder.Initialize());
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::atomic<long> reads{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const auto cfg = m_holder.Get();
        // Host and port are read from one snapshot, so any mismatch means a snapshot was published
        // part-way.
        if (cfg->m_strHost1 != u"host" + plat::Utf8ToUtf16(std::to_string(cfg->m_nPort1)))
          ++torn;
        // The single-member form that the transport uses between snapshots.
        if (m_holder->m_nTimeOut != 10000u || m_holder->m_strModuleDir.empty())
          ++torn;
        // Counted so the main thread can wait until the readers are running before it starts
        // reloading.
        ++reads;
      }
    });
  }
  while (reads.load() == 0)
    std::this_thread::yield();
  bool reloaded = true;
  for (int n = 1; n <= 200; ++n) {
    writeFile(n);
    // Alternates a full Initialize with LoadIni, so readers see both kinds of publication.
    if (n % 2) {
      reloaded = m_holder.Initialize() && reloaded;
    } else {
      m_holder.LoadIni();
    }
  }
  stop = true;
  for (auto& r : readers)
    r.join();
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(torn.load(), 0);
  // The last file written has port 200, and both reload paths must leave it published.
  EXPECT_EQ(m_holder->m_nPort1, 200);
}

}  // namespace
