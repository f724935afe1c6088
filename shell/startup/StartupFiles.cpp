/*
 * Keeps the install key in the volatile registry store, moves set-aside program files into the
 * backup folder and deletes old daily logs. Folder paths lose their trailing slashes first. Folder
 * walks use opendir with lstat, so only regular files are visited, never links or folders. A
 * folder that cannot be opened is passed over without notice.
 */
#include "shell/startup/StartupFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/registry/Registry.h"
#include "platform/time/CivilDate.h"

namespace shell {

namespace {

// Only ASCII letters are compared without case; every other byte, including those of UTF-8 text,
// must match exactly.
bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(text[i]) != lower(prefix[i]))
      return false;
  }
  return true;
}

bool EndsWithNoCase(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The names of the plain files (no links, no folders) of a folder.
template <class Visit>
void ForEachFile(const std::string& folder, Visit visit) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st {};
    if (::lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      visit(name);
  }
  ::closedir(dir);
}

std::string WithoutTrailingSlash(std::string path) {
  // Stops at one character, so a lone "/" stays the root instead of becoming an empty path.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

}  // namespace

bool WriteInstallPath(const std::string& programFolder) {
  plat::Registry registry(plat::RegistryStore::Volatile);
  const std::string path = WithoutTrailingSlash(programFolder);
  // Written at every start; a value that is already so stays untouched.
  return registry.GetString(kInstallKey, "path") == path || registry.SetString(kInstallKey, "path", path);
}

void DeleteInstallPath() {
  plat::Registry registry(plat::RegistryStore::Volatile);
  registry.DeleteKey(kInstallKey);
  registry.DeleteKey("SOFTWARE\\Quva");
}

void MoveSetAsideProgramFiles(const std::string& programFolder, const std::string& backupFolder) {
  const std::string from = WithoutTrailingSlash(programFolder);
  const std::string to = WithoutTrailingSlash(backupFolder);
  ForEachFile(from, [&](const std::string& name) {
    if (StartsWithNoCase(name, "Tarvenix.20"))
      std::rename((from + "/" + name).c_str(), (to + "/" + name).c_str());
  });
}

std::string LogCutOff(const plat::LocalTime& today) {
  const plat::CivilDate cut =
      plat::CivilFromDays(plat::DaysFromCivil(today.year, today.month, today.day) - 14);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld%02d%02d", static_cast<long long>(cut.year), cut.month, cut.day);
  return text;
}

void PruneDailyLogs(const std::string& logFolder, const plat::LocalTime& today) {
  const std::string cutOff = LogCutOff(today);
  const std::string folder = WithoutTrailingSlash(logFolder);
  ForEachFile(folder, [&](const std::string& name) {
    // The part after "log_" starts with the yyyymmdd digits, so plain text order is day order. The
    // cut-off day's own log, "yyyymmdd.txt", is longer than the equal cut-off text and sorts after
    // it, so that log stays.
    if (StartsWithNoCase(name, "log_") && EndsWithNoCase(name, ".txt") && cutOff > name.substr(4))
      ::unlink((folder + "/" + name).c_str());
  });
}

}  // namespace shell
