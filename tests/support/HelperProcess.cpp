/*
 * Starts and tends helper processes for tests. SpawnReady forks and execs a program with its
 * standard output on a pipe, and counts it as started only once six bytes arrive; otherwise it
 * kills and reaps the child. Reap waits for a child to end, IsRunning reads its state from /proc,
 * and CopyExecutable puts a program file at a new path that its owner can run.
 */
#include "tests/support/HelperProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tvxtest {

pid_t SpawnReady(const std::string& path, const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0)
    return -1;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  // Runs only in the child, which writes to the pipe as its standard output; _exit(127) is reached
  // only when execv fails.
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char line[8] = {};
  pollfd p{out[0], POLLIN, 0};
  // The child must write six bytes within 10 s. A failed fork (pid -1) short-circuits the check,
  // so nothing is polled or read.
  const bool ready = pid > 0 && ::poll(&p, 1, 10000) == 1 && ::read(out[0], line, 6) == 6;
  ::close(out[0]);
  if (!ready) {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      Reap(pid);
    }
    return -1;
  }
  return pid;
}

int Reap(pid_t pid) {
  int status = 0;
  // Retries only a wait interrupted by a signal; the raw wait status is returned.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool IsRunning(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  // pid, (name), state: a zombie has ended.
  if (!(stat >> field) || !std::getline(stat, field, ')') || !(stat >> field))
    return false;
  // "Z" (zombie) and "X" (dead) both count as ended, like a missing /proc entry above.
  return field != "Z" && field != "X";
}

void CopyExecutable(const std::string& from, const std::string& to) {
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(to, std::filesystem::perms::owner_all);
}

}  // namespace tvxtest
