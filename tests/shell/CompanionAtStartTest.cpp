// The running program's last start step: the companion service's update, with the service running
// beforehand. (Here, not with the updates' own tests: those also run under ThreadSanitizer, which
// cannot start programs from a test that already runs threads.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "net/updates/PackageFiles.h"
#include "platform/Process.h"
#include "tests/net/VersionedProgram.h"
#include "tests/support/fixtures/PublishedPackage.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/HelperProcess.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

class CompanionAtStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.SetIni("tarvenix.ini", "Option", "Windows_Start_Run", "1");  // no sync of its own in the test
    home_.write("Publisher.der", tvxtest::TestPki::Get().publisherCa.certDer);
    tvxtest::CopyExecutable(TVX_TEST_HELPER, home_.file("orbalith"));
  }
  void TearDown() override {
    const pid_t running = plat::FindProcess(home_.path(), "orbalith");
    if (running > 0)
      plat::StopProcess(running, 0);
  }

  // The companion's new executable waiting in the unzip folder as the sync leaves it: listed, with the
  // manifest the publisher signed beside the list.
  void StageCompanion(const std::string& bytes) {
    home_.write("backup/unzip/orbalith", bytes);
    const std::string list = home_.file("backup/unzip/OrbalithExtract.ini");
    net::WriteExtractList(list, {"orbalith"}, plat::SystemClock().Now());
    net::WritePackageInfo(list, core::SFileInfo{u"ORBALITH", u"o.zip", u"030101", u"hash", u"1"});
    const std::string manifest =
        tvxtest::ManifestOf("ORBALITH", "030101", {tvxtest::PackageFile("orbalith", bytes)});
    home_.write("backup/unzip/ORBALITH.manifest", manifest);
    home_.write("backup/unzip/ORBALITH.manifest.p7s", tvxtest::PublisherSignature(manifest));
  }

  // The service as the user runs it; stopped by the program's update, so this test reaps it.
  pid_t RunService() {
    const pid_t pid = tvxtest::SpawnReady(home_.file("orbalith"));
    EXPECT_GT(pid, 0);
    return pid;
  }
  static int EndSignal(pid_t pid) {
    const int status = tvxtest::Reap(pid);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  tvxtest::TempHome home_;
  tvxtest::RunningTarvenix program_{home_};
};

// The program was started as a bus activation in a session whose display has gone starts it: holding
// the activation's pipe (not marked close-on-exec), with SIGPIPE ignored, and with a DISPLAY that
// cannot be opened (so it chooses its windowing platform for itself). The service it starts again after
// the update starts as from the desktop: the standard descriptors only, no signal ignored, and the
// environment the program was given.
TEST_F(CompanionAtStartTest, TheServiceStartedAgainStartsAsFromTheDesktop) {
  const std::string updated = nettest::Program({1, 2, 3, 9});
  StageCompanion(updated);
  program_.IgnoreAtStart(SIGPIPE);
  program_.Environment().remove(QStringLiteral("QT_QPA_PLATFORM"));
  program_.Environment().insert(QStringLiteral("DISPLAY"), QStringLiteral(":87"));
  const pid_t old = RunService();
  int launcher[2];
  ASSERT_EQ(::pipe(launcher), 0);
  const bool started = program_.Start();
  ::close(launcher[1]);
  ::close(launcher[0]);
  ASSERT_TRUE(started) << program_.Failure();

  EXPECT_EQ(EndSignal(old), SIGTERM);
  EXPECT_TRUE(home_.read("orbalith") == updated);
  const pid_t again = plat::FindProcess(home_.path(), "orbalith");
  ASSERT_GT(again, 0) << program_.LogText();
  EXPECT_EQ(tvxtest::OpenDescriptors(again), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(tvxtest::SignalSet(again, "SigIgn"), 0u);
  EXPECT_EQ(tvxtest::SignalSet(again, "SigBlk"), 0u);
  const std::vector<std::string> environment = tvxtest::EnvironmentOf(again);
  for (const std::string& variable : environment)
    EXPECT_NE(variable.rfind("QT_QPA_PLATFORM=", 0), 0u) << variable;
  EXPECT_NE(std::find(environment.begin(), environment.end(), "DISPLAY=:87"), environment.end());
  EXPECT_EQ(program_.Terminate(), 0);
}

// The service was stopped and the user told it would start again: when the updated executable does not
// start, the log says so and so is the user told.
TEST_F(CompanionAtStartTest, AServiceThatDoesNotStartAgainIsLoggedAndShown) {
  StageCompanion("not a program of this machine\n");
  const pid_t old = RunService();
  ASSERT_TRUE(program_.Start()) << program_.Failure();
  EXPECT_EQ(EndSignal(old), SIGTERM);
  EXPECT_EQ(program_.Terminate(), 0);

  EXPECT_EQ(plat::FindProcess(home_.path(), "orbalith"), -1);
  const std::string log = program_.LogText();
  EXPECT_NE(log.find("\t02\t[ERR]UpdateOrbalith() : orbalith did not start"), std::string::npos) << log;
  EXPECT_NE(log.find("[MSG] Orbalith 프로그램이 정상으로 실행되지 못했습니다."), std::string::npos) << log;
}

}  // namespace
