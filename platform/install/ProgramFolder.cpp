/*
 * Works out where the program's files lie. The executable's path is read once from /proc/self/exe
 * while the program loads, and every later call returns that same string. The program folder is
 * TARVENIX_HOME, made absolute, when that is set, and otherwise the executable's folder. An
 * installation's default settings are found from its programs' folder through the relative path in
 * InstalledLayout.h. ProgramFolder, UserProgramFolder and AnchorProgramFolderOverride all read
 * HomeOverride, so a relative TARVENIX_HOME depends on the current folder until
 * AnchorProgramFolderOverride stores it as absolute.
 */
#include "platform/install/ProgramFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files/Files.h"
#include "platform/files/UserFolders.h"
#include "platform/install/InstalledLayout.h"

namespace plat {
namespace {

// A lone "/" is kept so the root stays a path; "/a//" gives "/a".
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

std::string ReadExecutablePath() {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink adds no terminator, and a result that fills the whole buffer may be cut off, so it
  // yields "".
  if (n <= 0 || static_cast<size_t>(n) >= buf.size())
    return {};
  buf.resize(static_cast<size_t>(n));
  // The kernel marks a running file that was deleted or replaced; the name it was started as is wanted.
  const std::string deleted = " (deleted)";
  // The suffix is dropped only when no file has the full name, so a file that is really named that
  // way keeps it.
  if (buf.size() > deleted.size() && buf.compare(buf.size() - deleted.size(), deleted.size(), deleted) == 0 &&
      !FileExists(buf))
    buf.resize(buf.size() - deleted.size());
  return buf;
}

const std::string& ExecutableAtLoad() {
  static const std::string path = ReadExecutablePath();
  return path;
}

// Taken while the program is loaded, before its main and anything it does.
[[maybe_unused]] const std::string& g_executableAtLoad = ExecutableAtLoad();

// TARVENIX_HOME made absolute (the program later makes the folder its current one); "" when unset.
std::string HomeOverride() {
  const char* home = std::getenv("TARVENIX_HOME");
  if (!home || !*home)
    return {};
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(home, ec);
  // When absolute fails, the variable is used as it was given.
  return StripTrailingSlashes(ec ? std::string(home) : abs.lexically_normal().string());
}

}  // namespace

std::string ExecutablePath() {
  return ExecutableAtLoad();
}

std::string BesideExecutable(const std::string& name) {
  return (std::filesystem::path(ExecutablePath()).parent_path() / name).string();
}

std::string ProgramFolder() {
  if (std::string home = HomeOverride(); !home.empty())
    return home;
  std::string exe = ExecutablePath();
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos)
    return {};
  // "/prog" gives "/" rather than "".
  if (slash == 0)
    return "/";
  return exe.substr(0, slash);
}

std::string UserProgramFolder() {
  if (std::string home = HomeOverride(); !home.empty())
    return home;
  return DefaultUserProgramFolder();
}

std::string DefaultUserProgramFolder() {
  const std::string home = StripTrailingSlashes(HomeFolder());
  if (home.empty())
    return {};
  // A home of "/" gives "/.local/opt/tarvenix", not "//.local/…".
  return (home == "/" ? std::string() : home) + "/.local/opt/tarvenix";
}

void AnchorProgramFolderOverride() {
  const char* home = std::getenv("TARVENIX_HOME");
  if (!home || !*home || home[0] == '/')
    return;
  if (const std::string absolute = HomeOverride(); !absolute.empty() && absolute[0] == '/')
    ::setenv("TARVENIX_HOME", absolute.c_str(), 1);
}

std::string InstalledDefaultsFolder(const std::string& programsFolder) {
  // A folder holding its own tarvenix.ini is a program folder, not an installation. For example,
  // "/usr/lib/tarvenix" gives "/usr/share/tarvenix/defaults".
  if (programsFolder.empty() || FileExists(programsFolder + "/tarvenix.ini"))
    return {};
  const std::string defaults =
      (std::filesystem::path(programsFolder) / installed::kDefaultSettingsFromPrograms)
          .lexically_normal()
          .string();
  return FolderExists(defaults) ? defaults : std::string();
}

std::string MachineFolder() {
  return installed::kTrustAnchorFolder;
}

std::string InProgramFolder(const std::string& name) {
  return JoinPath(ProgramFolder(), name);
}

}  // namespace plat
