// Files that several processes share (the INI files, the registry store): concurrent writers in other
// processes and threads, files marked read-only, and temporary files left by a writer that died.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/IniFile.h"
#include "platform/registry/Registry.h"
#include "tests/support/fixtures/Fifos.h"
#include "tests/support/fixtures/TempHome.h"

using namespace plat;

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs `write(worker, i)` for i in [0, count) in `workers` child processes at once; the number of
// writes that reported failure, summed over the children.
int FailuresInProcesses(int workers, int count, const std::function<bool(int, int)>& write) {
  std::vector<pid_t> children;
  for (int w = 0; w < workers; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < count; ++i)
        failures += write(w, i) ? 0 : 1;
      ::_exit(failures > 250 ? 250 : failures);
    }
    children.push_back(pid);
  }
  int failures = 0;
  for (pid_t pid : children) {
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
      return -1;
    failures += WEXITSTATUS(status);
  }
  return failures;
}

std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().find(".tvx-tmp.") != std::string::npos)
      found.push_back(e.path().filename().string());
  return found;
}

std::string Key(int worker, int i) {
  return "w" + std::to_string(worker) + "k" + std::to_string(i);
}

class SharedFilesTest : public ::testing::Test {
 protected:
  tvxtest::TempHome m_home;
  std::string m_ini = m_home.file("shared.ini");
  Registry m_reg;
};

TEST_F(SharedFilesTest, TwoProcessesWritingOneIniFileKeepEveryWrite) {
  constexpr int kCount = 200;
  ASSERT_EQ(FailuresInProcesses(2, kCount,
                                [&](int w, int i) {
                                  return WriteProfileString(m_ini, "Shared", Key(w, i), std::to_string(i));
                                }),
            0);
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < kCount; ++i)
      ASSERT_EQ(GetProfileString(m_ini, "Shared", Key(w, i), "lost"), std::to_string(i)) << Key(w, i);
  EXPECT_EQ(GetProfileKeys(m_ini, "Shared").size(), 2u * kCount);
}

TEST_F(SharedFilesTest, TwoThreadsWritingOneIniFileKeepEveryWrite) {
  constexpr int kCount = 100;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int w = 0; w < 2; ++w)
    threads.emplace_back([&, w] {
      for (int i = 0; i < kCount; ++i)
        failures += WriteProfileString(m_ini, "Shared", Key(w, i), "v") ? 0 : 1;
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(GetProfileKeys(m_ini, "Shared").size(), 2u * kCount);
}

TEST_F(SharedFilesTest, TwoProcessesWritingOneRegistryKeyKeepEveryValue) {
  constexpr int kCount = 200;
  ASSERT_EQ(FailuresInProcesses(2, kCount,
                                [&](int w, int i) {
                                  return Registry().SetString("Software\\Quva\\Shared", Key(w, i),
                                                              std::to_string(i));
                                }),
            0);
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < kCount; ++i)
      ASSERT_EQ(m_reg.GetString("Software\\Quva\\Shared", Key(w, i)).value_or("lost"), std::to_string(i));
}

// A file marked read-only is refused, never replaced (also for the superuser, who could write it);
// a file that is written keeps its mode.
TEST_F(SharedFilesTest, ReadOnlyFilesAreRefusedAndWrittenFilesKeepTheirMode) {
  m_home.write("shared.ini", "[A]\r\nx=1\r\n");
  ASSERT_EQ(::chmod(m_ini.c_str(), 0444), 0);
  EXPECT_FALSE(WriteProfileString(m_ini, "A", "x", "2"));
  EXPECT_FALSE(DeleteProfileKey(m_ini, "A", "x"));
  EXPECT_EQ(m_home.read("shared.ini"), "[A]\r\nx=1\r\n");
  EXPECT_EQ(ModeOf(m_ini), 0444u);

  ASSERT_TRUE(m_reg.SetString("Software\\Quva", "Seq", "1"));
  const std::string values = m_reg.Root() + "/software/quva/@values";
  ASSERT_TRUE(FileExists(values));
  ASSERT_EQ(::chmod(values.c_str(), 0640), 0);
  ASSERT_TRUE(m_reg.SetString("Software\\Quva", "Seq", "2"));
  EXPECT_EQ(ModeOf(values), 0640u) << "the registry file keeps its mode";
  ASSERT_EQ(::chmod(values.c_str(), 0440), 0);
  EXPECT_FALSE(m_reg.SetString("Software\\Quva", "Seq", "3"));
  EXPECT_FALSE(m_reg.DeleteValue("Software\\Quva", "Seq"));
  EXPECT_EQ(m_reg.GetString("Software\\Quva", "Seq").value_or(""), "2");
  EXPECT_EQ(ModeOf(values), 0440u);
}

// A writer that died between creating its temporary file and renaming it leaves the file behind; the
// next write of the same file removes it, and a write leaves none of its own.
TEST_F(SharedFilesTest, TheNextWriteRemovesStaleTemporaries) {
  m_home.write("shared.ini", "[A]\r\nx=1\r\n");
  m_home.write("shared.ini.tvx-tmp.AbC123", "[A]\r\nx=half");
  m_home.write("other.ini.tvx-tmp.AbC123", "another file's");
  ASSERT_TRUE(WriteProfileString(m_ini, "A", "x", "2"));
  EXPECT_EQ(Temporaries(m_home.path()), std::vector<std::string>{"other.ini.tvx-tmp.AbC123"});

  ASSERT_TRUE(m_reg.SetString("Software\\Quva", "Seq", "1"));
  const std::string folder = m_reg.Root() + "/software/quva";
  m_home.write(folder.substr(m_home.path().size() + 1) + "/@values.tvx-tmp.Zz9999", "s\tSeq\thalf");
  ASSERT_TRUE(m_reg.SetString("Software\\Quva", "Seq", "2"));
  EXPECT_TRUE(Temporaries(folder).empty());
}

// The update holds the folder's lock from reading to renaming: a writer that finds the lock held waits
// for it instead of working on what it read before.
TEST_F(SharedFilesTest, AnUpdateWaitsForTheLockOfAnotherWriter) {
  m_home.write("shared.ini", "[A]\r\nx=1\r\n");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(ready[0]);
    FileLock lock(m_home.path());
    const char held = lock.Held() ? 'y' : 'n';
    const bool told = ::write(ready[1], &held, 1) == 1;
    ::usleep(200 * 1000);  // keeps the lock a while; the parent's write must wait for it
    ::_exit(told ? 0 : 1);
  }
  ::close(ready[1]);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');
  // Written only once the holder is gone.
  EXPECT_TRUE(WriteProfileString(m_ini, "A", "x", "2"));
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, WNOHANG), holder) << "the write did not wait for the lock";
  EXPECT_EQ(m_home.read("shared.ini"), "[A]\r\nx=2\r\n");
}

// Shared locks of one folder are held together; an exclusive one is held alone, whichever came first.
// (Each FileLock opens the folder anew, so two in one process meet as two holders would.)
TEST_F(SharedFilesTest, SharedLocksAreHeldTogetherAndExclusiveOnesAlone) {
  using Mode = FileLock::Mode;
  struct Case {
    const char* what;
    Mode first;
    Mode second;
    bool bothHeld;
  };
  const Case cases[] = {
      {"shared beside shared", Mode::kShared, Mode::kShared, true},
      {"exclusive beside shared", Mode::kShared, Mode::kExclusive, false},
      {"shared beside exclusive", Mode::kExclusive, Mode::kShared, false},
      {"exclusive beside exclusive", Mode::kExclusive, Mode::kExclusive, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FileLock first(m_home.path(), 0, false, c.first);
    ASSERT_TRUE(first.Held());
    const FileLock second(m_home.path(), 0, false, c.second);
    EXPECT_EQ(second.Held(), c.bothHeld);
  }
}

TEST_F(SharedFilesTest, OnlyRegularFilesAreReadAndNothingElseIsWaitedOn) {
  m_home.write("plain.ini", "[a]\r\nk=v\r\n");
  m_home.write("folder.ini/.keep", "");
  bool missing = true;
  EXPECT_EQ(ReadWholeFile(m_home.file("plain.ini"), &missing), "[a]\r\nk=v\r\n");
  EXPECT_FALSE(missing);
  EXPECT_EQ(ReadWholeFile(m_home.file("folder.ini"), &missing), std::nullopt);
  EXPECT_FALSE(missing);
  EXPECT_EQ(ReadWholeFile(m_home.file("gone.ini"), &missing), std::nullopt);
  EXPECT_TRUE(missing);
  std::optional<std::string> fromFifo = "unread";
  EXPECT_TRUE(tvxtest::ReturnsBesideFifos(
      {m_home.file("fifo.ini")}, [&] { fromFifo = ReadWholeFile(m_home.file("fifo.ini"), &missing); }));
  EXPECT_EQ(fromFifo, std::nullopt);
  EXPECT_FALSE(missing);
  EXPECT_EQ(GetProfileString(m_home.file("fifo.ini"), "a", "k", "default"), "default");
}

}  // namespace
