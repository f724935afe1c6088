/*
 * Installs downloaded files and folders. Each new file is written under "<name>.tvxnew" beside its
 * target and flushed, the old target is kept as a backup, the new file is renamed into place, and
 * the folder is flushed. CopyNew copies bytes from the unzip folder, while FileFromStaged copies
 * from a StagedFile instead. FolderFromUnzip stages a whole folder the same way and swaps it with
 * the old one in a single exchange. Failures are carried as errno values and written to the log.
 */
#include "net/programfiles/ComponentInstall.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/logs/DurLogger.h"
#include "net/programfiles/StagedFile.h"
#include "platform/text/Text.h"

using namespace core;

namespace net {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempSuffix = kNewFileSuffix;

void LogSystemError(int error) {
  g_durLogger.Log(std::strerror(error), nullptr, LOG_INFO, error);
}

// Copies `source` to a new file `target` (which must not exist) with the source's permission bits
// within `modeMask`, flushed.
bool CopyNew(const std::string& source, const std::string& target, int& error, mode_t modeMask = 0777) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = errno;
    return false;
  }
  struct stat st {};
  ::fstat(in, &st);
  // The new file keeps the source bits masked by modeMask, so 0755 with kDataFileModeMask 0666
  // gives 0644.
  const mode_t mode = st.st_mode & 0777 & modeMask;
  // O_EXCL with O_NOFOLLOW fails if anything, even a symbolic link, already has this name, so the
  // copy never writes through an existing name; callers unlink the temporary name first.
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (out < 0) {
    error = errno;
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    // A read interrupted by a signal is retried; 0 means end of file and a negative result is an
    // error.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ssize_t done = 0;
    // Short writes resume where they stopped until all n bytes of this block are written.
    while (done < n) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok)
      break;
  }
  if (ok)
    ok = ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
  if (!ok)
    error = errno ? errno : EIO;
  ::close(out);
  ::close(in);
  // A failed copy leaves no partial file under the target name.
  if (!ok)
    ::unlink(target.c_str());
  return ok;
}

}  // namespace

void SyncFolderOf(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  // A path with no folder part lies in the current directory.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool KeepBackup(const std::string& file, const std::string& backup, int& error) {
  ::unlink(backup.c_str());
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) {
    error = errno;
    // A missing file counts as kept, since there is nothing to back up.
    return error == ENOENT;
  }
  // The name itself, never what a link points to.
  if (::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, backup.c_str(), 0) == 0)
    return true;
  error = errno;
  // When no second name can be made, for example across file systems, only a regular file is
  // copied; a link is then not kept.
  return S_ISREG(st.st_mode) && CopyNew(file, backup, error);
}

bool IsProgramFile(const std::string& name) {
  for (const char* own : kProgramFiles) {
    if (name == own)
      return true;
  }
  return false;
}

namespace {

// The new file `temp` beside `target` takes its place; the old target is kept at `backup`.
bool PutInPlace(const std::string& temp, const std::string& target, const std::string& backup, int& error) {
  int ignored = 0;  // the backup is best effort
  KeepBackup(target, backup, ignored);
  // rename replaces the target in one step, so readers see the old file or the new one, never a
  // part.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolderOf(target);
  return true;
}

}  // namespace

bool FileFromUnzip(const std::string& source, const std::string& target, const std::string& backup,
                   unsigned modeMask) {
  g_durLogger.Log("CDbThread::FileFromUnzip() start", nullptr, LOG_DEBUG);
  g_durLogger.Log(source + " " + target + " " + backup, nullptr, LOG_DEBUG);
  // A temporary file left by an earlier failed run is removed, because CopyNew refuses an existing
  // name.
  const std::string temp = target + kTempSuffix;
  ::unlink(temp.c_str());
  int error = 0;
  const bool ok = CopyNew(source, temp, error, modeMask) && PutInPlace(temp, target, backup, error);
  if (!ok)
    LogSystemError(error);
  g_durLogger.Log("CDbThread::FileFromUnzip() end", nullptr, LOG_DEBUG);
  return ok;
}

bool FileFromStaged(const StagedFile& source, const std::string& target, const std::string& backup,
                    unsigned mode) {
  const std::string temp = target + kTempSuffix;
  ::unlink(temp.c_str());
  int error = 0;
  const bool ok = source.CopyTo(temp, mode, error) && PutInPlace(temp, target, backup, error);
  if (!ok)
    LogSystemError(error);
  return ok;
}

bool FolderFromUnzip(const std::string& sourceFolder, const std::vector<std::string>& files,
                     const std::string& target, const std::string& backup, unsigned modeMask) {
  std::string folder = target;
  // Trailing slashes are trimmed but a lone "/" is kept, so "data/" stages in "data.tvxnew" beside
  // the folder rather than inside it.
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  const std::string staging = folder + kTempSuffix;
  std::error_code ec;
  // A staging folder left by an earlier attempt is cleared, so create_directory starts empty and
  // succeeds.
  fs::remove_all(staging, ec);
  int error = 0;
  bool ok = fs::create_directory(staging, ec);
  for (size_t i = 0; ok && i < files.size(); ++i) {
    const fs::path to = fs::path(staging) / files[i];
    // Each file's subfolders are made before CopyNew creates the file.
    fs::create_directories(to.parent_path(), ec);
    ok = CopyNew((fs::path(sourceFolder) / files[i]).string(), to.string(), error, modeMask);
  }
  if (ok) {
    std::string oldFolder = backup;
    while (oldFolder.size() > 1 && oldFolder.back() == '/')
      oldFolder.pop_back();
    // The old backup folder is cleared so the later rename into that name has room.
    fs::remove_all(oldFolder, ec);
    fs::create_directories(fs::path(oldFolder).parent_path(), ec);
    if (::access(folder.c_str(), F_OK) == 0) {
      // One step: the new folder takes the place of the old, which takes the staging name.
      ok = ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0;
      // After the exchange, the staging name holds the old folder; if it cannot be moved to the
      // backup it is deleted, and the install still succeeds.
      if (ok && ::rename(staging.c_str(), oldFolder.c_str()) != 0)
        fs::remove_all(staging, ec);
    } else {
      // With no current folder, the staging folder simply takes the name.
      ok = ::rename(staging.c_str(), folder.c_str()) == 0;
    }
    if (!ok)
      error = errno;
    else
      SyncFolderOf(folder);
  }
  if (!ok) {
    fs::remove_all(staging, ec);
    LogSystemError(error ? error : EIO);
  }
  return ok;
}

}  // namespace net
