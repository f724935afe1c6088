// The Debian package as a fresh user meets it, run by scripts/installed-e2e inside a private mount and
// network namespace whose /usr and /etc are the main package's files (as dpkg unpacks them: an
// installation without recommends, so without the web view module) over the host's: the installed
// service file, the installed program in its read-only copy, and in /etc/tarvenix the machine's trust
// anchors and the administrator's presets, which the test writes there as the administrator would. Each
// user's start runs in that user's own folder, laid from the copy by the first activation of the bus
// (with the presets), laid again once it is gone, kept by later starts and brought up to a newer copy or
// a revision of the same version. Elsewhere it is skipped.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>

#include "automation/client/NamedCalls.h"
#include "automation/dbus/BusNames.h"
#include "net/programfiles/ComponentInstall.h"
#include "net/updates/PackageFiles.h"
#include "platform/files/IniFile.h"
#include "platform/processes/Process.h"
#include "tests/net/VersionedProgram.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/PublishedPackage.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/TestPki.h"
#include "tests/support/programs/RunningTarvenix.h"
#include "tests/support/programs/SampleCheck.h"

namespace {

namespace fs = std::filesystem;
using automation::Variant;
using tvxtest::EchoedFindings;
using tvxtest::Reply;
using tvxtest::WireTable;

constexpr int kBoundMs = 30000;
const std::string kInstalled = "/usr/lib/tarvenix/";
// The one program file that the main package leaves to a package of its own.
const std::string kWebViewModule = "tarvenix-webview.so";
const std::string kMachine = "/etc/tarvenix/";

using Version = std::array<uint32_t, 4>;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The network namespace starts with its loopback down.
bool LoopbackUp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::snprintf(request.ifr_name, sizeof request.ifr_name, "lo");
  const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                  ((request.ifr_flags |= IFF_UP), ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
  if (fd >= 0)
    ::close(fd);
  return up;
}

// A user with an empty home on a private session bus whose services are the installed ones, as the
// user's desktop session has it: the bus starts the program for a client, with the session's
// environment (no program folder named, no display).
class InstalledPackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("TVX_INSTALLED_ROOT") || !fs::exists(kInstalled + "tarvenix"))
      return;
    ASSERT_TRUE(LoopbackUp());
    // What an administrator provides once for every user of the machine.
    const tvxtest::TestPki& pki = tvxtest::TestPki::Get();
    tvxtest::WriteFile(kMachine + "ServiceCA.der", pki.serviceCa.certDer);
    tvxtest::WriteFile(kMachine + "ViViru.der", pki.service.certDer);
    tvxtest::WriteFile(kMachine + "Publisher.der", pki.publisherCa.certDer);
  }

  void SetUp() override {
    if (!std::getenv("TVX_INSTALLED_ROOT") || !fs::exists(kInstalled + "tarvenix"))
      GTEST_SKIP() << "not inside the installed package's namespace (scripts/installed-e2e)";
    QProcessEnvironment& env = m_program.Environment();
    for (const char* set : {"TARVENIX_HOME", "TARVENIX_REGISTRY", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                            "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
      env.remove(QString::fromLatin1(set));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(m_home.file("home")));
    fs::create_directories(m_home.file("home"));
    // The user's folder of bus service files as a session has it once the program registered itself:
    // the bus reads it (and what comes into it) from its start. Named, since the bus daemon would take
    // the home of the password entry, which the test's user does not have.
    fs::create_directories(m_home.file("home/.local/share/dbus-1/services"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(m_home.file("home/.local/share")));
    m_program.UseProgram("/usr/bin/tarvenix");
  }

  // What the bus started is not the test's child: it is ended here, also when the test failed. The
  // presets the package ships are put back.
  void TearDown() override {
    StopRunning();
    if (const pid_t pid = plat::FindProcess("/usr/lib/tarvenix", "tarvenix"); pid > 0)
      plat::StopProcess(pid, kBoundMs);
    for (const auto& [name, shipped] : m_shippedPresets)
      tvxtest::WriteFile(kMachine + name, shipped);
  }

  std::string Own(const std::string& name) const { return m_home.file("home/.local/opt/tarvenix/" + name); }
  pid_t Running() const { return plat::FindProcess(m_home.file("home/.local/opt/tarvenix"), "tarvenix"); }
  void StopRunning() const {
    if (const pid_t pid = Running(); pid > 0)
      plat::StopProcess(pid, kBoundMs);
  }
  // A billing program's call: the bus (started with the program's environment as it is then) starts the
  // program when it does not run.
  bool Activate() {
    return m_program.StartBus() &&
           m_program.CallClientMember(u"GetUnreportedResultsCount", {}, nullptr, kBoundMs);
  }
  std::string ServiceFile() const {
    return ReadFile(m_home.file("home/.local/share/dbus-1/services/") + automation::bus::kDefaultServiceName +
                    ".service");
  }
  // The administrator's presets for every user's new folder, in place of the commented file `name` the
  // package ships (put back by TearDown).
  void PresetSettings(const std::string& text, const std::string& name = "tarvenix.ini") {
    const std::string shipped = ReadFile(kMachine + name);
    EXPECT_NE(shipped.find("\n;"), std::string::npos)
        << "the package ships no " << kMachine << name << " with its keys commented out";
    m_shippedPresets.emplace(name, shipped);
    tvxtest::WriteFile(kMachine + name, text);
  }
  void SetOwn(const std::string& file, const std::string& section, const std::string& key,
              const std::string& value) const {
    plat::WriteProfileString(Own(file), section, key, value);
  }
  std::string GetOwn(const std::string& file, const std::string& section, const std::string& key) const {
    return plat::GetProfileString(Own(file), section, key, "");
  }
  std::string LogText() const {
    std::string text;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Own("log"), ec))
      text += ReadFile(entry.path().string());
    return text;
  }

  tvxtest::TempHome m_home;
  tvxtest::RunningTarvenix m_program{m_home};
  std::map<std::string, std::string> m_shippedPresets;  // by file name
};

// The first activation lays the user's folder from the installed copy and serves from it; once the
// sync server has brought a reference database signed under the machine's Publisher.der (the user's
// folder has no anchor of its own) and a server certificate under the machine's ServiceCA.der, a check
// gives the service's findings; the second start keeps the user's files.
TEST_F(InstalledPackageTest, AFreshUsersFirstActivationLaysTheFolderThatTheSyncAndTheChecksUse) {
  ASSERT_TRUE(Activate()) << m_program.Failure();
  ASSERT_GT(Running(), 0) << "the user's folder's program does not serve";
  for (const std::string name : net::kProgramFiles) {
    if (name == kWebViewModule)
      continue;
    EXPECT_TRUE(fs::exists(kInstalled + name)) << name;
    EXPECT_TRUE(ReadFile(Own(name)) == ReadFile(kInstalled + name)) << name;
  }
  for (const char* name : {"tarvenix.ini", "Sched.ini", "Version.ini", "Kor.ini", "log"})
    EXPECT_TRUE(fs::exists(Own(name))) << name;
  for (const char* name : {"m.db", "ServiceCA.der", "ViViru.der", "Publisher.der"})
    EXPECT_FALSE(fs::exists(Own(name))) << name << " is not the package's to lay";
  // The installation's command, which lays the folder again should it be gone.
  const std::string service = ServiceFile();
  EXPECT_NE(service.find("Exec='/usr/bin/tarvenix' -Embedding"), std::string::npos) << service;
  StopRunning();

  // The user points the program at the service (here the fake one on loopback).
  tvxtest::FakeService m_service;
  const std::string rules = ReadFile(tvxtest::RunningTarvenix::DefaultsFolder() + "/m.db");
  const std::string server = tvxtest::TestPki::Get().renewedService.certDer;
  const std::string dataZip =
      tvxtest::SignedPackage("DURMASTERDB", "20261212", {tvxtest::PackageFile("m.db", rules)});
  const std::string certZip =
      tvxtest::SignedPackage("CERT", "20261213", {tvxtest::PackageFile("ViViru.der", server)});
  m_service.Script().SetDefault(Reply::Status('0'));
  m_service.Script().On("N0100", EchoedFindings());
  for (const auto& [component, version, zip] :
       {std::tuple{"DURMASTERDB", "20261212", &dataZip}, {"CERT", "20261213", &certZip}}) {
    tvxtest::WriteFile(m_home.file("offered.zip"), *zip);
    m_service.Script().OnField("N0700", 2, component,
                               Reply::Status('2', {WireTable{{component, "p.zip", version,
                                                              net::GetFileMd5(m_home.file("offered.zip")),
                                                              std::to_string(zip->size())}}}));
  }
  m_service.Script().OnEach("N0800", [&](const tvxtest::ReceivedMessage& m) {
    const std::string& zip = m.tables.at(0).at(0).at(2) == "CERT" ? certZip : dataZip;
    Reply r = Reply::Status('0');
    r.rawBody = zip.substr(std::stoull(m.tables.at(0).at(0).at(7)), std::stoull(m.tables.at(0).at(0).at(8)));
    return r;
  });
  SetOwn("tarvenix.ini", "Broker", "Broker", "1");
  SetOwn("tarvenix.ini", "Broker", "BRO_Host1", "127.0.0.1");
  SetOwn("tarvenix.ini", "Broker", "BRO_Port1", std::to_string(m_service.Port()));
  SetOwn("tarvenix.ini", "Option", "Windows_Start_Run", "1");  // no sync of its own in the test
  SetOwn("tarvenix.ini", "Option", "Standard_Result_Window", "0");
  SetOwn("tarvenix.ini", "Option", "SupportTel", "02-000-0000");
  SetOwn("Sched.ini", "SyncDB", "AdminCode", "12345678");

  ASSERT_TRUE(Activate()) << m_program.Failure();
  ASSERT_TRUE(m_program.CallClientMember(u"SyncDB", {u"12345678"}, nullptr, kBoundMs)) << LogText();
  const auto installed = [&] {
    return ReadFile(Own("m.db")) == rules && ReadFile(Own("ViViru.der")) == server;
  };
  for (int waited = 0; waited < kBoundMs && !installed(); waited += 100)
    ::usleep(100 * 1000);
  EXPECT_TRUE(ReadFile(Own("m.db")) == rules) << "the reference database was not installed\n" << LogText();
  EXPECT_TRUE(ReadFile(Own("ViViru.der")) == server) << "the server certificate was not installed\n"
                                                     << LogText();
  EXPECT_EQ(GetOwn("tarvenix.ini", "Option", "SupportTel"), "02-000-0000");
  const std::string login = ReadFile(m_home.file("home/.config/autostart/tarvenix.desktop"));
  EXPECT_NE(login.find("\nExec=\"/usr/bin/tarvenix\"\n"), std::string::npos) << login;

  tvxtest::SampleCheckAnswer answer;
  ASSERT_TRUE(tvxtest::CheckSampleThroughBus(
      m_program, kBoundMs, [&] { StopRunning(); }, answer));
  EXPECT_EQ(answer.code, 0) << LogText();
  EXPECT_EQ(answer.count, 1);
  EXPECT_EQ(answer.message, u"병용 시 출혈 위험 증가");
  EXPECT_FALSE(m_service.Script().Received("N0100").empty()) << "the check did not reach the service";
  for (const char* name : {"ServiceCA.der", "Publisher.der"})
    EXPECT_FALSE(fs::exists(Own(name))) << name << ": the machine's anchors are not copied";
}

// A revision of the installed copy's program under the same version (a rebuild, as a package revision
// brings), then a newer program (a package upgrade) reach the user's folder at the next start; the
// package before them does not; the user's settings stay.
TEST_F(InstalledPackageTest, ARevisionAndANewerPackageReachTheFolderAndAnOlderOneDoesNot) {
  ASSERT_TRUE(Activate()) << m_program.Failure();
  StopRunning();
  SetOwn("tarvenix.ini", "Option", "SupportTel", "02-000-0000");
  const std::string original = ReadFile(kInstalled + "tarvenix");
  Version packaged{};
  std::sscanf(TVX_PROGRAM_FILE_VERSION, "%u.%u.%u.%u", &packaged[0], &packaged[1], &packaged[2],
              &packaged[3]);
  Version next = packaged;
  ++next[2];
  const std::string rebuilt = original + "rebuilt";
  const std::string newer = nettest::WithVersion(original, packaged, next);
  for (const auto& [name, bytes] : {std::pair{"rebuilt", &rebuilt}, {"newer", &newer}}) {
    tvxtest::WriteFile(m_home.file(std::string(name) + "/tarvenix"), *bytes);
    fs::permissions(m_home.file(std::string(name) + "/tarvenix"), fs::perms(0755));
  }

  const struct {
    const char* what;
    const char* installed;  // the program in place of the installed one, or the package's own
    const std::string& expected;
  } packages[] = {
      {"a revision of the same version", "rebuilt", rebuilt},
      {"the next package", "newer", newer},
      {"the package before it", nullptr, newer},
  };
  const std::string target = kInstalled + "tarvenix";
  bool mounted = false;
  for (const auto& package : packages) {
    SCOPED_TRACE(package.what);
    if (mounted) {
      ASSERT_EQ(::umount(target.c_str()), 0);
    }
    mounted = package.installed != nullptr;
    if (mounted) {
      const std::string replacement = m_home.file(std::string(package.installed) + "/tarvenix");
      ASSERT_EQ(::mount(replacement.c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0);
    }
    ASSERT_TRUE(Activate()) << m_program.Failure();
    EXPECT_TRUE(ReadFile(Own("tarvenix")) == package.expected)
        << "the user's program is not the expected one";
    EXPECT_EQ(GetOwn("tarvenix.ini", "Option", "SupportTel"), "02-000-0000");
    StopRunning();
  }
}

// The administrator's presets are in a new user's folder (written in UTF-8, as an editor writes them, or
// in CP949 whose bytes are UTF-8 too, they read as they were meant from the folder's CP949 file), the user's
// own later changes stay the user's;
// wenlotrix started in a fresh session (after a log-in: tarvenix has not run, the volatile registry is
// empty) without a display finds the folder, says that the program does not run and ends; and once the folder
// is gone (a reset), the next call of a billing program lays it again, with the presets, and is served.
TEST_F(InstalledPackageTest, PresetsReachANewFolderThatWenlotrixFindsAndTheNextCallLaysAgainOnceGone) {
  PresetSettings(
      "; the clinic's own\n"
      "[Server]\nHost2=dur.clinic.example\n;Port2=9999\n"
      "[Option]\nSupportTel=전산실 02-123-4567\n");
  PresetSettings("[SyncDB]\r\nAdminCode=12345678\r\nContact=\xC3\xB5\xC8\xA3\r\n", "Sched.ini");  // "천호"
  ASSERT_TRUE(Activate()) << m_program.Failure();
  EXPECT_EQ(GetOwn("tarvenix.ini", "Server", "Host2"), "dur.clinic.example");
  EXPECT_EQ(GetOwn("tarvenix.ini", "Option", "SupportTel"), "전산실 02-123-4567");
  EXPECT_EQ(GetOwn("Sched.ini", "SyncDB", "AdminCode"), "12345678");
  EXPECT_EQ(GetOwn("Sched.ini", "SyncDB", "Contact"), "천호");
  EXPECT_EQ(GetOwn("tarvenix.ini", "Server", "Port2"), "9201") << "a commented preset was taken";
  EXPECT_EQ(GetOwn("tarvenix.ini", "Server", "Host1"), "sync.velmora.example") << "a default was lost";
  EXPECT_NE(ServiceFile().find("Exec='/usr/bin/tarvenix' -Embedding"), std::string::npos) << ServiceFile();
  StopRunning();
  SetOwn("tarvenix.ini", "Option", "SupportTel", "02-000-0000");
  ASSERT_TRUE(Activate()) << m_program.Failure();
  EXPECT_EQ(GetOwn("tarvenix.ini", "Option", "SupportTel"), "02-000-0000") << "the user's change was undone";
  StopRunning();

  // wenlotrix from the menu in the user's next session, without a display (no platform chosen, as a
  // desktop's menu starts it): its box goes to standard error, and it ends with 2 instead of showing a
  // main dialog that nobody could see.
  fs::create_directories(m_home.file("next-session"));
  fs::permissions(m_home.file("next-session"), fs::perms::owner_all);
  QProcessEnvironment session = m_program.Environment();
  session.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(m_home.file("next-session")));
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    session.remove(QString::fromLatin1(name));
  QProcess wenlotrix;
  wenlotrix.setProcessEnvironment(session);
  wenlotrix.start(QStringLiteral("/usr/bin/wenlotrix"), {});
  ASSERT_TRUE(wenlotrix.waitForStarted(kBoundMs));
  const bool ended = wenlotrix.waitForFinished(kBoundMs);
  if (!ended)
    wenlotrix.kill();
  const std::string said = wenlotrix.readAllStandardError().toStdString();
  ASSERT_TRUE(ended) << "wenlotrix waits for a window nobody sees: " << said;
  EXPECT_EQ(wenlotrix.exitStatus(), QProcess::NormalExit) << said;
  EXPECT_EQ(wenlotrix.exitCode(), 2) << said;
  EXPECT_NE(said.find("Tarvenix 모듈이 설치되어 있으나 지금 실행되고 있지 않습니다."), std::string::npos)
      << said;

  fs::remove_all(Own(""));
  ASSERT_TRUE(Activate()) << "a call after the folder went is not served: " << m_program.Failure();
  EXPECT_GT(Running(), 0);
  EXPECT_TRUE(ReadFile(Own("tarvenix")) == ReadFile(kInstalled + "tarvenix"));
  EXPECT_EQ(GetOwn("tarvenix.ini", "Option", "SupportTel"), "전산실 02-123-4567");
}

// Installed without recommends there is no web view module: a drug page a billing program asks for opens
// in the desktop's browser (the browser command here is the test's, ahead on the PATH), and the member
// answers that it was shown; no box. Runs on the X server of the test (scripts/installed-e2e starts one).
TEST_F(InstalledPackageTest, WithoutTheWebViewPackageADrugPageOpensInTheDesktopsBrowser) {
  ASSERT_FALSE(fs::exists(kInstalled + kWebViewModule)) << "not an installation without recommends";
  if (!m_program.UseDisplay())
    GTEST_SKIP() << "no X server (scripts/installed-e2e runs one where xvfb-run is installed)";
  const std::string opened = m_home.file("opened.txt");
  m_home.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + opened + "'\n");
  fs::permissions(m_home.file("bin/xdg-open"), fs::perms(0755));
  QProcessEnvironment& env = m_program.Environment();
  env.insert(QStringLiteral("PATH"), QString::fromStdString(m_home.file("bin")) + QLatin1Char(':') +
                                         env.value(QStringLiteral("PATH")));
  ASSERT_TRUE(Activate()) << m_program.Failure();

  automation::Variant shown;
  ASSERT_TRUE(m_program.CallClientMember(
      u"SearchMediInfo", {automation::Variant(std::u16string(u"641900010"))}, &shown, kBoundMs))
      << LogText();
  EXPECT_TRUE(shown.Bool()) << LogText();
  for (int waited = 0; waited < kBoundMs && ReadFile(opened).empty(); waited += 100)
    ::usleep(100 * 1000);
  const std::string page = ReadFile(opened);
  EXPECT_EQ(page.rfind("https://vusk.example", 0), 0u) << page;
  EXPECT_NE(page.find("641900010"), std::string::npos) << page;
  EXPECT_EQ(LogText().find("not loaded"), std::string::npos) << LogText();
}

}  // namespace
