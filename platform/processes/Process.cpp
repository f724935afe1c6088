#include "platform/processes/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace plat {

namespace {

bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, p + got, size - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

void WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    p += n;
    size -= static_cast<size_t>(n);
  }
}

int PidfdOpen(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Waits for the process behind `pidfd` to end, at most `ms`; true when it has.
bool WaitEnded(int pidfd, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    pollfd p{pidfd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, std::min<long long>(left, INT_MAX))));
    if (r > 0)
      return true;
    if (r == 0)
      return false;
    if (errno != EINTR)
      return false;
  }
}

// Marks every descriptor from 3 on close-on-exec, so the program started next gets the standard ones
// only, whatever this process inherited or opened without the mark. Async-signal-safe: it runs between
// fork and exec. `limit` (taken before the fork) bounds the walk where the kernel cannot do it at once.
void KeepOnlyStandardDescriptors(int limit) {
  if (::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0)
    return;
  for (int fd = 3; fd < limit; ++fd)
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The environment KeepGivenEnvironment kept, NULL-terminated; empty until then.
std::vector<std::string> g_givenEnvironment;
std::vector<char*> g_givenEnvironmentVector;

// Puts every signal a program can have a disposition for back to the default (ignored ones stay ignored
// across an exec; handled ones are reset by it anyway). Async-signal-safe: it runs between fork and exec.
void DefaultSignalDispositions() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP)
      ::sigaction(signal, &standard, nullptr);
  }
}

// The number of descriptors a process may have, for KeepOnlyStandardDescriptors.
int DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > (1u << 20))
    return 1 << 20;
  return static_cast<int>(limit.rlim_cur);
}

}  // namespace

void KeepGivenEnvironment() {
  g_givenEnvironment.clear();
  for (char** variable = environ; variable && *variable; ++variable)
    g_givenEnvironment.emplace_back(*variable);
  g_givenEnvironmentVector.clear();
  for (std::string& variable : g_givenEnvironment)
    g_givenEnvironmentVector.push_back(variable.data());
  g_givenEnvironmentVector.push_back(nullptr);
}

pid_t StartProcess(const std::string& path, const std::vector<std::string>& args) {
  if (path.empty() || path[0] != '/')
    return -1;
  char** const environment = g_givenEnvironmentVector.empty() ? environ : g_givenEnvironmentVector.data();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The middle process reports the program's id on one pipe; the program reports a failed exec on the
  // other (closed unwritten by a successful exec).
  int idPipe[2], execPipe[2];
  if (::pipe2(idPipe, O_CLOEXEC) != 0)
    return -1;
  if (::pipe2(execPipe, O_CLOEXEC) != 0) {
    ::close(idPipe[0]);
    ::close(idPipe[1]);
    return -1;
  }
  const int descriptorLimit = DescriptorLimit();
  // Two forks, so the program is nobody's child here and never waits as a zombie for this process.
  // Between fork and exec only async-signal-safe calls run.
  const pid_t child = ::fork();
  if (child < 0) {
    for (int fd : {idPipe[0], idPipe[1], execPipe[0], execPipe[1]})
      ::close(fd);
    return -1;
  }
  if (child == 0) {
    ::close(idPipe[0]);
    ::close(execPipe[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) {
      const pid_t report = grandchild > 0 ? grandchild : -1;
      WriteAll(idPipe[1], &report, sizeof report);
      ::_exit(0);
    }
    ::close(idPipe[1]);
    DefaultSignalDispositions();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      if (devnull > 2)
        ::close(devnull);
    }
    // The exec pipe is marked already: it stays open until the exec succeeds.
    KeepOnlyStandardDescriptors(descriptorLimit);
    ::execve(path.c_str(), argv.data(), environment);
    const int error = errno;
    WriteAll(execPipe[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(idPipe[1]);
  ::close(execPipe[1]);
  pid_t pid = -1;
  int error = 0;
  const bool reported = ReadAll(idPipe[0], &pid, sizeof pid);
  const bool execFailed = ReadAll(execPipe[0], &error, sizeof error);
  ::close(idPipe[0]);
  ::close(execPipe[0]);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!reported || execFailed)
    return -1;
  return pid;
}

pid_t FindProcess(const std::string& folder, const std::string& name) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ec);
  if (ec || name.empty() || name.find('/') != std::string::npos)
    return -1;
  const std::string wanted = (canonical / name).string();
  const std::string replaced = wanted + " (deleted)";  // running while its file was replaced
  DIR* proc = ::opendir("/proc");
  if (!proc)
    return -1;
  const uid_t me = ::getuid();
  pid_t found = -1;
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (*end != '\0' || pid <= 0)
      continue;
    const std::string base = std::string("/proc/") + e->d_name;
    struct stat st {};
    if (::stat(base.c_str(), &st) != 0 || st.st_uid != me)
      continue;
    char target[PATH_MAX];
    const ssize_t n = ::readlink((base + "/exe").c_str(), target, sizeof target - 1);
    if (n <= 0)
      continue;
    const std::string exe(target, static_cast<size_t>(n));
    if ((exe == wanted || exe == replaced) && (found < 0 || pid < found))
      found = static_cast<pid_t>(pid);
  }
  ::closedir(proc);
  return found;
}

bool StopProcess(pid_t pid, int termWaitMs, int killWaitMs) {
  if (pid <= 0)
    return false;
  const int pidfd = PidfdOpen(pid);
  if (pidfd < 0)
    return errno == ESRCH;
  bool ended = false;
  if (::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0) != 0) {
    ended = errno == ESRCH;
  } else {
    ended = WaitEnded(pidfd, termWaitMs);
    if (!ended && ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0)
      ended = WaitEnded(pidfd, killWaitMs);
  }
  ::close(pidfd);
  return ended;
}

}  // namespace plat
