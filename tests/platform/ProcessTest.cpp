#include "platform/processes/Process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/processes/ShellOpen.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/HelperProcess.h"

using namespace plat;
using tvxtest::IsRunning;
using tvxtest::Reap;
using tvxtest::SpawnReady;

TEST(Process, StartsByAbsolutePathWithItsArguments) {
  tvxtest::TempHome home;
  tvxtest::CopyExecutable(TVX_TEST_HELPER, home.file("svc/orbalith"));
  const pid_t pid = StartProcess(home.file("svc/orbalith"), {"--ignore-term"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(FindProcess(home.file("svc"), "orbalith"), pid);
  // Not a child of ours: nobody here has to wait for it. It ignores SIGTERM, as told.
  EXPECT_TRUE(StopProcess(pid, 0));
  EXPECT_FALSE(IsRunning(pid));

  home.write("plain.txt", "not a program");
  EXPECT_EQ(StartProcess(home.file("plain.txt"), {}), -1);
  EXPECT_EQ(StartProcess(home.file("missing"), {}), -1);
  EXPECT_EQ(StartProcess("orbalith", {}), -1) << "relative paths are refused";
}

// Whatever this process starts, a program or the desktop's opener, gets the standard descriptors and
// nothing else this process holds: a launcher's pipe (not marked close-on-exec) reaches its end for
// its reader once this process lets go of it, while the started program goes on running.
TEST(Process, AStartedProgramHoldsOnlyTheStandardDescriptors) {
  tvxtest::EnsureQtApp();
  tvxtest::TempHome home;
  tvxtest::CopyExecutable(TVX_TEST_HELPER, home.file("svc/orbalith"));
  const std::string page = home.write("page.htm", "<html></html>");
  const struct {
    const char* name;
    std::function<bool()> start;
  } cases[] = {
      {"a program",
       [&] {
         return StartProcess(home.file("svc/orbalith"), {}) > 0;
       }},
      {"the opener of a page",
       [&] {
         return ShellOpen(page, home.file("svc/orbalith"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int launcher[2];
    ASSERT_EQ(::pipe(launcher), 0);
    ASSERT_EQ(::fcntl(launcher[0], F_SETFL, O_NONBLOCK), 0);
    ASSERT_TRUE(c.start());
    ::close(launcher[1]);
    const pid_t pid = FindProcess(home.file("svc"), "orbalith");
    ASSERT_GT(pid, 0);
    // While the started program's dynamic loader maps its libraries, it holds each one open for a moment;
    // a descriptor it inherited stays.
    const std::vector<int> standard{0, 1, 2};
    std::vector<int> open;
    tvxtest::RunUntil([&] { return (open = tvxtest::OpenDescriptors(pid)) == standard; }, 5000);
    EXPECT_EQ(open, standard);
    char byte = 0;
    EXPECT_EQ(::read(launcher[0], &byte, 1), 0) << "the started program holds the launcher's pipe";
    EXPECT_TRUE(IsRunning(pid));
    ::close(launcher[0]);
    EXPECT_TRUE(StopProcess(pid, 5000));
  }
}

TEST(Process, FindsOnlyTheExactExecutableOfTheFolder) {
  tvxtest::TempHome home;
  for (const char* path : {"svc/orbalith", "svc/xorbalith", "svc/orbalith.old", "other/orbalith"})
    tvxtest::CopyExecutable(TVX_TEST_HELPER, home.file(path));
  EXPECT_EQ(FindProcess(home.file("svc"), "orbalith"), -1);
  std::vector<pid_t> decoys;
  for (const char* path : {"svc/xorbalith", "svc/orbalith.old", "other/orbalith"})
    decoys.push_back(SpawnReady(home.file(path)));
  EXPECT_EQ(FindProcess(home.file("svc"), "orbalith"), -1);
  const pid_t first = SpawnReady(home.file("svc/orbalith"));
  const pid_t second = SpawnReady(home.file("svc/orbalith"));
  EXPECT_EQ(FindProcess(home.file("svc") + "/", "orbalith"), std::min(first, second));
  EXPECT_EQ(FindProcess(home.file("svc"), "../svc/orbalith"), -1);
  for (pid_t pid : decoys)
    EXPECT_TRUE(IsRunning(pid));
  for (pid_t pid : {first, second, decoys[0], decoys[1], decoys[2]}) {
    ::kill(pid, SIGKILL);
    Reap(pid);
  }
}

TEST(Process, StopsWithTermAndKillsWhatIgnoresIt) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int signal;
  } cases[] = {{"ends on SIGTERM", {}, SIGTERM}, {"ignores SIGTERM", {"--ignore-term"}, SIGKILL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = SpawnReady(TVX_TEST_HELPER, c.args);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(StopProcess(pid, 100));
    const int status = Reap(pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal);
  }
  EXPECT_TRUE(StopProcess(999999999, 10)) << "gone already";
  EXPECT_FALSE(StopProcess(0, 10));
}
