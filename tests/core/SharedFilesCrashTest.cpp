// Writers killed in the middle of their writes (SIGKILL, at least 50 times per kind of file): the INI
// files, the registry store and the history files keep every write that was reported done, stay
// readable, and the next write leaves no temporary file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/logs/LogFile.h"
#include "platform/files/IniFile.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

constexpr int kKills = 50;

// Runs write(first), write(first + 1), ... in a child process that reports each success on a pipe, and
// kills the child with SIGKILL once `before` successes have been reported, after a short random spin so
// that the kill lands anywhere inside the next write. Returns every index the child reported done.
std::vector<int> WriteUntilKilled(int first, int before, int spinMicros,
                                  const std::function<bool(int)>& write) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0)
    return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    for (int i = first;; ++i) {
      if (write(i) && ::write(pipeFds[1], &i, sizeof i) != sizeof i)
        ::_exit(1);
    }
  }
  ::close(pipeFds[1]);
  std::vector<int> done;
  int index = 0;
  bool killed = false;
  while (::read(pipeFds[0], &index, sizeof index) == sizeof index) {
    done.push_back(index);
    if (!killed && static_cast<int>(done.size()) >= before) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spinMicros);
      while (std::chrono::steady_clock::now() < until) {
      }
      ::kill(pid, SIGKILL);
      killed = true;
    }
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return done;
}

std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.path().filename().string().find(".tvx-tmp.") != std::string::npos)
      found.push_back(e.path().string());
  return found;
}

class SharedFilesCrashTest : public ::testing::Test {
 protected:
  // Kills a writer kKills times; `verify` checks every index reported done after each kill.
  void KillLoop(const std::function<bool(int)>& write, const std::function<void(int)>& verify) {
    int next = 0;
    for (int round = 0; round < kKills; ++round) {
      const std::vector<int> done = WriteUntilKilled(next, 1 + static_cast<int>(m_random() % 6),
                                                     static_cast<int>(m_random() % 400), write);
      ASSERT_FALSE(done.empty()) << "round " << round;
      for (int i : done)
        ASSERT_NO_FATAL_FAILURE(verify(i)) << "round " << round;
      next = done.back() + 2;  // the killed write may have landed or not; its index is not reused
    }
  }

  tvxtest::TempHome m_home;
  std::mt19937 m_random{20261212};
};

TEST_F(SharedFilesCrashTest, IniWritesReportedDoneSurviveKills) {
  const std::string ini = m_home.file("tarvenix.ini");
  KillLoop(
      [&](int i) {
        return plat::WriteProfileString(ini, "Crash", "k" + std::to_string(i), std::to_string(i));
      },
      [&](int i) {
        ASSERT_EQ(plat::GetProfileString(ini, "Crash", "k" + std::to_string(i), "lost"), std::to_string(i));
      });
  ASSERT_TRUE(plat::WriteProfileString(ini, "Crash", "last", "1"));
  EXPECT_EQ(Temporaries(m_home.path()), std::vector<std::string>{});
}

TEST_F(SharedFilesCrashTest, RegistryValuesReportedDoneSurviveKills) {
  plat::Registry reg;
  KillLoop(
      [&](int i) {
        return plat::Registry().SetString("Software\\Quva", "v" + std::to_string(i), std::to_string(i));
      },
      [&](int i) {
        ASSERT_EQ(reg.GetString("Software\\Quva", "v" + std::to_string(i)).value_or("lost"),
                  std::to_string(i));
      });
  ASSERT_TRUE(reg.SetString("Software\\Quva", "last", "1"));
  EXPECT_EQ(Temporaries(reg.Root()), std::vector<std::string>{});
}

TEST_F(SharedFilesCrashTest, HistoryRecordsReportedDoneSurviveKills) {
  const std::string path = m_home.file("History.Resend");
  const auto append = [&](int i) {
    core::CLogFile file;
    file.SetPath(plat::Utf8ToUtf16(path));
    core::SLogOne record;
    record.SetLabel("r" + std::to_string(i));
    return file.AppendRecord(record);
  };
  std::set<std::string> reported;
  KillLoop(append, [&](int i) { reported.insert("r" + std::to_string(i)); });
  ASSERT_TRUE(append(1000000));
  core::CLogFile reader;
  reader.SetPath(plat::Utf8ToUtf16(path));
  ASSERT_TRUE(reader.Open());
  std::set<std::string> stored;
  core::SLogOne record;
  for (int i = 0; i < reader.CountRecords(); ++i) {
    ASSERT_TRUE(reader.ReadRecord(record, i));
    stored.insert(record.Label());
  }
  for (const std::string& label : reported)
    EXPECT_TRUE(stored.count(label)) << label << " was reported written";
  EXPECT_EQ(m_home.read("History.Resend").size() % core::SLogOne::kSize, 0u) << "a partial record is left";
}

}  // namespace
