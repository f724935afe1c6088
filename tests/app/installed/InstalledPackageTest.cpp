// The Debian package as a fresh user meets it, run by scripts/installed-e2e inside a private mount and
// network namespace whose /usr and /etc are the package's files (as dpkg unpacks them) over the host's:
// the installed service file, the installed program in its read-only copy and the machine's trust
// anchors in /etc/tarvenix, which the test writes there as the administrator would. Each user's start
// runs in that user's own folder, laid from the copy by the first activation of the bus, kept by later
// starts and brought up to a newer copy. Elsewhere it is skipped.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

#include "automation/client/NamedCalls.h"
#include "automation/dbus/BusNames.h"
#include "net/updates/PackageFiles.h"
#include "platform/files/IniFile.h"
#include "platform/processes/Process.h"
#include "tests/check/SampleHeader.h"
#include "tests/net/VersionedProgram.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/PublishedPackage.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/TestPki.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

namespace fs = std::filesystem;
using automation::ObjectRef;
using automation::Variant;
using tvxtest::EchoedFindings;
using tvxtest::Reply;
using tvxtest::WireTable;

constexpr int kBoundMs = 30000;
const std::string kInstalled = "/usr/lib/tarvenix/";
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
    m_program.UseProgram("/usr/bin/tarvenix");
    ASSERT_TRUE(m_program.StartBus()) << m_program.Failure();
  }

  // What the bus started is not the test's child: it is ended here, also when the test failed.
  void TearDown() override {
    StopRunning();
    if (const pid_t pid = plat::FindProcess("/usr/lib/tarvenix", "tarvenix"); pid > 0)
      plat::StopProcess(pid, kBoundMs);
  }

  std::string Own(const std::string& name) const { return m_home.file("home/.local/opt/tarvenix/" + name); }
  pid_t Running() const { return plat::FindProcess(m_home.file("home/.local/opt/tarvenix"), "tarvenix"); }
  void StopRunning() const {
    if (const pid_t pid = Running(); pid > 0)
      plat::StopProcess(pid, kBoundMs);
  }
  // A billing program's call: the bus starts the program when it does not run.
  bool Activate() { return m_program.CallClientMember(u"GetUnreportedResultsCount", {}, nullptr, kBoundMs); }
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
};

// The first activation lays the user's folder from the installed copy and serves from it; once the
// sync server has brought a reference database signed under the machine's Publisher.der (the user's
// folder has no anchor of its own) and a server certificate under the machine's ServiceCA.der, a check
// gives the service's findings; the second start keeps the user's files.
TEST_F(InstalledPackageTest, AFreshUsersFirstActivationLaysTheFolderThatTheSyncAndTheChecksUse) {
  ASSERT_TRUE(Activate()) << m_program.Failure();
  ASSERT_GT(Running(), 0) << "the user's folder's program does not serve";
  for (const char* name : {"tarvenix", "wenlotrix", "quvadur", "libolvix.so", "libquvadur-client.so"})
    EXPECT_TRUE(ReadFile(Own(name)) == ReadFile(kInstalled + name)) << name;
  for (const char* name : {"tarvenix.ini", "Sched.ini", "Version.ini", "Kor.ini", "log"})
    EXPECT_TRUE(fs::exists(Own(name))) << name;
  for (const char* name : {"m.db", "ServiceCA.der", "ViViru.der", "Publisher.der"})
    EXPECT_FALSE(fs::exists(Own(name))) << name << " is not the package's to lay";
  const std::string service = ReadFile(m_home.file("home/.local/share/dbus-1/services/") +
                                       automation::bus::kDefaultServiceName + ".service");
  EXPECT_NE(service.find("Exec='" + Own("tarvenix") + "' -Embedding"), std::string::npos) << service;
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
  EXPECT_NE(login.find("\nExec=\"" + Own("tarvenix") + "\"\n"), std::string::npos) << login;

  int code = -1, count = -1;
  std::u16string message;
  ASSERT_TRUE(tvxtest::CallWithin(
      kBoundMs,
      [&] {
        auto session = m_program.Connect();
        ObjectRef client, prescription, results;
        if (session->CreateObject(u"QuvaDur.Client", client) != automation::kOk ||
            session->CreateObject(u"QuvaDur.Prescription", prescription) != automation::kOk ||
            session->CreateObject(u"QuvaDur.ResultSet", results) != automation::kOk)
          return;
        tvxtest::FillSamplePrescription(*prescription);
        Variant out, total, text;
        if (quvadur::CallMember(*client, u"Check", {Variant(prescription), Variant(results)}, &out) !=
            automation::kOk)
          return;
        code = out.I4();
        quvadur::GetProperty(*results, u"Totalcnt", total);
        count = total.I4();
        quvadur::CallMember(*results, u"NextResult", {});
        quvadur::GetProperty(*results, u"Message", text);
        message = text.BStr();
      },
      [&] { StopRunning(); }));
  EXPECT_EQ(code, 0) << LogText();
  EXPECT_EQ(count, 1);
  EXPECT_EQ(message, u"병용 시 출혈 위험 증가");
  EXPECT_FALSE(m_service.Script().Received("N0100").empty()) << "the check did not reach the service";
  for (const char* name : {"ServiceCA.der", "Publisher.der"})
    EXPECT_FALSE(fs::exists(Own(name))) << name << ": the machine's anchors are not copied";
}

// A newer program in the installed copy (a package upgrade) reaches the user's folder at the next start,
// an older one does not, and the user's settings stay.
TEST_F(InstalledPackageTest, ANewerPackageReachesTheFolderAndAnOlderOneDoesNot) {
  ASSERT_TRUE(Activate()) << m_program.Failure();
  StopRunning();
  SetOwn("tarvenix.ini", "Option", "SupportTel", "02-000-0000");
  const std::string original = ReadFile(kInstalled + "tarvenix");
  Version packaged{};
  std::sscanf(TVX_PROGRAM_FILE_VERSION, "%u.%u.%u.%u", &packaged[0], &packaged[1], &packaged[2],
              &packaged[3]);
  Version next = packaged;
  ++next[2];
  const std::string newer = nettest::WithVersion(original, packaged, next);
  tvxtest::WriteFile(m_home.file("newer/tarvenix"), newer);
  fs::permissions(m_home.file("newer/tarvenix"), fs::perms(0755));

  // The next package's program in place of the installed one, then the package before it again.
  for (const bool upgraded : {true, false}) {
    SCOPED_TRACE(upgraded ? "the next package" : "the package before it");
    const std::string target = kInstalled + "tarvenix";
    if (upgraded)
      ASSERT_EQ(::mount(m_home.file("newer/tarvenix").c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0);
    else
      ASSERT_EQ(::umount(target.c_str()), 0);
    EXPECT_TRUE((ReadFile(target) == newer) == upgraded);
    ASSERT_TRUE(Activate()) << m_program.Failure();
    EXPECT_TRUE(ReadFile(Own("tarvenix")) == newer) << "the user's program is not the newer one";
    EXPECT_EQ(GetOwn("tarvenix.ini", "Option", "SupportTel"), "02-000-0000");
    StopRunning();
  }
}

}  // namespace
