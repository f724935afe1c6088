// The running program's last start step: the companion service's update, with the service running
// beforehand. (Here, not with the updates' own tests: those also run under ThreadSanitizer, which
// cannot start programs from a test that already runs threads.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "net/updates/PackageFiles.h"
#include "platform/processes/Process.h"
#include "tests/net/VersionedProgram.h"
#include "tests/support/fixtures/PublishedPackage.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/HelperProcess.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

class CompanionAtStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_program.SetIni("tarvenix.ini", "Option", "Windows_Start_Run", "1");  // no sync of its own in the test
    m_home.write("Publisher.der", tvxtest::TestPki::Get().publisherCa.certDer);
    tvxtest::CopyExecutable(TVX_TEST_HELPER, m_home.file("orbalith"));
  }
  void TearDown() override {
    const pid_t running = plat::FindProcess(m_home.path(), "orbalith");
    if (running > 0)
      plat::StopProcess(running, 0);
  }

  // The companion's new executable waiting in the unzip folder as the sync leaves it: listed, with the
  // manifest the publisher signed beside the list.
  void StageCompanion(const std::string& bytes) {
    m_home.write("backup/unzip/orbalith", bytes);
    const std::string list = m_home.file("backup/unzip/OrbalithExtract.ini");
    const core::SFileInfo package{u"ORBALITH", u"o.zip", u"030101", u"hash", u"1"};
    ASSERT_TRUE(net::WriteExtractList(list, {"orbalith"}, plat::SystemClock().Now(), &package));
    const std::string manifest =
        tvxtest::ManifestOf("ORBALITH", "030101", {tvxtest::PackageFile("orbalith", bytes)});
    m_home.write("backup/unzip/ORBALITH.manifest", manifest);
    m_home.write("backup/unzip/ORBALITH.manifest.p7s", tvxtest::PublisherSignature(manifest));
  }

  // The service as the user runs it; stopped by the program's update, so this test reaps it.
  pid_t RunService() {
    const pid_t pid = tvxtest::SpawnReady(m_home.file("orbalith"));
    EXPECT_GT(pid, 0);
    return pid;
  }
  static int EndSignal(pid_t pid) {
    const int status = tvxtest::Reap(pid);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  tvxtest::TempHome m_home;
  tvxtest::RunningTarvenix m_program{m_home};
};

// The program was started as a bus activation in a session whose display has gone starts it: holding
// the activation's pipe (not marked close-on-exec), with SIGPIPE ignored, and with a DISPLAY that
// cannot be opened (so it chooses its windowing platform for itself). The service it starts again after
// the update starts as from the desktop: the standard descriptors only, no signal ignored, and the
// environment the program was given.
TEST_F(CompanionAtStartTest, TheServiceStartedAgainStartsAsFromTheDesktop) {
  const std::string updated = nettest::Program({1, 2, 3, 9});
  StageCompanion(updated);
  m_program.IgnoreAtStart(SIGPIPE);
  m_program.Environment().remove(QStringLiteral("QT_QPA_PLATFORM"));
  m_program.Environment().insert(QStringLiteral("DISPLAY"), QStringLiteral(":87"));
  const pid_t old = RunService();
  int launcher[2];
  ASSERT_EQ(::pipe(launcher), 0);
  const bool started = m_program.Start();
  ::close(launcher[1]);
  ::close(launcher[0]);
  ASSERT_TRUE(started) << m_program.Failure();

  EXPECT_EQ(EndSignal(old), SIGTERM);
  EXPECT_TRUE(m_home.read("orbalith") == updated);
  const pid_t again = plat::FindProcess(m_home.path(), "orbalith");
  ASSERT_GT(again, 0) << m_program.LogText();
  EXPECT_EQ(tvxtest::OpenDescriptors(again), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(tvxtest::SignalSet(again, "SigIgn"), 0u);
  EXPECT_EQ(tvxtest::SignalSet(again, "SigBlk"), 0u);
  const std::vector<std::string> environment = tvxtest::EnvironmentOf(again);
  for (const std::string& variable : environment)
    EXPECT_NE(variable.rfind("QT_QPA_PLATFORM=", 0), 0u) << variable;
  EXPECT_NE(std::find(environment.begin(), environment.end(), "DISPLAY=:87"), environment.end());
  EXPECT_EQ(m_program.Terminate(), 0);
}

// The service was stopped and the user told it would start again: when the updated executable does not
// start, the log says so and so is the user told.
TEST_F(CompanionAtStartTest, AServiceThatDoesNotStartAgainIsLoggedAndShown) {
  StageCompanion("not a program of this machine\n");
  const pid_t old = RunService();
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  EXPECT_EQ(EndSignal(old), SIGTERM);
  EXPECT_EQ(m_program.Terminate(), 0);

  EXPECT_EQ(plat::FindProcess(m_home.path(), "orbalith"), -1);
  const std::string log = m_program.LogText();
  EXPECT_NE(log.find("\t02\t[ERR]UpdateOrbalith() : orbalith did not start"), std::string::npos) << log;
  EXPECT_NE(log.find("[MSG] Orbalith 프로그램이 정상으로 실행되지 못했습니다."), std::string::npos) << log;
}

}  // namespace
