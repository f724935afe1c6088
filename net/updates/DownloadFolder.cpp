/*
 * Removes downloaded package files and the version and component folders they leave empty. A job
 * holds its file with a lock on the descriptor, and the start-side sweep skips any file whose lock
 * it cannot take.
 */
#include "net/updates/DownloadFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "core/logs/DurLogger.h"
#include "platform/files/Files.h"

using namespace core;

namespace net {
namespace {

// The folders of `path` below `downloadDir` (its version folder, then the package's folder) go while
// they are empty.
void RemoveEmptyFolders(const std::string& downloadDir, const std::string& path) {
  // Normalizing "…/download/" leaves an empty filename, so the parent gives "…/download" to
  // compare folders with.
  std::filesystem::path root = std::filesystem::path(downloadDir).lexically_normal();
  if (!root.has_filename())
    root = root.parent_path();  // written with its trailing separator
  std::filesystem::path folder = std::filesystem::path(path).lexically_normal().parent_path();
  // For a package "<root>/F/V/P", this tries "<root>/F/V" and then "<root>/F". It stops at the
  // root, or at the first rmdir that fails, for example because FileInfo.ini is still there.
  for (int level = 0; level < 2 && folder != root && folder.has_relative_path(); ++level) {
    if (::rmdir(folder.c_str()) != 0)
      return;
    folder = folder.parent_path();
  }
}

}  // namespace

void HoldPackageFile(int fd) {
  plat::FileLock::LockDescriptor(fd, 0);
}

void RemoveDownloadedPackage(const std::string& downloadDir, const std::string& path) {
  if (path.empty())
    return;
  ::unlink(path.c_str());
  RemoveEmptyFolders(downloadDir, path);
}

void ClearDownloadFolder(const std::string& downloadDir) {
  std::vector<std::string> packages;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(downloadDir, ec), end; !ec && it != end;
       it.increment(ec)) {
    struct stat st {};
    const std::string path = it->path().string();
    // lstat makes links and folders count as no package, and FileInfo.ini is never collected.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && it->path().filename() != kPackageRecordFile)
      packages.push_back(path);
  }
  for (const std::string& path : packages) {
    // A package another program's job is downloading stays.
    plat::FileLock unheld(path, 0);
    // A file whose lock is taken elsewhere stays, as does one that cannot be unlinked. Neither is
    // logged.
    if (!unheld.Held() || ::unlink(path.c_str()) != 0)
      continue;
    g_durLogger.Log("ClearDownloadFolder() : removed " +
                        std::filesystem::path(path).lexically_relative(downloadDir).string(),
                    nullptr, LOG_INFO);
    RemoveEmptyFolders(downloadDir, path);
  }
}

}  // namespace net
