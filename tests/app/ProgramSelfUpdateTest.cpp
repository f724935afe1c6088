// The self-update of the running program as an installation meets it: tarvenix in a program folder of
// its own (no TARVENIX_HOME: the folder is where the program file lies), started for automation as the
// bus activation starts it ("-Embedding"), with a package of the program that the publisher signed
// waiting in backup/unzip as the sync leaves it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "automation/client/NamedCalls.h"
#include "check/objects/Client.h"
#include "net/updates/PackageFiles.h"
#include "platform/files/IniFile.h"
#include "platform/processes/Process.h"
#include "platform/text/Text.h"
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
using tvxtest::Reply;
using tvxtest::WireTable;

constexpr int kBoundMs = 30000;
constexpr int kClosedPort = 1;  // nothing listens there: the service cannot be reached
const std::string kNewClient = "the new quvadur";

using Version = std::array<uint32_t, 4>;

Version BuildVersion() {
  Version v{};
  std::sscanf(TVX_PROGRAM_FILE_VERSION, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]);
  return v;
}

// One build newer than the build's program, as the version date the service is told counts it.
Version NewerVersion() {
  Version v = BuildVersion();
  ++v[2];
  return v;
}

std::string Dotted(const Version& v) {
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

std::string BuildProgram() {
  std::ifstream in(tvxtest::RunningTarvenix::ProgramPath(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The build's program with a newer version note: what a package of the next version brings.
std::string NewerProgram() {
  return nettest::WithVersion(BuildProgram(), BuildVersion(), NewerVersion());
}

// The program installed in its own folder, with the publisher's certificate that packages are checked by.
struct Installation {
  Installation() {
    program.InstallProgram();
    program.Environment().remove(QStringLiteral("TARVENIX_HOME"));
    program.SetIni("tarvenix.ini", "Option", "Windows_Start_Run", "1");  // no sync of its own in the test
    program.SetIni("tarvenix.ini", "Option", "Standard_Result_Window", "0");
    home.write("Publisher.der", tvxtest::TestPki::Get().publisherCa.certDer);
  }

  // The program's package as the sync leaves it for the next start: the files, the list naming them,
  // and beside it the manifest the publisher signed.
  void Stage(const std::vector<std::pair<std::string, std::string>>& files) const {
    std::vector<std::string> names;
    std::vector<tvxtest::ZipEntry> signedFiles;
    for (const auto& [name, bytes] : files) {
      home.write("backup/unzip/" + name, bytes);
      names.push_back(name);
      signedFiles.push_back(tvxtest::PackageFile(name, bytes));
    }
    const std::string list = home.file("backup/unzip/ComExtract.ini");
    const core::SFileInfo package{u"TARVENIX", u"t.zip", u"030101", u"hash", u"1"};
    ASSERT_TRUE(net::WriteExtractList(list, names, plat::SystemClock().Now(), &package));
    const std::string manifest = tvxtest::ManifestOf("TARVENIX", "030101", signedFiles);
    home.write("backup/unzip/TARVENIX.manifest", manifest);
    home.write("backup/unzip/TARVENIX.manifest.p7s", tvxtest::PublisherSignature(manifest));
  }

  bool Logged(const std::string& text) const { return program.LogText().find(text) != std::string::npos; }

  tvxtest::TempHome home;
  tvxtest::RunningTarvenix program{home};
};

// A check of the sample prescription by a billing program; its answer, and SavedLocal after it.
int CheckSample(tvxtest::RunningTarvenix& program, bool& savedLocal) {
  tvxtest::SampleCheckAnswer answer;
  EXPECT_TRUE(tvxtest::CheckSampleThroughBus(
      program, 60000, [&] { program.Signal(SIGKILL); }, answer));
  savedLocal = answer.savedLocal;
  return answer.code;
}

// An update in a start for automation keeps the old program running on the new files. The program
// folder stays where it was: a check stored then (the service cannot be reached) is scrambled with the
// program folder's key, and the next start reads it and sends it again.
TEST(ProgramSelfUpdate, AfterAnUpdateInAnAutomationStartACheckStoredThenIsResentByTheNextStart) {
  Installation at;
  const std::string newer = NewerProgram();
  at.Stage({{"tarvenix", newer}});
  at.program.UseBroker(kClosedPort);
  ASSERT_TRUE(at.program.Start()) << at.program.Failure();
  ASSERT_TRUE(at.home.read("tarvenix") == newer) << "the update was not applied\n" << at.program.LogText();
  bool saved = false;
  EXPECT_EQ(CheckSample(at.program, saved), 0);
  EXPECT_TRUE(saved) << at.program.LogText();
  EXPECT_EQ(at.program.Terminate(), 0);
  EXPECT_TRUE(fs::exists(at.home.file("Resident.key")));
  for (const auto& entry : fs::recursive_directory_iterator(at.home.file("backup")))
    EXPECT_NE(entry.path().filename().string(), "Resident.key") << entry.path();

  tvxtest::FakeService service;
  service.Script().SetDefault(Reply::Status('0'));
  at.program.UseBroker(service.Port());
  ASSERT_TRUE(at.program.Start()) << at.program.Failure();
  at.program.CallClientMember(u"SendUnreportedResults", {});
  const bool resent = service.Script().WaitUntil(
      [](const std::vector<tvxtest::ReceivedMessage>& received) {
        return std::any_of(received.begin(), received.end(),
                           [](const auto& m) { return m.msgCode == "N0400"; });
      },
      kBoundMs);
  EXPECT_TRUE(resent) << at.program.LogText();
  for (const tvxtest::ReceivedMessage& m : service.Script().Received()) {
    if (m.msgCode != "N0400")
      continue;
    ASSERT_FALSE(m.tables.empty());
    ASSERT_FALSE(m.tables[0].empty());
    const std::vector<std::string>& header = m.tables[0][0];
    EXPECT_NE(std::find(header.begin(), header.end(), "8005121234567"), header.end())
        << "the resident number is not restored";
  }
  EXPECT_EQ(at.program.Terminate(), 0);
  EXPECT_FALSE(at.Logged("Resident.key is missing")) << at.program.LogText();
}

// The version date told to the service is the running program's: the file it was started from, also
// when an update in an automation start has put a newer file under its name since; the next start runs
// and tells the newer one.
TEST(ProgramSelfUpdate, TheVersionToldToTheServiceIsTheRunningPrograms) {
  Installation at;
  tvxtest::FakeService service;
  service.Script().On("N1600", Reply::Status('0', {WireTable{{"12345678-0001"}}}));
  at.program.UseBroker(service.Port());
  at.Stage({{"tarvenix", NewerProgram()}});
  for (const Version& running : {BuildVersion(), NewerVersion()}) {
    SCOPED_TRACE(Dotted(running));
    ASSERT_TRUE(at.program.Start()) << at.program.Failure();
    Variant code;
    ASSERT_TRUE(at.program.CallClientMember(u"CheckSWVersion", {u"12345678", u"v2.1"}, &code));
    EXPECT_EQ(code.I4(), 0) << at.program.LogText();
    const auto received = service.Script().Received();
    ASSERT_FALSE(received.empty());
    ASSERT_FALSE(received.back().tables.empty());
    ASSERT_FALSE(received.back().tables[0].empty());
    ASSERT_GE(received.back().tables[0][0].size(), 2u);
    EXPECT_EQ(received.back().tables[0][0][1], check::CClient::VersionDate(Dotted(running)));
    EXPECT_EQ(at.program.Terminate(), 0);
  }
}

// Whatever moment of the update a kill (or a power cut) comes at, every name of the program holds a
// whole file, the old one or the new one, and the next start serves and completes the update. The
// update is killed after each of its steps in turn (tests/support/programs/KillAtUpdateStep.cpp),
// until one run goes through without a kill.
TEST(ProgramSelfUpdate, KilledAtAnyStepOfTheUpdateTheNextStartServes) {
  const std::string installed = BuildProgram();
  const std::string newer = NewerProgram();
  int killed = 0, journal = 0;  // runs killed, and those of them killed once the journal was written
  for (int step = 1;; ++step) {
    SCOPED_TRACE("killed after step " + std::to_string(step));
    ASSERT_LT(step, 100) << "the update does not come to an end";
    Installation at;
    at.Stage({{"tarvenix", newer}, {"quvadur", kNewClient}});
    at.program.Environment().insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TVX_KILL_AT_UPDATE_STEP));
    at.program.Environment().insert(QStringLiteral("TVX_KILL_AFTER_STEP"), QString::number(step));
    ASSERT_TRUE(at.program.Launch());
    bool serves = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (!serves && at.program.Process().state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < until) {
      serves = at.program.OwnsName();
      at.program.Process().waitForFinished(20);
    }
    if (!serves) {
      ASSERT_EQ(at.program.Process().exitStatus(), QProcess::CrashExit) << at.program.Failure();
      ++killed;
      if (fs::exists(at.home.file("backup/ProgramUpdate.ini")))
        ++journal;
      const std::string program = at.home.read("tarvenix");
      EXPECT_TRUE(program == installed || program == newer) << "tarvenix holds no whole program";
      const std::string client = at.home.read("quvadur");
      EXPECT_TRUE(client.empty() || client == kNewClient) << client;

      at.program.Environment().remove(QStringLiteral("LD_PRELOAD"));
      ASSERT_TRUE(at.program.Start()) << at.program.Failure() << at.program.LogText();
    }
    EXPECT_TRUE(at.home.read("tarvenix") == newer);
    EXPECT_EQ(at.home.read("quvadur"), kNewClient);
    for (const char* left : {"tarvenix.tvxnew", "quvadur.tvxnew", "backup/ProgramUpdate.ini",
                             "backup/unzip/ComExtract.ini", "backup/unzip/tarvenix", "backup/unzip/quvadur"})
      EXPECT_FALSE(fs::exists(at.home.file(left))) << left;
    EXPECT_EQ(at.program.Terminate(), 0);
    if (serves)
      break;
  }
  // Two files: a new copy and a rename each, a second name of the old program, the journal, the
  // record, the list retired, the staged files and the journal removed; the next start finished what
  // the journal listed after most of them.
  EXPECT_GE(killed, 10);
  EXPECT_GE(journal, 3);
  std::printf("killed after each of %d steps, %d of them with the journal written\n", killed, journal);
}

// The sync of a program package leaves it for the next start: its files, the manifest beside them and,
// last, the list that names them (backup/unzip/ComExtract.ini). Whatever step of that a kill (or a power
// cut) comes after, the next start installs the whole package or nothing of it: never the new program
// beside the old web view module, and the package is recorded as installed only when it is. The sync is
// killed after each of its steps in turn (tests/support/programs/KillAtUpdateStep.cpp), until one run
// goes through without a kill.
TEST(ProgramSelfUpdate, KilledAtAnyStepOfTheSyncThatListsAPackageTheNextStartInstallsAllOrNothing) {
  // A small program of a newer version than the build's (it is installed, never run here): the package
  // arrives in a few chunks.
  const std::string newer = nettest::Program(NewerVersion());
  const std::string oldModule = "the web view module as installed", newModule = "the new web view module";
  const std::string package = tvxtest::SignedPackage(
      "TARVENIX", "030101",
      {tvxtest::PackageFile("tarvenix", newer), tvxtest::PackageFile("tarvenix-webview.so", newModule)});
  int killed = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("killed after step " + std::to_string(step));
    ASSERT_LT(step, 40) << "the sync does not come to an end";
    Installation at;
    const std::string installed = at.home.read("tarvenix");
    at.home.write("tarvenix-webview.so", oldModule);
    tvxtest::FakeService service;
    service.Script().SetDefault(Reply::Status('0'));  // every other component is current
    service.Script().OnField("N0700", 2, "TARVENIX",
                             Reply::Status('2', {WireTable{{"TARVENIX", "p.zip", "030101",
                                                            net::GetFileMd5(at.home.write("p.zip", package)),
                                                            std::to_string(package.size())}}}));
    service.Script().OnEach("N0800", [&package](const tvxtest::ReceivedMessage& m) {
      Reply r = Reply::Status('0');
      r.rawBody =
          package.substr(std::stoull(m.tables.at(0).at(0).at(7)), std::stoull(m.tables.at(0).at(0).at(8)));
      return r;
    });
    at.program.UseBroker(service.Port());
    at.program.Environment().insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TVX_KILL_AT_UPDATE_STEP));
    at.program.Environment().insert(QStringLiteral("TVX_KILL_AFTER_STEP"), QString::number(step));
    ASSERT_TRUE(at.program.Launch());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (!at.program.OwnsName() && at.program.Process().state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < until)
      at.program.Process().waitForFinished(20);
    if (at.program.OwnsName())
      at.program.CallClientMember(u"SyncDB", {u"12345678"});  // fails when the kill comes first
    // The run goes on to the help once the program's package is left for the next start.
    const auto helpAsked = [](const std::vector<tvxtest::ReceivedMessage>& received) {
      return std::any_of(received.begin(), received.end(), [](const tvxtest::ReceivedMessage& m) {
        return m.msgCode == "N0700" && !m.tables.empty() && !m.tables[0].empty() &&
               m.tables[0][0].size() > 2 && m.tables[0][0][2] == "HELP";
      });
    };
    bool synced = false;
    while (!synced && at.program.Process().state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < until) {
      synced = service.Script().WaitUntil(helpAsked, 20);
      at.program.Process().waitForFinished(0);  // notices the end of a killed program
    }
    if (synced) {
      EXPECT_EQ(at.program.Terminate(), 0);
    } else {
      ASSERT_EQ(at.program.Process().exitStatus(), QProcess::CrashExit)
          << at.program.Failure() << at.program.LogText();
      ++killed;
    }

    at.program.Environment().remove(QStringLiteral("LD_PRELOAD"));
    ASSERT_TRUE(at.program.Start()) << at.program.Failure() << at.program.LogText();
    const bool programIsNew = at.home.read("tarvenix") == newer;
    EXPECT_TRUE(programIsNew || at.home.read("tarvenix") == installed) << "tarvenix holds no whole program";
    EXPECT_EQ(at.home.read("tarvenix-webview.so"), programIsNew ? newModule : oldModule)
        << "part of the package was installed";
    EXPECT_EQ(plat::GetProfileString(at.home.file("Version.ini"), "TARVENIX", "Version", ""),
              programIsNew ? "030101" : "");
    EXPECT_TRUE(programIsNew || !synced) << "a package left whole was not installed\n"
                                         << at.program.LogText();
    EXPECT_EQ(at.program.Terminate(), 0);
    if (synced)
      break;
  }
  // Each file of the package, the manifest and its signature, and the list; at least one run killed
  // once the list was written, whose next start installed the package.
  EXPECT_GE(killed, 3);
  std::printf("killed after each of %d steps\n", killed);
}

// A symbolic link staged under a program name, even to the very file the manifest signs, is refused:
// the program keeps its file.
TEST(ProgramSelfUpdate, ASymbolicLinkStagedAsTheProgramIsRefused) {
  Installation at;
  const std::string installed = at.home.read("tarvenix");
  const std::string newer = NewerProgram();
  at.Stage({{"tarvenix", newer}});
  at.home.write("elsewhere/tarvenix", newer);
  fs::remove(at.home.file("backup/unzip/tarvenix"));
  fs::create_symlink(at.home.file("elsewhere/tarvenix"), at.home.file("backup/unzip/tarvenix"));
  ASSERT_TRUE(at.program.Start()) << at.program.Failure();
  EXPECT_FALSE(fs::is_symlink(at.home.file("tarvenix")));
  EXPECT_TRUE(at.home.read("tarvenix") == installed);
  EXPECT_FALSE(fs::exists(at.home.file("backup/unzip/ComExtract.ini")));
  EXPECT_EQ(at.program.Terminate(), 0);
  EXPECT_TRUE(at.Logged("refused: tarvenix is not a regular file with one link")) << at.program.LogText();
}

// Started by hand (or at log-in), the program that applied an update starts the updated one and ends
// with 0, as a start that went as it should; the updated one is named as the program is.
TEST(ProgramSelfUpdate, AnUpdatedProgramTakesOverAndTheOldOneEndsWithZero) {
  Installation at;
  const std::string newer = NewerProgram();
  at.Stage({{"tarvenix", newer}});
  ASSERT_TRUE(at.program.Launch({}));
  EXPECT_EQ(at.program.WaitForExit(kBoundMs), 0) << at.program.Failure() << at.program.LogText();
  EXPECT_TRUE(at.home.read("tarvenix") == newer);
  const pid_t successor = plat::FindProcess(at.home.path(), "tarvenix");
  ASSERT_GT(successor, 0) << at.program.LogText();
  // It is the test's to end, whatever happens below.
  const std::unique_ptr<const pid_t, void (*)(const pid_t*)> stop(
      &successor, [](const pid_t* pid) { plat::StopProcess(*pid, kBoundMs); });
  QFile comm(QStringLiteral("/proc/%1/comm").arg(successor));
  EXPECT_TRUE(comm.open(QIODevice::ReadOnly));
  EXPECT_EQ(comm.readAll().trimmed().toStdString(), "tarvenix");
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (!at.program.OwnsName() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(at.program.OwnsName()) << "the updated program does not serve";
}

// With [Log] Debug on, the start writes its run's own log; what it clears from the unzip folder (an
// unchecked reference database of an earlier sync, a file of a package that was retired since) is in
// it.
TEST(ProgramSelfUpdate, WithTheDebugLogOnTheStartLogsWhatItClearsFromTheUnzipFolder) {
  Installation at;
  at.program.SetIni("tarvenix.ini", "Log", "Debug", "1");
  at.home.write("backup/unzip/m.db", "reference data of an earlier sync");
  at.home.write("backup/unzip/wenlotrix", "of a package retired since");
  ASSERT_TRUE(at.program.Start()) << at.program.Failure();
  EXPECT_FALSE(fs::exists(at.home.file("backup/unzip/m.db")));
  EXPECT_FALSE(fs::exists(at.home.file("backup/unzip/wenlotrix")));
  EXPECT_EQ(at.program.Terminate(), 0);
  for (const char* name : {"m.db", "wenlotrix"})
    EXPECT_TRUE(at.Logged(std::string("ClearUnzipLeftovers() : removed backup/unzip/") + name))
        << name << "\n"
        << at.program.LogText();
}

}  // namespace
