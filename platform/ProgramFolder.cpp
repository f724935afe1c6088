/*
 * Finds the program folder from TARVENIX_HOME or from the running executable's /proc link. Also
 * offers small path and folder helpers built on stat and mkdir.
 */
#include "platform/ProgramFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace plat {
namespace {

std::string StripTrailingSlashes(std::string path) {
  // Stops at one character, so "/" stays the root instead of becoming empty.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

}  // namespace

std::string ExecutablePath() {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // A result that fills the whole buffer may be truncated, so it is rejected along with the
  // failures.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size())
    return {};
  buf.resize(static_cast<size_t>(n));
  // The kernel marks a running file that was deleted or replaced; the name it was started as is wanted.
  const std::string deleted = " (deleted)";
  if (buf.size() > deleted.size() && buf.compare(buf.size() - deleted.size(), deleted.size(), deleted) == 0 &&
      !FileExists(buf))
    buf.resize(buf.size() - deleted.size());
  return buf;
}

std::string ProgramFolder() {
  if (const char* home = std::getenv("TARVENIX_HOME"); home && *home) {
    // Made absolute because the program later makes this folder its current one.
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(home, ec);
    // If absolute() fails, the variable's text is used as given.
    return StripTrailingSlashes(ec ? std::string(home) : abs.lexically_normal().string());
  }
  std::string exe = ExecutablePath();
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos)
    return {};
  // For "/tool" the folder is "/", not an empty string.
  if (slash == 0)
    return "/";
  return exe.substr(0, slash);
}

std::string InProgramFolder(const std::string& name) {
  std::string folder = ProgramFolder();
  // Avoids producing "//name" when the folder is the root.
  if (folder == "/")
    return "/" + name;
  return folder + "/" + name;
}

bool MakeFolders(const std::string& path, unsigned mode) {
  if (path.empty())
    return false;
  if (FolderExists(path))
    return true;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips a leading '/', so "/a/b" yields "/a" and then "/a/b". At npos
    // the part is the whole path and the loop ends after it.
    pos = path.find('/', pos + 1);
    std::string part = path.substr(0, pos);
    if (part.empty() || FolderExists(part))
      continue;
    // EEXIST is tolerated when the folder appeared meanwhile; the final check still requires a
    // folder.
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

}  // namespace plat
