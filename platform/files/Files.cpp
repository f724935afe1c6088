/*
 * Wraps POSIX calls for folders, path strings, reads and writes of regular files, flock locks and
 * atomic replacement. UpdateFile ties them together: it locks the file's folder, clears
 * temporaries left by killed writers, reads the whole file, keeps its mode, lets the caller edit
 * the bytes, then WriteFileAtomically writes a mkostemp temporary beside it and Publish flushes it
 * and renames it over the target.
 */
#include "platform/files/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace plat {
namespace {

constexpr char kTemporaryMark[] = ".tvx-tmp.";

bool WriteAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    // Interrupted writes are retried; a zero-byte write counts as failure, so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A new temporary file beside `path` (mode 0600 until the caller sets its own); -1 on failure.
int MakeTemporary(const std::string& path, std::string& name) {
  name = path + kTemporaryMark + "XXXXXX";
  // mkostemp fills in the six X's in place, so `name` holds the real temporary name used later by
  // rename or unlink.
  return ::mkostemp(name.data(), O_CLOEXEC);
}

// Gives the temporary file its mode, flushes it, closes it and renames it over `path`; 0 or an errno
// value (the temporary file is gone either way).
int Publish(int fd, const std::string& temporary, const std::string& path, unsigned mode) {
  int error = 0;
  // fsync before rename, so the contents are on disk before they become visible under `path`.
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0 || ::fsync(fd) != 0)
    error = errno;
  // The first error is kept, but close still runs so the descriptor is not leaked.
  if (::close(fd) != 0 && error == 0)
    error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
    error = errno;
  if (error != 0)
    ::unlink(temporary.c_str());
  return error;
}

}  // namespace

bool MakeFolders(const std::string& path, unsigned mode) {
  if (path.empty())
    return false;
  if (FolderExists(path))
    return true;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Walks each prefix that ends before a slash: for "/a/b" the parts are "/a" then "/a/b";
    // starting the search at pos + 1 skips a leading slash.
    pos = path.find('/', pos + 1);
    std::string part = path.substr(0, pos);
    if (part.empty() || FolderExists(part))
      continue;
    // EEXIST is tolerated since another process may make the folder between the check and mkdir;
    // the final FolderExists decides.
    if (::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
      return false;
  }
  return FolderExists(path);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsPlainName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..")
    return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7f)
      return false;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/')
    path += '/';
  path += name;
  return path;
}

int OpenRegularFile(const std::string& path) {
  // O_NONBLOCK keeps open from waiting on a FIFO with no writer; F_SETFL clears it once the file
  // is known to be regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, O_RDONLY) != 0) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

int WriteRegularFile(const std::string& path, std::string_view bytes, unsigned mode) {
  // Without O_TRUNC: what is not a regular file is looked at before anything is changed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0)
    return errno == ENXIO || errno == EISDIR ? EINVAL : errno;  // ENXIO: a FIFO nobody reads
  struct stat st {};
  int error = 0;
  // Cleared so a failure that leaves errno untouched is reported as EIO below rather than as a
  // stale value.
  errno = 0;
  // The type is checked before ftruncate, so a folder or device is refused untouched; F_SETFL then
  // drops O_NONBLOCK for the writes.
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = EINVAL;
  else if (::fcntl(fd, F_SETFL, O_WRONLY) != 0 || ::ftruncate(fd, 0) != 0 ||
           !WriteAll(fd, bytes.data(), bytes.size()))
    error = errno != 0 ? errno : EIO;  // a write of nothing sets none
  if (::close(fd) != 0 && error == 0)
    error = errno;
  return error;
}

std::optional<std::string> ReadWholeFile(const std::string& path, bool* missing) {
  if (missing)
    *missing = false;
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    if (missing)
      *missing = errno == ENOENT || errno == ENOTDIR;
    return std::nullopt;
  }
  std::string bytes;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0)
      break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool MayWriteFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return false;
  // The permission-bit test comes first because access checks grant the superuser write access
  // even without any w bit; AT_EACCESS uses the effective ids.
  return (st.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
  std::string temporary;
  const int fd = MakeTemporary(path, temporary);
  if (fd < 0)
    return false;
  if (!WriteAll(fd, bytes.data(), bytes.size())) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  }
  return Publish(fd, temporary, path, mode) == 0;
}

FileLock::FileLock(const std::string& path, int waitMs, bool create, Mode mode) {
  const int fd = create ? ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)
                        : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  if (LockDescriptor(fd, waitMs, mode))
    m_fd = fd;
  else
    ::close(fd);
}

bool FileLock::LockDescriptor(int fd, int waitMs, Mode mode) {
  using Clock = std::chrono::steady_clock;
  // A steady-clock deadline; with waitMs 0 the lock is still tried once before giving up.
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (::flock(fd, (mode == Mode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0)
      return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
      return false;
    if (Clock::now() >= deadline)
      return false;
    // The holder keeps the lock for one small file update; short pauses, growing to 10 ms.
    std::this_thread::sleep_for(pause);
    // Pauses go 200 µs, 400, 800, up to 6.4 ms, then stay at 10 ms.
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
  }
}

FileLock::~FileLock() {
  if (m_fd >= 0)
    ::close(m_fd);  // releases the lock
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  // For "/d/a.ini" the prefix is "a.ini.tvx-tmp."; with no slash, npos + 1 wraps to 0 and the
  // whole path is taken.
  const std::string prefix = path.substr(path.rfind('/') + 1) + kTemporaryMark;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // Exactly six characters after the prefix, matching XXXXXX, so other files that merely start
    // with it are kept.
    if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

bool UpdateFile(const std::string& path, unsigned newMode,
                const std::function<bool(std::string& bytes, bool existed)>& update) {
  // The folder is locked, not the file, because the file is replaced by rename and a lock on the
  // old inode would not cover the new one.
  FileLock lock(FolderOf(path));
  if (!lock.Held())
    return false;
  RemoveStaleTemporaries(path);
  bool missing = false;
  std::optional<std::string> bytes = ReadWholeFile(path, &missing);
  // A missing file goes on with empty bytes; any other read failure stops the update.
  if (!bytes && !missing)
    return false;
  unsigned mode = newMode;
  if (bytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !MayWriteFile(path))
      return false;  // a file the user cannot write is refused, never replaced
    // An existing file keeps all its mode bits, special ones included; newMode applies only to a
    // new file.
    mode = st.st_mode & 07777;
  }
  std::string content = bytes ? std::move(*bytes) : std::string();
  if (!update(content, bytes.has_value()))
    return false;
  return WriteFileAtomically(path, content, mode);
}

}  // namespace plat
