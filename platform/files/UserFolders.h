#pragma once
// The user's own folders by the XDG base-directory rules: a variable that is unset, empty or relative
// is ignored. Paths are UTF-8 without a trailing separator; "" when no such folder can be named.
#include <string>
#include <vector>

namespace plat {

// An absolute folder from the environment variable, or "".
std::string AbsoluteFolderFromEnv(const char* name);
// $HOME, else the home folder of the user's password entry.
std::string HomeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::string DataHome();
// The system's configuration folders, most important first: the absolute entries of $XDG_CONFIG_DIRS
// (separated by ':'), else /etc/xdg.
std::vector<std::string> ConfigDirs();
// $XDG_RUNTIME_DIR (no fallback: only it goes away with the session).
std::string RuntimeDir();

}  // namespace plat
