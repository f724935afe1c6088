/*
 * Process helpers for Linux tests. SpawnReady starts a helper and waits for it to announce
 * readiness on stdout, and Reap collects its exit status. The other functions read /proc to
 * inspect a process's state, descendants, descriptors, signal masks and environment.
 */
#include "tests/support/programs/HelperProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tvxtest {

pid_t SpawnReady(const std::string& path, const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0)
    return -1;
  // argv is built before fork, so the child only rearranges descriptors and execs.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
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
  // Readiness means six bytes on the child's stdout within ten seconds; anything less, or a failed
  // fork, counts as failure.
  const bool ready = pid > 0 && ::poll(&p, 1, 10000) == 1 && ::read(out[0], line, 6) == 6;
  ::close(out[0]);
  if (!ready) {
    // A child that did not get ready is killed and reaped so no zombie is left, and the result is
    // -1 either way.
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
  // Retries waitpid only when a signal interrupts it, and returns the raw wait status.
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
  return field != "Z" && field != "X";
}

void CopyExecutable(const std::string& from, const std::string& to) {
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  // This replaces the mode with owner read, write and execute only.
  std::filesystem::permissions(to, std::filesystem::perms::owner_all);
}

std::vector<pid_t> DescendantsWith(pid_t parent, const std::string& part) {
  // Parent of every process, from /proc/<pid>/stat (the field after the parenthesised name).
  std::vector<std::pair<pid_t, pid_t>> parents;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Searching from the end skips a process name that itself contains ')' or spaces.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (state != "Z")
      parents.emplace_back(static_cast<pid_t>(std::stol(name)), ppid);
  }
  std::vector<pid_t> below = {parent};
  // Breadth-first: each pid added is later scanned for its own children, so grandchildren are
  // found too; below[0] is the parent itself and is not reported.
  for (size_t i = 0; i < below.size(); ++i)
    for (const auto& [pid, ppid] : parents)
      if (ppid == below[i])
        below.push_back(pid);
  std::vector<pid_t> found;
  for (size_t i = 1; i < below.size(); ++i) {
    std::ifstream cmdline("/proc/" + std::to_string(below[i]) + "/cmdline");
    std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    // Arguments are NUL-separated, so joining them with spaces lets `part` match across arguments.
    std::replace(text.begin(), text.end(), '\0', ' ');
    if (text.find(part) != std::string::npos)
      found.push_back(below[i]);
  }
  return found;
}

std::vector<int> OpenDescriptors(pid_t pid) {
  std::vector<int> fds;
  std::error_code ec;
  // A process that is gone yields an empty list, since the error code suppresses the exception.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    fds.push_back(std::stoi(entry.path().filename().string()));
  std::sort(fds.begin(), fds.end());
  return fds;
}

unsigned long long SignalSet(pid_t pid, const std::string& which) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(which + ":", 0) == 0)
      return std::stoull(line.substr(which.size() + 1), nullptr, 16);
  }
  return 0;
}

std::vector<std::string> EnvironmentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::vector<std::string> variables;
  // Each entry is NAME=value, and entries are separated by NULs.
  for (std::string variable; std::getline(in, variable, '\0');)
    variables.push_back(variable);
  return variables;
}

}  // namespace tvxtest
