#pragma once
// What a few files held, to put back when a change that spans them fails half-way, so that they
// change together or not at all (the two settings files that one save writes, say). Paths are UTF-8.
#include <optional>
#include <string>
#include <vector>

namespace plat {

class FilesSnapshot {
 public:
  // Reads each file now (a missing one is remembered as missing).
  explicit FilesSnapshot(std::vector<std::string> paths);

  // Whether every file may be changed: an existing one the user may write (plat::MayWriteFile), a
  // missing one in a folder the user may write to; a file that could not be read counts as not.
  bool MayChangeAll() const;
  // Puts back every file that no longer holds what it held (one that was missing is removed), each
  // under its folder's lock like any writer of a shared file; true when all are as they were.
  bool Restore() const;

 private:
  struct Entry {
    std::string path;
    std::optional<std::string> bytes;  // nullopt: missing, or unreadable when `readable` is false
    bool readable = true;
  };
  std::vector<Entry> m_entries;
};

}  // namespace plat
