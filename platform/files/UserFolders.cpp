/*
 * Names the user's folders by the XDG base-directory rules. A per-user folder comes from its
 * variable when that holds an absolute path, else from a fixed path under the home folder, which
 * is $HOME or else the password entry's folder; with no home it is "".
 */
#include "platform/files/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace plat {
namespace {

std::string UnderHome(const char* variable, const char* relative) {
  // An empty or relative variable gives "" here, so the home-based path is used instead.
  if (std::string folder = AbsoluteFolderFromEnv(variable); !folder.empty())
    return folder;
  std::string home = HomeFolder();
  // No home gives "" rather than a root-level path such as "/.config".
  return home.empty() ? std::string() : home + relative;
}

}  // namespace

std::string AbsoluteFolderFromEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home)
    return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

std::string ConfigHome() {
  return UnderHome("XDG_CONFIG_HOME", "/.config");
}
std::string DataHome() {
  return UnderHome("XDG_DATA_HOME", "/.local/share");
}
std::vector<std::string> ConfigDirs() {
  std::vector<std::string> dirs;
  if (const char* value = std::getenv("XDG_CONFIG_DIRS")) {
    const std::string list = value;
    // Going up to list.size() inclusive visits the piece after the last ':'; "/a::b" keeps "/a"
    // and drops both the empty piece and the relative "b".
    for (size_t start = 0; start <= list.size();) {
      const size_t end = std::min(list.find(':', start), list.size());
      if (end > start && list[start] == '/')
        dirs.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  if (dirs.empty())
    dirs.push_back("/etc/xdg");
  return dirs;
}

std::string RuntimeDir() {
  return AbsoluteFolderFromEnv("XDG_RUNTIME_DIR");
}

}  // namespace plat
