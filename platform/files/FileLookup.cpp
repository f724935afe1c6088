/*
 * Resolves a path under a folder one component at a time, letting each component's ASCII case
 * differ from the entry on disk. FindPathNoCase splits on '/', rejects empty, "." and ".." parts,
 * and hands each part to FindEntry, whose result becomes the folder for the next part.
 */
#include "platform/files/FileLookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/files/Files.h"
#include "platform/text/Text.h"

namespace plat {
namespace {

std::optional<std::string> FindEntry(const std::string& folder, std::string_view name) {
  const std::string exact = JoinPath(folder, name);
  struct stat st {};
  // lstat, so an exact name that is a dangling symbolic link still counts as found and the folder
  // is not scanned.
  if (::lstat(exact.c_str(), &st) == 0)
    return exact;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir)
    return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view candidate = entry->d_name;
    // Among several case variants the smallest in byte order wins: "Ab" beats "aB" because 'A'
    // sorts before 'a'.
    if (AsciiIEquals(candidate, name) && (!best || candidate < *best))
      best = std::string(candidate);
  }
  if (!best)
    return std::nullopt;
  return JoinPath(folder, *best);
}

}  // namespace

std::optional<std::string> FindPathNoCase(const std::string& folder, std::string_view relative) {
  std::string path = folder;
  size_t start = 0;
  while (true) {
    const size_t slash = relative.find('/', start);
    const std::string_view part =
        relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..")
      return std::nullopt;
    auto found = FindEntry(path, part);
    if (!found)
      return std::nullopt;
    path = std::move(*found);
    if (slash == std::string_view::npos)
      return path;
    start = slash + 1;
  }
}

}  // namespace plat
