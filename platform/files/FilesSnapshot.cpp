/*
 * Records each file's bytes at construction and can later write them back. A file read as missing
 * is remembered without bytes and removed on restore; one unreadable for another reason is marked
 * so, which fails MayChangeAll and is skipped by Restore.
 */
#include "platform/files/FilesSnapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/Files.h"

namespace plat {

FilesSnapshot::FilesSnapshot(std::vector<std::string> paths) {
  for (std::string& path : paths) {
    Entry entry;
    bool missing = false;
    entry.bytes = ReadWholeFile(path, &missing);
    entry.readable = entry.bytes.has_value() || missing;
    entry.path = std::move(path);
    m_entries.push_back(std::move(entry));
  }
}

bool FilesSnapshot::MayChangeAll() const {
  for (const Entry& entry : m_entries) {
    if (!entry.readable)
      return false;
    const bool may = entry.bytes ? MayWriteFile(entry.path)
                                 : ::faccessat(AT_FDCWD, FolderOf(entry.path).c_str(), W_OK, AT_EACCESS) == 0;
    if (!may)
      return false;
  }
  return true;
}

bool FilesSnapshot::Restore() const {
  bool all = true;
  for (const Entry& entry : m_entries) {
    if (!entry.readable)
      continue;  // never read, so never written by the change either
    bool missing = false;
    const std::optional<std::string> now = ReadWholeFile(entry.path, &missing);
    // Files that still match their snapshot are left alone, so Restore touches only what changed.
    if (entry.bytes ? now == entry.bytes : missing)
      continue;
    if (!entry.bytes) {
      FileLock lock(FolderOf(entry.path));
      // ENOENT counts as success: the file is already gone.
      all &= lock.Held() && (::unlink(entry.path.c_str()) == 0 || errno == ENOENT);
      continue;
    }
    // 0600 matters only if the file vanished meanwhile; otherwise UpdateFile keeps its existing
    // mode.
    all &= UpdateFile(entry.path, 0600, [&](std::string& bytes, bool) {
      bytes = *entry.bytes;
      return true;
    });
  }
  return all;
}

}  // namespace plat
