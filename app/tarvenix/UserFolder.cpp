/*
 * Decides at start whether this process goes on as itself or becomes the program of the user's
 * folder. RunInUsersFolder checks whether the executable is an installation's copy; if not,
 * UpgradeFromInstallation checks for a program folder that an installation recorded. Both lay or
 * upgrade the folder with PrepareUserFolder and then exec with the same argv; -1 means go on here,
 * 1 a failure already printed.
 */
#include "app/tarvenix/UserFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "net/programfiles/ComponentInstall.h"
#include "net/programfiles/InstalledCopy.h"
#include "platform/install/ProgramFolder.h"

namespace tarvenix {

namespace {

int Exec(const std::string& program, char** argv) {
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "tarvenix: %s cannot be run: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}

// A folder that an installation laid, whose program runs: the installation's upgrade first.
int UpgradeFromInstallation(net::CGlobalManager& programFiles, const std::string& executable, char** argv) {
  const std::string folder = plat::ProgramFolder();
  if (std::filesystem::path(executable).parent_path() != folder)
    return -1;
  const std::optional<net::InstalledCopy> copy = net::RecordedInstallation(folder);
  if (!copy)
    return -1;
  std::string why;
  const net::UserFolderState state = net::PrepareUserFolder(programFiles, *copy, folder, why);
  if (!why.empty())
    std::fprintf(stderr, "tarvenix: %s\n", why.c_str());
  // Only an upgraded folder re-execs; every other state, failure included, starts here with the
  // folder as it is.
  return state == net::UserFolderState::kUpgraded ? Exec(executable, argv) : -1;
}

}  // namespace

int RunInUsersFolder(net::CGlobalManager& programFiles, char** argv) {
  const std::string executable = plat::ExecutablePath();
  const std::optional<net::InstalledCopy> copy = net::InstalledCopyOf(executable);
  if (!copy)
    return UpgradeFromInstallation(programFiles, executable, argv);
  const std::string folder = plat::UserProgramFolder();
  std::error_code ec;
  // The user's folder set to the copy itself (TARVENIX_HOME) runs there, as any folder does.
  if (!folder.empty() && std::filesystem::equivalent(folder, copy->folder, ec))
    return -1;
  std::string why;
  // Only kFailed ends the start; the other states may still leave a note in why, printed below.
  if (net::PrepareUserFolder(programFiles, *copy, folder, why) == net::UserFolderState::kFailed) {
    std::fprintf(stderr, "tarvenix: %s\n", why.c_str());
    return 1;
  }
  if (!why.empty())
    std::fprintf(stderr, "tarvenix: %s\n", why.c_str());
  return Exec(folder + "/" + net::kProgramExecutable, argv);
}

}  // namespace tarvenix
