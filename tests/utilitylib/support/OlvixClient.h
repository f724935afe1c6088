#pragma once
// libolvix.so driven as a billing program drives it: registered by olvixreg in a TempHome's registry
// store, its objects made by ProgID through the automation core, the message boxes with which it
// reports what it catches read from standard error (where the library shows them without a
// QApplication), and members that could wait for good run in a child process with a bound.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "automation/InProcLoader.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/utilitylib/support/Invoker.h"

extern char** environ;

namespace tvxtest {

class OlvixClient : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> args{TVX_OLVIXREG, TVX_OLVIX_LIBRARY};
    std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
    pid_t pid = 0;
    int status = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "olvixreg registers the library";
  }

  // An object of the class, made by the loaded library.
  static Invoker Create(const std::u16string& progId) {
    Invoker made;
    EXPECT_EQ(automation::CreateInProcObject(progId, made.object), automation::kOk);
    return made;
  }

  // Runs `call` in a child process and answers what it answered; false (and a failure naming `what`)
  // when the child was still running after `guardSeconds`, a guard far beyond what the call may take.
  static bool InChildWithin(int guardSeconds, const char* what, const std::function<bool()>& call) {
    const pid_t child = ::fork();
    if (child == 0)
      ::_exit(call() ? 0 : 1);
    if (child < 0)
      return false;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    pollfd ended{pidfd, POLLIN, 0};
    const bool inTime = pidfd >= 0 && ::poll(&ended, 1, guardSeconds * 1000) == 1;
    if (pidfd >= 0)
      ::close(pidfd);
    if (!inTime)
      ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(inTime) << what << " still ran after " << guardSeconds << " s";
    return inTime && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  TempHome m_home;
};

// The lines written to standard error while it lives (the library's message boxes among them).
class CapturedStderr {
 public:
  explicit CapturedStderr(const std::string& file) : m_file(file) {
    std::fflush(stderr);
    m_saved = ::dup(2);
    std::FILE* out = std::fopen(m_file.c_str(), "w");
    ::dup2(::fileno(out), 2);
    std::fclose(out);
  }
  ~CapturedStderr() { Restore(); }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  std::vector<std::string> Lines() {
    Restore();
    std::ifstream in(m_file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

 private:
  void Restore() {
    if (m_saved < 0)
      return;
    std::fflush(stderr);
    ::dup2(m_saved, 2);
    ::close(m_saved);
    m_saved = -1;
  }

  std::string m_file;
  int m_saved = -1;
};

}  // namespace tvxtest
