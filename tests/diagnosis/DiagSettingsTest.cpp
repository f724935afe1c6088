#include "diagnosis/DiagSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "diagnosis/InstallProbes.h"
#include "tests/diagnosis/DiagFixture.h"
#include "tests/support/programs/RunningTarvenix.h"

using namespace diag;

namespace {

TEST(DiagSettings, NoInstallationWithoutARegistryPath) {
  diagtest::TempInstall install;
  install.Write("tarvenix.ini", "[Server]\r\nHost2=x\r\n");
  install.Unregister();
  EXPECT_FALSE(LoadDiagSettings(install.registry()));
  install.Register("");
  EXPECT_FALSE(LoadDiagSettings(install.registry()));
  // Written to the persistent store only: the volatile value is what counts.
  plat::Registry(plat::RegistryStore::Persistent).SetString(kInstallKey, kInstallValue, install.folder());
  EXPECT_FALSE(LoadDiagSettings(install.registry()));
}

// Without the registry value (the resident program has not run in this session, as after every log-in
// until a billing program calls it) the installation is still found where it lies: the first of the
// places that holds a program folder, said to be not running; a system installation without a folder
// of the user's is installed but never started; nothing at all is not installed.
TEST(DiagSettings, WithoutTheRegistryValueTheFolderIsFoundWhereItLies) {
  diagtest::TempInstall install;
  install.Write("tarvenix.ini", "[Server]\r\nHost2=dur.example\r\n");
  const std::string empty = install.home().path() + "/empty";
  install.home().write("empty/.keep", "");
  const std::string missing = install.home().path() + "/missing";
  const struct {
    const char* what;
    bool registered;
    std::vector<std::string> folders;
    bool systemInstallation;
    InstallState state;
  } cases[] = {
      {"the program ran in this session", true, {}, false, InstallState::kRanInSession},
      {"the user's folder after a log-in", false, {empty, install.folder()}, true, InstallState::kNotRunning},
      {"no folder of the user's yet", false, {empty, missing}, true, InstallState::kNotStarted},
      {"nothing installed", false, {empty, missing}, false, InstallState::kNotInstalled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.registered)
      install.Register(install.folder());
    else
      install.Unregister();
    const FoundInstallation found = FindInstallation(install.registry(), {c.folders, c.systemInstallation});
    EXPECT_EQ(found.state, c.state);
    const bool folder = c.state == InstallState::kRanInSession || c.state == InstallState::kNotRunning;
    ASSERT_EQ(found.settings.has_value(), folder);
    if (folder) {
      EXPECT_EQ(found.settings->InstallFolder(), install.folder() + "/");
      EXPECT_EQ(found.settings->resident.m_strHost2, u"dur.example");
    }
  }
}

TEST(DiagSettings, InstallPathIsTakenWholeWithOneSeparator) {
  // A folder name that makes the path far longer than the 99 characters of a fixed buffer.
  const std::string longName(150, 'p');
  diagtest::TempInstall install(longName);
  install.Write("TARVENIX.INI", "[Server]\r\nHost2=dur.example\r\n");
  for (const std::string& value : {install.folder(), install.folder() + "/"}) {
    SCOPED_TRACE(value);
    install.Register(value);
    const CDiagSettings s = install.Load();
    EXPECT_EQ(s.InstallFolder(), install.folder() + "/");
    EXPECT_EQ(s.resident.m_strHost2, u"dur.example");  // found under its upper-case spelling
    EXPECT_EQ(s.InstallFile("tarvenix.ini"), install.folder() + "/TARVENIX.INI");
    EXPECT_EQ(s.InstallFile("missing.ini"), install.folder() + "/missing.ini");
  }
}

TEST(DiagSettings, ReadsServerBrokerAndConnectBound) {
  struct Case {
    const char* what;
    std::string ini;
    bool broker;
    uint32_t connectMs;
  };
  const std::string servers =
      "[Server]\r\nHost1=sync.example\r\nPort1=9203\r\nHost2=dur.example\r\nPort2=\"9201 \"\r\n";
  const std::string brokerHost = "BRO_Host1=10.1.2.3\r\nBRO_Port1=10001\r\n";
  const Case cases[] = {
      {"no broker section", servers, false, 5000},
      {"Broker=0", servers + "[Broker]\r\nBroker=0\r\n" + brokerHost, false, 5000},
      {"Broker=00", servers + "[Broker]\r\nBroker=00\r\n" + brokerHost, false, 5000},
      {"Broker empty", servers + "[Broker]\r\nBroker=\r\n" + brokerHost, false, 5000},
      {"Broker=abc", servers + "[Broker]\r\nBroker=abc\r\n" + brokerHost, false, 5000},
      {"Broker=1", servers + "[broker]\r\nbroker=1\r\n" + brokerHost, true, 5000},
      {"Broker=2", servers + "[Broker]\r\nBroker=2\r\n" + brokerHost, true, 5000},
      {"Broker=-1", servers + "[Broker]\r\nBroker=-1\r\n" + brokerHost, true, 5000},
      {"connect bound kept", servers + "TimeOut_Connect=7000\r\n", false, 7000},
      {"connect bound raised", servers + "TimeOut_Connect=100\r\n", false, 5000},
      {"connect bound cut", servers + "TimeOut_Connect=30000\r\n", false, 20000},
      {"negative connect bound", servers + "TimeOut_Connect=-1\r\n", false, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    diagtest::TempInstall install;
    install.Write("tarvenix.ini", c.ini);
    const CDiagSettings s = install.Load();
    EXPECT_EQ(s.UseBroker(), c.broker);
    EXPECT_EQ(s.resident.m_nTimeOutConnect, c.connectMs);
    EXPECT_EQ(s.resident.m_strHost1, u"sync.example");
    EXPECT_EQ(s.m_strPort1, u"9203");
    EXPECT_EQ(s.resident.m_strHost2, u"dur.example");
    EXPECT_EQ(s.m_strPort2, u"9201 ");  // the quoted blank stays: the check compares text
    const bool hasBrokerKeys = c.ini.find("BRO_Host1") != std::string::npos;
    EXPECT_EQ(s.resident.m_strBroHost1, hasBrokerKeys ? u"10.1.2.3" : u"");
    EXPECT_EQ(s.m_strBroPort1, hasBrokerKeys ? u"10001" : u"");
  }
}

// The file is read through the resident program's own key table, so a value is what the resident
// program makes of it: a host past its read buffer of 520 characters is cut where the resident program
// cuts it (and connects to), the time-outs are kept in their ranges.
TEST(DiagSettings, ValuesAreWhatTheResidentProgramReads) {
  diagtest::TempInstall install;
  install.Write("tarvenix.ini", "[Server]\r\nHost2=" + std::string(600, 'h') +
                                    "\r\nTimeOut=1\r\n[Broker]\r\nBRO_Host1=" + std::string(530, 'b') +
                                    "\r\n");
  const CDiagSettings s = install.Load();
  EXPECT_EQ(s.resident.m_strHost2, std::u16string(519, u'h'));
  EXPECT_EQ(s.resident.m_strBroHost1, std::u16string(519, u'b'));
  EXPECT_EQ(s.resident.m_nTimeOut, 3000u);
}

// The shipped tarvenix.ini and Sched.ini as an editor saves them in UTF-8, with or without a byte order
// mark: read whole, the first sections ([Server] with the hosts, [SyncDB] with the institution code)
// included, as from the files the resident program writes (CP949).
TEST(DiagSettings, TheShippedFilesSavedInUtf8ReadWhole) {
  const auto shipped = [](const char* file) {
    std::ifstream in(tvxtest::RunningTarvenix::DefaultsFolder() + "/" + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The shipped files, with an institution code and, when `korean`, a Korean value in UTF-8.
  const auto with = [](std::string text, const std::string& key, const std::string& value) {
    const size_t at = text.find("\n" + key + "=");
    return at == std::string::npos ? std::string() : text.insert(at + key.size() + 2, value);
  };
  const std::string main = shipped("tarvenix.ini");
  const std::string sched = with(shipped("Sched.ini"), "AdminCode", "12345678");
  ASSERT_EQ(main.rfind("[Server]", 0), 0u);
  ASSERT_EQ(sched.rfind("[SyncDB]", 0), 0u);
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    std::string prefix;
    bool korean;
  } cases[] = {
      {"as shipped", "", false},
      {"with a byte order mark", mark, false},
      {"UTF-8 with a Korean value", "", true},
      {"UTF-8 with a byte order mark and a Korean value", mark, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    diagtest::TempInstall install;
    install.Write("tarvenix.ini",
                  c.prefix + (c.korean ? with(main, "SupportTel", "전산실 02-123-4567") : main));
    install.Write("Sched.ini", c.prefix + sched);
    const CDiagSettings s = install.Load();
    EXPECT_EQ(s.resident.m_strHost1, u"sync.velmora.example");
    EXPECT_EQ(s.m_strPort1, u"9203");
    EXPECT_EQ(s.resident.m_strHost2, u"dur.velmora.example");
    EXPECT_EQ(s.m_strPort2, u"9201");
    EXPECT_FALSE(s.UseBroker());
    EXPECT_EQ(GetAdminCode(s), u"12345678");
    EXPECT_EQ(ReadInstallIni(s, "tarvenix.ini", "Option", "SupportTel"),
              c.korean ? u"전산실 02-123-4567" : u"");
  }
}

TEST(DiagSettings, ValuesAreReadWholeAndMissingOnesStayEmpty) {
  diagtest::TempInstall install;
  const std::string longHost(150, 'h');
  install.Write("tarvenix.ini", "[Server]\r\nHost2=" + longHost + "\r\n");
  const CDiagSettings s = install.Load();
  EXPECT_EQ(s.resident.m_strHost2, std::u16string(longHost.begin(), longHost.end()));
  EXPECT_EQ(s.resident.m_strHost1, u"");
  EXPECT_EQ(s.m_strPort2, u"");

  diagtest::TempInstall bare;  // no tarvenix.ini at all
  const CDiagSettings empty = bare.Load();
  EXPECT_FALSE(empty.UseBroker());
  EXPECT_EQ(empty.resident.m_strHost2, u"");
  EXPECT_EQ(empty.resident.m_nTimeOutConnect, 5000u);
}

}  // namespace
