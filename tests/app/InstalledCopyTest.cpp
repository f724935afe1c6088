// The program as a system installation has it: the build's program laid out under a prefix of the
// test's own as the package lays it out under /usr (the program files in lib/tarvenix, the command in
// bin, the default settings in share/tarvenix/defaults, the bus's service file in share/dbus-1/services,
// the log-in entry in an XDG system folder), started for a user whose home is empty. Each start runs in
// the user's own folder, ~/.local/opt/tarvenix, laid from the copy at the first start and brought up to
// a newer copy, or a rebuild of the same version, at a later one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "automation/dbus/BusNames.h"
#include "platform/files/IniFile.h"
#include "platform/processes/Process.h"
#include "tests/net/VersionedProgram.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/TestPki.h"
#include "tests/support/programs/HelperProcess.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBoundMs = 30000;
constexpr int kClosedPort = 1;  // nothing listens there: nothing the program sends leaves the machine

using Version = std::array<uint32_t, 4>;

Version BuildVersion() {
  Version v{};
  std::sscanf(TVX_PROGRAM_FILE_VERSION, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]);
  return v;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The build's program with the version note `to`.
std::string ProgramOf(const Version& to) {
  return nettest::WithVersion(ReadFile(tvxtest::RunningTarvenix::ProgramPath()), BuildVersion(), to);
}

Version Newer() {
  Version v = BuildVersion();
  ++v[2];
  return v;
}

class InstalledCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tvxtest::CopyExecutable(tvxtest::RunningTarvenix::ProgramPath(), Installed("tarvenix"));
    Install("wenlotrix", "wenlotrix of the package");
    fs::create_directories(m_home.file("usr/share/tarvenix/defaults"));
    for (const auto& file : fs::directory_iterator(tvxtest::RunningTarvenix::DefaultsFolder())) {
      if (file.path().extension() == ".ini")
        fs::copy_file(file.path(),
                      m_home.file("usr/share/tarvenix/defaults/" + file.path().filename().string()));
    }
    // The user's settings as the package's defaults give them, but with a broker on a closed port of
    // loopback in place of the service's hosts.
    for (const auto& [key, value] :
         {std::pair{"Broker", "1"}, {"BRO_Host1", "127.0.0.1"}, {"BRO_Port1", "1"}})
      plat::WriteProfileString(m_home.file("usr/share/tarvenix/defaults/tarvenix.ini"), "Broker", key, value);
    static_assert(kClosedPort == 1);
    m_home.write(
        "usr/share/dbus-1/services/" + std::string(automation::bus::kDefaultServiceName) + ".service",
        "[D-BUS Service]\nName=" + std::string(automation::bus::kDefaultServiceName) +
            "\nExec=" + Installed("tarvenix") + " -Embedding\n");
    m_home.write("xdg/autostart/tarvenix.desktop",
                 "[Desktop Entry]\nType=Application\nName=tarvenix\nExec=" + Installed("tarvenix") + "\n");
    fs::create_directories(m_home.file("usr/bin"));
    fs::create_symlink("../lib/tarvenix/tarvenix", Command());

    m_program.UseProgram(Installed("tarvenix"));
    QProcessEnvironment& env = m_program.Environment();
    env.remove(QStringLiteral("TARVENIX_HOME"));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(m_home.file("home")));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), QString::fromStdString(m_home.file("usr/share")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), QString::fromStdString(m_home.file("xdg")));
    fs::create_directories(m_home.file("home"));
    // The user's folder of bus service files as a session has it once the program registered itself:
    // the bus reads it (and what comes into it) from its start.
    fs::create_directories(m_home.file("share/dbus-1/services"));
  }

  // What the bus started is not the test's child: it is ended here, also when the test failed.
  void TearDown() override {
    StopRunning();
    if (const pid_t pid = plat::FindProcess(m_home.file("usr/lib/tarvenix"), "tarvenix"); pid > 0)
      plat::StopProcess(pid, kBoundMs);
  }

  std::string Installed(const std::string& name) const { return m_home.file("usr/lib/tarvenix/" + name); }
  // The installation's command, as the package's bus service file and log-in entry name it.
  std::string Command() const { return m_home.file("usr/bin/tarvenix"); }
  std::string Own(const std::string& name) const { return m_home.file("home/.local/opt/tarvenix/" + name); }
  std::string OwnFolder() const { return m_home.file("home/.local/opt/tarvenix"); }
  void Install(const std::string& name, const std::string& bytes) const {
    const std::string path = Installed(name);
    const std::string temp = path + ".dpkg-new";
    m_home.write("usr/lib/tarvenix/" + name + ".dpkg-new", bytes);
    fs::permissions(temp, fs::perms(0755));
    fs::rename(temp, path);
  }
  std::string Own(const std::string& file, const std::string& section, const std::string& key) const {
    return plat::GetProfileString(Own(file), section, key, "");
  }
  // The user's running program (started by the bus, or by the test).
  pid_t Running() const { return plat::FindProcess(OwnFolder(), "tarvenix"); }
  void StopRunning() const {
    if (const pid_t pid = Running(); pid > 0)
      plat::StopProcess(pid, kBoundMs);
  }
  // The half-made folders of starts beside the user's folder.
  std::vector<std::string> HalfMade() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_home.file("home/.local/opt"))) {
      if (entry.path().filename() != "tarvenix")
        names.push_back(entry.path().filename().string());
    }
    return names;
  }
  // Whether the user's folder holds the copy's program files and the default settings, each whole.
  void ExpectLaid(const std::string& program, const std::string& wenlotrix) const {
    EXPECT_TRUE(ReadFile(Own("tarvenix")) == program) << "tarvenix is not the copy's";
    EXPECT_EQ(ReadFile(Own("wenlotrix")), wenlotrix);
    // (The program adds its own keys to the others.)
    EXPECT_EQ(ReadFile(Own("Kor.ini")), ReadFile(m_home.file("usr/share/tarvenix/defaults/Kor.ini")));
    for (const char* ini : {"Sched.ini", "Version.ini", "tarvenix.ini"})
      EXPECT_TRUE(fs::exists(Own(ini))) << ini;
    EXPECT_EQ(Own("Installation.ini", "Installation", "Program"), Installed("tarvenix"));
    for (const char* name : {"tarvenix.tvxnew", "wenlotrix.tvxnew"})
      EXPECT_FALSE(fs::exists(Own(name))) << name;
  }

  tvxtest::TempHome m_home;
  tvxtest::RunningTarvenix m_program{m_home};
};

// The first call of a billing program has the bus start the installed program, which lays the user's
// folder and serves from it; the registration and the log-in start it writes name the installation's
// command, which lays the folder again once it is gone. A second start (through that registration)
// keeps what the user's folder holds, and the log-in start turned off hides the system's entry.
TEST_F(InstalledCopyTest, TheFirstActivationLaysTheUsersFolderAndLaterStartsKeepIt) {
  plat::WriteProfileString(m_home.file("usr/share/tarvenix/defaults/tarvenix.ini"), "Option",
                           "Windows_Start_Run", "1");
  ASSERT_TRUE(m_program.StartBus()) << m_program.Failure();
  ASSERT_TRUE(m_program.CallClientMember(u"GetUnreportedResultsCount", {}, nullptr, kBoundMs));
  EXPECT_GT(Running(), 0) << "the user's folder's program does not run";
  ExpectLaid(ReadFile(Installed("tarvenix")), "wenlotrix of the package");
  EXPECT_EQ(Own("tarvenix.ini", "Broker", "BRO_Port1"), "1");
  EXPECT_TRUE(HalfMade().empty());
  EXPECT_TRUE(fs::is_directory(Own("log"))) << "the program does not run in the user's folder";
  EXPECT_FALSE(fs::exists(Installed("tarvenix.ini")));
  EXPECT_EQ(fs::status(OwnFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
  const std::string service =
      m_home.read("share/dbus-1/services/" + std::string(automation::bus::kDefaultServiceName) + ".service");
  EXPECT_NE(service.find("Exec='" + Command() + "' -Embedding"), std::string::npos) << service;
  const std::string login = m_home.read("config/autostart/tarvenix.desktop");
  EXPECT_NE(login.find("\nExec=\"" + Command() + "\"\n"), std::string::npos) << login;
  EXPECT_NE(login.find("\nTryExec=" + Command() + "\n"), std::string::npos) << login;
  StopRunning();

  // The folder reset (deleted): the next call lays it again and is served.
  fs::remove_all(OwnFolder());
  ASSERT_TRUE(m_program.CallClientMember(u"GetUnreportedResultsCount", {}, nullptr, kBoundMs))
      << "a call after the folder went is not served";
  EXPECT_GT(Running(), 0);
  ExpectLaid(ReadFile(Installed("tarvenix")), "wenlotrix of the package");
  StopRunning();

  // The user's settings, stores and certificates; a second start through the bus keeps them.
  plat::WriteProfileString(Own("tarvenix.ini"), "Option", "Windows_Start_Run", "0");
  plat::WriteProfileString(Own("tarvenix.ini"), "Option", "SupportTel", "02-000-0000");
  struct stat store {};
  ASSERT_EQ(::stat(Own("tarvenix.db").c_str(), &store), 0);
  tvxtest::WriteFile(Own("ViViru.der"), "the user's certificate");
  ASSERT_TRUE(m_program.CallClientMember(u"GetUnreportedResultsCount", {}, nullptr, kBoundMs));
  EXPECT_GT(Running(), 0);
  EXPECT_EQ(Own("tarvenix.ini", "Option", "SupportTel"), "02-000-0000");
  struct stat storeAfter {};
  ASSERT_EQ(::stat(Own("tarvenix.db").c_str(), &storeAfter), 0);
  EXPECT_EQ(storeAfter.st_ino, store.st_ino) << "the store was replaced";
  EXPECT_EQ(ReadFile(Own("ViViru.der")), "the user's certificate");
  ExpectLaid(ReadFile(Installed("tarvenix")), "wenlotrix of the package");
  const std::string hidden = m_home.read("config/autostart/tarvenix.desktop");
  EXPECT_NE(hidden.find("\nHidden=true\n"), std::string::npos) << hidden;
  StopRunning();
}

// A package upgrade reaches the user's folder at the next start, through the installed program (the
// menu) or the folder's own (its registration, its log-in entry), which then runs the upgraded file; so
// does a package revision, a rebuild of the same version (the folder records the digest of the files it
// was laid from), and the web view module's package added or removed; an older package (or one older
// than what a self-update brought) does not. Settings stay as they are. Once the installation is gone,
// the folder's program runs as it is.
TEST_F(InstalledCopyTest, ANewerInstalledProgramReachesTheFolderAndAnOlderOneDoesNot) {
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  EXPECT_EQ(m_program.Terminate(), 0);
  plat::WriteProfileString(Own("tarvenix.ini"), "Option", "SupportTel", "02-000-0000");
  // A rebuild of the same version: other bytes under the same version note.
  const std::string rebuilt = ReadFile(Installed("tarvenix")) + "rebuilt";
  const std::string newer = ProgramOf(Newer());
  const std::string next = ProgramOf(Version{Newer()[0], Newer()[1], Newer()[2] + 1, 0});
  const std::string module = "web view module of the package";
  const struct {
    const char* what;
    bool throughOwn;
    const std::string& installed;
    const char* wenlotrix;
    const char* webview;  // the module the copy holds, or none
    const std::string& expected;
  } starts[] = {
      {"a revision of the same version with the module's package, the folder's program started", true,
       rebuilt, "wenlotrix of the revision", module.c_str(), rebuilt},
      {"the module's package removed", false, rebuilt, "wenlotrix of the revision", nullptr, rebuilt},
      {"a newer package, the folder's program started", true, newer, "wenlotrix of the next package", nullptr,
       newer},
      {"a newer one again, through the installed program", false, next, "wenlotrix of the one after", nullptr,
       next},
      {"an older package, the folder's program started", true, newer, "wenlotrix of an older package",
       module.c_str(), next},
      {"an older one, through the installed program", false, newer, "wenlotrix of an older package", nullptr,
       next},
  };
  std::string wenlotrix = "wenlotrix of the package";
  bool withModule = false;
  for (const auto& start : starts) {
    SCOPED_TRACE(start.what);
    Install("tarvenix", start.installed);
    Install("wenlotrix", start.wenlotrix);
    if (start.webview)
      Install("tarvenix-webview.so", start.webview);
    else
      fs::remove(Installed("tarvenix-webview.so"));
    if (start.installed == start.expected) {
      wenlotrix = start.wenlotrix;
      withModule = start.webview != nullptr;
    }
    m_program.UseProgram(start.throughOwn ? Own("tarvenix") : Installed("tarvenix"));
    ASSERT_TRUE(m_program.Start()) << m_program.Failure();
    const pid_t running = static_cast<pid_t>(m_program.Process().processId());
    EXPECT_TRUE(ReadFile("/proc/" + std::to_string(running) + "/exe") == start.expected)
        << "the program that runs is not the folder's newest";
    EXPECT_EQ(m_program.Terminate(), 0);
    ExpectLaid(start.expected, wenlotrix);
    EXPECT_EQ(ReadFile(Own("tarvenix-webview.so")), withModule ? module : "");
    EXPECT_EQ(fs::exists(Own("tarvenix-webview.so")), withModule);
    EXPECT_EQ(Own("tarvenix.ini", "Option", "SupportTel"), "02-000-0000");
  }

  fs::remove_all(m_home.file("usr/lib/tarvenix"));
  m_program.UseProgram(Own("tarvenix"));
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  EXPECT_EQ(m_program.Terminate(), 0);
  EXPECT_TRUE(ReadFile(Own("tarvenix")) == next);
}

// Whatever moment of the first start, or of an upgrade, a kill (or a power cut) comes at, the user's
// folder is not there or whole, and its program files are whole, and the next start serves from a whole
// folder and removes the half-made one the killed start left beside it. Each run is killed after one more
// step (tests/support/programs/KillAtUpdateStep.cpp) until one goes through.
TEST_F(InstalledCopyTest, KilledAtAnyStepTheNextStartServesFromAWholeFolder) {
  const std::string installed = ReadFile(Installed("tarvenix"));
  const std::string newer = ProgramOf(Newer());
  for (const bool upgrade : {false, true}) {
    SCOPED_TRACE(upgrade ? "an upgrade" : "the first start");
    if (upgrade) {
      ASSERT_TRUE(m_program.Start()) << m_program.Failure();
      EXPECT_EQ(m_program.Terminate(), 0);
      Install("tarvenix", newer);
      Install("wenlotrix", "wenlotrix of the next package");
    }
    const std::string program = upgrade ? newer : installed;
    const std::string wenlotrix = upgrade ? "wenlotrix of the next package" : "wenlotrix of the package";
    int killed = 0;
    for (int step = 1;; ++step) {
      SCOPED_TRACE("killed after step " + std::to_string(step));
      ASSERT_LT(step, 60) << "the start does not come to an end";
      if (!upgrade) {
        fs::remove_all(OwnFolder());
      } else {  // the folder as the first start laid it
        fs::remove(Own("tarvenix"));
        tvxtest::CopyExecutable(tvxtest::RunningTarvenix::ProgramPath(), Own("tarvenix"));
        tvxtest::WriteFile(Own("wenlotrix"), "wenlotrix of the package");
      }
      m_program.Environment().insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TVX_KILL_AT_UPDATE_STEP));
      m_program.Environment().insert(QStringLiteral("TVX_KILL_AFTER_STEP"), QString::number(step));
      const bool serves = m_program.Start();
      m_program.Environment().remove(QStringLiteral("LD_PRELOAD"));
      if (!serves) {
        ++killed;
        ASSERT_EQ(m_program.Process().exitStatus(), QProcess::CrashExit) << m_program.Failure();
        if (fs::exists(OwnFolder())) {
          const std::string now = ReadFile(Own("tarvenix"));
          EXPECT_TRUE(now == installed || now == newer) << "tarvenix holds no whole program";
          const std::string client = ReadFile(Own("wenlotrix"));
          EXPECT_TRUE(client == "wenlotrix of the package" || client == "wenlotrix of the next package")
              << client;
          EXPECT_TRUE(fs::exists(Own("tarvenix.ini")));
        }
        ASSERT_TRUE(m_program.Start()) << m_program.Failure();
        EXPECT_TRUE(HalfMade().empty()) << HalfMade().front() << " stays beside the folder";
      }
      ExpectLaid(program, wenlotrix);
      EXPECT_EQ(m_program.Terminate(), 0);
      if (serves)
        break;
    }
    EXPECT_GE(killed, upgrade ? 4 : 3);
    std::printf("%s: killed after each of %d steps\n", upgrade ? "upgrade" : "first start", killed);
  }
}

// Starts that come at once (the log-in start and a billing program's call, say) never break each
// other: each ends as it should, with one whole folder and nothing half-made left, at the first start
// and at an upgrade.
TEST_F(InstalledCopyTest, StartsAtOnceLayAndUpgradeOneWholeFolder) {
  ASSERT_TRUE(m_program.StartBus()) << m_program.Failure();
  const std::string newer = ProgramOf(Newer());
  for (const bool upgrade : {false, true}) {
    SCOPED_TRACE(upgrade ? "an upgrade" : "the first start");
    if (upgrade)
      Install("tarvenix", newer);
    for (int round = 0; round < 3; ++round) {
      if (upgrade) {
        fs::remove(Own("tarvenix"));
        tvxtest::CopyExecutable(tvxtest::RunningTarvenix::ProgramPath(), Own("tarvenix"));
      } else {
        fs::remove_all(OwnFolder());
      }
      std::vector<std::unique_ptr<QProcess>> starts;
      for (int i = 0; i < 3; ++i) {
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->setProcessEnvironment(m_program.Environment());
        starts.back()->start(QString::fromStdString(Installed("tarvenix")), {QStringLiteral("-Regserver")});
      }
      for (const auto& start : starts) {
        EXPECT_TRUE(start->waitForFinished(kBoundMs));
        EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start->exitCode(), 0) << start->readAllStandardError().toStdString();
      }
      ExpectLaid(upgrade ? newer : ReadFile(Installed("tarvenix")), "wenlotrix of the package");
      EXPECT_TRUE(HalfMade().empty());
    }
  }
}

// A folder the installed program may not lay or upgrade is refused with a message that says why, and
// nothing is written into it: a folder of the user's own files named by TARVENIX_HOME, a file, a
// relative HOME, and a folder of another user that the path leads to through a symbolic link. A
// relative TARVENIX_HOME names the folder from where the program was started, for the whole run.
TEST_F(InstalledCopyTest, FoldersThatAreNoProgramFolderAreRefusedAndARelativeOneIsTakenOnce) {
  m_home.write("mine/quvadur", "the user's own file");
  m_home.write("afile", "a file");
  fs::create_directories(m_home.file("home/.local/opt"));
  const bool asRoot = ::geteuid() == 0;  // only root can give a folder to another user
  if (asRoot) {
    m_home.write("other/tarvenix.ini", "[Option]\n");
    ASSERT_EQ(::chown(m_home.file("other").c_str(), 65534, 65534), 0);
  }
  const struct {
    const char* what;
    const char* programFolder;  // TARVENIX_HOME, or none
    const char* home;
    const char* said;
  } refused[] = {
      {"a folder of the user's own files", "mine", nullptr, "is no program folder"},
      {"a file", "afile", nullptr, "is not a folder"},
      {"a relative HOME", nullptr, "relative/home", "is not an absolute path"},
      {"another user's folder through a link", nullptr, nullptr, "belongs to another user"},
  };
  for (const auto& start : refused) {
    SCOPED_TRACE(start.what);
    const bool linked = !start.programFolder && !start.home;
    if (linked && !asRoot)
      continue;
    if (linked)
      fs::create_symlink(m_home.file("other"), OwnFolder());
    QProcessEnvironment& env = m_program.Environment();
    if (start.programFolder)
      env.insert(QStringLiteral("TARVENIX_HOME"), QString::fromStdString(m_home.file(start.programFolder)));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(start.home ? start.home : m_home.file("home")));
    const size_t before = m_program.Failure().size();
    ASSERT_TRUE(m_program.Launch({QStringLiteral("-Regserver")})) << m_program.Failure();
    EXPECT_EQ(m_program.WaitForExit(kBoundMs), 1);
    const std::string said = m_program.Failure().substr(before);
    EXPECT_NE(said.find(start.said), std::string::npos) << said;
    env.remove(QStringLiteral("TARVENIX_HOME"));
    if (linked)
      fs::remove(OwnFolder());
  }
  EXPECT_EQ(ReadFile(m_home.file("mine/quvadur")), "the user's own file");
  EXPECT_EQ(std::distance(fs::directory_iterator(m_home.file("mine")), fs::directory_iterator()), 1);
  EXPECT_EQ(ReadFile(m_home.file("afile")), "a file");
  if (asRoot) {
    EXPECT_EQ(std::distance(fs::directory_iterator(m_home.file("other")), fs::directory_iterator()), 1)
        << "something was written into the other user's folder";
  }

  // Started in a folder of its own with TARVENIX_HOME=rel, it runs in that folder's rel, also once its
  // start has made the program folder its current one.
  fs::create_directories(m_home.file("started-in"));
  m_program.UseWorkingFolder(m_home.file("started-in"));
  m_program.Environment().insert(QStringLiteral("TARVENIX_HOME"), QStringLiteral("rel"));
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  EXPECT_EQ(m_program.Terminate(), 0);
  EXPECT_TRUE(fs::exists(m_home.file("started-in/rel/tarvenix.ini")));
  EXPECT_TRUE(fs::is_directory(m_home.file("started-in/rel/log"))) << "the program does not run there";
  EXPECT_FALSE(fs::exists(m_home.file("started-in/rel/rel"))) << "the folder moved with the current folder";
}

}  // namespace
