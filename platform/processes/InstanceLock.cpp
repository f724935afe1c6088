/*
 * Keeps one lock per user and name across processes. PathFor accepts a name only as a single path
 * component and places its file in an owner-only folder from LockFolder. TryAcquire opens that
 * file, takes a non-blocking exclusive flock and writes its process id into it. m_fd holds the
 * lock: it is non-negative while held, and Release or the destructor gives it up. Holder opens the
 * file separately to read the id back.
 */
#include "platform/processes/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/UserFolders.h"

namespace plat {

namespace {

// A folder that only this user can write: created 0700 when missing; refused when it is a link, not
// a folder or someone else's.
bool OwnFolder(const std::string& path) {
  // EEXIST is let through so that a folder left by an earlier run still goes on to the checks
  // below.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  struct stat st {};
  // lstat does not follow links, so a link at this path fails S_ISDIR even when it points to a
  // folder.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return false;
  // Any group or other write bit is removed, for example 0775 becomes 0700.
  return (st.st_mode & 0022) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

std::string LockFolder() {
  if (const std::string runtime = RuntimeDir(); !runtime.empty()) {
    const std::string folder = runtime + "/quva";
    return OwnFolder(folder) ? folder : std::string();
  }
  const std::string folder = "/tmp/quva-" + std::to_string(::getuid());
  return OwnFolder(folder) ? folder : std::string();
}

}  // namespace

InstanceLock::InstanceLock(std::string name) : m_name(std::move(name)) {}

InstanceLock::~InstanceLock() {
  Release();
}

std::string InstanceLock::PathFor(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return {};
  const std::string folder = LockFolder();
  return folder.empty() ? std::string() : folder + "/" + name + ".lock";
}

InstanceLock::Result InstanceLock::TryAcquire() {
  // Opening and locking again here would conflict with this object's own lock, so an existing hold
  // is reported at once.
  if (m_fd >= 0)
    return Result::Acquired;
  const std::string path = PathFor(m_name);
  if (path.empty())
    return Result::Failed;
  // O_NOFOLLOW refuses a link planted at the lock path.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return Result::Failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    // EWOULDBLOCK means another open file holds the lock; any other error is a failure.
    return error == EWOULDBLOCK ? Result::Taken : Result::Failed;
  }
  m_fd = fd;
  // The file keeps only the present holder's id (a later read may still see it half written).
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  return Result::Acquired;
}

pid_t InstanceLock::Holder() const {
  const std::string path = PathFor(m_name);
  if (path.empty())
    return 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return 0;
  char text[24] = {};
  const ssize_t size = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  pid_t pid = 0;
  // Reading stops at the first non-digit, so "4312\n" gives 4312 and an empty file gives 0.
  for (ssize_t i = 0; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
    // A value past nine digits counts as unknown, which also keeps pid * 10 from overflowing.
    if (pid > 100000000)
      return 0;
    pid = pid * 10 + (text[i] - '0');
  }
  return pid;
}

void InstanceLock::Release() {
  if (m_fd < 0)
    return;
  ::flock(m_fd, LOCK_UN);
  ::close(m_fd);
  m_fd = -1;
}

}  // namespace plat
