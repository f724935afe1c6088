/*
 * Unpacks zip packages into a destination folder and writes and reads the INI extraction lists
 * that hand the unpacked files on. UnzipAll reads the zip directory through ZipItems and lists the
 * wanted names. Only when the directory is within the limits and not empty does it create folders
 * and files through OpenFolder and ExtractFile, which walk down from one open root descriptor with
 * O_NOFOLLOW at each step. UnzipNamed restricts UnzipAll to a fixed set of names. WriteExtractList
 * builds its whole text with ExtractListText and writes it in one step; ReadExtractList and
 * ReadPackageInfo read the same keys back.
 */
#include "net/updates/PackageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <set>

#include "net/certificates/CryptoToolkit.h"
#include "net/programfiles/ComponentInstall.h"
#include "net/programfiles/FileDigest.h"
#include "platform/files/Files.h"
#include "platform/files/IniFile.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"

namespace net {

namespace {

// Compared with the UTF-16 length, so the UTF-8 byte length may be larger.
constexpr size_t kMaxNameUnits = 259;  // UTF-16 units of an item name

// Splits on '/' and drops empty parts: "a//b/" gives {"a", "b"}, while "" and "/" give none.
std::vector<std::string> Parts(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t slash = name.find('/', start);
    const std::string part =
        name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty())
      parts.push_back(part);
    if (slash == std::string::npos)
      break;
    start = slash + 1;
  }
  return parts;
}

// Opens (making when missing) the folder `parts` below `root`, never through a symbolic link.
int OpenFolder(int root, const std::vector<std::string>& parts, size_t count) {
  // Works on a duplicate so the caller's root stays open; with `count` 0 the duplicate itself is
  // returned.
  int fd = ::dup(root);
  for (size_t i = 0; i < count && fd >= 0; ++i) {
    // EEXIST is accepted because the entry may already be the folder; openat with O_DIRECTORY then
    // rejects a file, and O_NOFOLLOW a link.
    if (::mkdirat(fd, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
      ::close(fd);
      return -1;
    }
    const int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    // A failed openat gives -1, which ends the loop and is returned.
    fd = next;
  }
  return fd;
}

bool ExtractFile(ZipItems& zip, size_t index, int root) {
  const ZipItem& item = zip.Items()[index];
  const std::vector<std::string> parts = Parts(item.name);
  if (parts.empty())
    return false;
  // Only the parent folders are opened; the last part is the file.
  const int folder = OpenFolder(root, parts, parts.size() - 1);
  if (folder < 0)
    return false;
  const char* leaf = parts.back().c_str();
  ::unlinkat(folder, leaf, 0);  // an existing target (or a link planted there) goes first
  // After the unlink, O_EXCL with O_NOFOLLOW makes the file always new here, never an existing
  // file or a link's target.
  const int fd = ::openat(folder, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // A short write stops Read and fails the item.
  bool ok = fd >= 0 && zip.Read(index, [fd](std::string_view block) {
    return ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
  });
  if (fd >= 0) {
    // E.g. a read-only executable item gets 0444 | 0111 = 0555, a plain one 0644.
    const mode_t mode = (item.readOnly ? 0444 : 0644) | (item.executable ? 0111 : 0);
    ::fchmod(fd, mode);
    const timespec times[2] = {{item.accessed, 0}, {item.modified, 0}};
    ::futimens(fd, times);
    ::close(fd);
  }
  if (!ok)
    ::unlinkat(folder, leaf, 0);
  ::close(folder);
  return ok;
}

}  // namespace

std::string GetFileMd5(const std::string& path) {
  const int fd = plat::OpenRegularFile(path);
  const std::string hex = DescriptorMd5(fd);
  if (fd >= 0)
    ::close(fd);
  // An empty digest, from an unreadable file among others, is reported as "-1".
  return hex.empty() ? "-1" : hex;
}

std::string SanitizeZipName(const std::string& raw) {
  if (raw.empty())
    return {};
  // UTF-8 only: a name that does not survive the round trip is not.
  const std::u16string wide = plat::Utf8ToUtf16(raw);
  // A name that is not valid UTF-8 fails the round trip and is refused.
  if (plat::Utf16ToUtf8(wide) != raw || wide.size() > kMaxNameUnits)
    return {};
  std::string name = raw;
  for (char& c : name) {
    if (c == '\\')
      c = '/';
  }
  // Checked after backslashes became slashes, so "\x" is absolute too; "C:x" is a drive prefix.
  if (name[0] == '/' || (name.size() >= 2 && name[1] == ':'))
    return {};
  std::string out;
  // "a/./b\c" gives "a/b/c"; a ".." part refuses the whole name instead of being resolved.
  for (const std::string& part : Parts(name)) {
    if (part == "..")
      return {};
    if (part == ".")
      continue;
    if (!out.empty())
      out += '/';
    out += part;
  }
  if (out.empty())
    return {};
  // A trailing slash is kept; it marks a folder item.
  if (name.back() == '/')
    out += '/';
  return out;
}

size_t UnzipAll(std::vector<std::string>& names, const std::string& zipPath, const std::string& destFolder,
                bool& success, const UnzipLimits& limits,
                const std::function<bool(const std::string&)>& wanted) {
  names.clear();
  if (zipPath.empty() || destFolder.empty())
    return 0;
  // The directory is read and checked against the caps before anything is written.
  ZipItems zip(zipPath, limits);
  if (!zip.IsOpen())
    return 0;
  const std::vector<ZipItem>& items = zip.Items();
  if (!zip.Complete())
    success = false;  // over the limits, or a directory that cannot be read to its end leaves items unseen
  // Names are listed even over the limits, so the caller sees what the package holds.
  for (const ZipItem& item : items) {
    if (item.name.empty())
      success = false;
    else if (!wanted || wanted(item.name))
      names.push_back(item.name);
  }
  // Over the limits the names and count are returned with nothing written.
  if (zip.OverLimits() || items.empty())
    return items.size();

  // Its result is ignored; a folder that cannot be made shows up when open fails.
  plat::MakeFolders(destFolder, 0700);
  const int root = ::open(destFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0)
    success = false;
  for (size_t index = 0; index < items.size() && root >= 0; ++index) {
    const ZipItem& item = items[index];
    // The same filter as the listing, so only listed items are written.
    if (item.name.empty() || (wanted && !wanted(item.name)))
      continue;
    bool ok;
    if (item.folder) {
      const std::vector<std::string> parts = Parts(item.name);
      const int fd = OpenFolder(root, parts, parts.size());
      ok = fd >= 0;
      if (fd >= 0)
        ::close(fd);
    } else {
      ok = ExtractFile(zip, index, root);
    }
    if (!ok)
      success = false;
  }
  if (root >= 0)
    ::close(root);
  return items.size();
}

bool UnzipNamed(const std::string& zipPath, const std::string& destFolder,
                const std::vector<std::string>& names) {
  const std::set<std::string> wanted(names.begin(), names.end());
  std::vector<std::string> extracted;
  bool success = true;
  UnzipAll(extracted, zipPath, destFolder, success, {},
           [&](const std::string& name) { return wanted.count(name) > 0; });
  // A requested name missing from the zip leaves the count short and fails, even when every
  // present one was extracted.
  return success && extracted.size() == names.size();
}

bool IsExtractListReady(const std::string& path) {
  return !path.empty() && plat::FileExists(path) &&
         !plat::GetProfileString(path, "COMMON", "ExtractTime", "").empty();
}

namespace {
// In the same order as the `values` arrays of ExtractListText and ReadPackageInfo.
constexpr std::string_view kPackageKeys[] = {"Dir", "FileName", "Version", "HashValue", "FileSize"};
}

std::string ExtractListText(std::string_view commonKey, std::string_view commonValue,
                            const std::vector<std::string>& names, const core::SFileInfo* package) {
  bool oneLine = true;
  auto line = [&oneLine](std::string_view key, std::string_view value) {
    // A value with a line break would add lines of its own to the list, so it empties the whole
    // text.
    oneLine = oneLine && value.find_first_of("\r\n") == std::string_view::npos;
    return std::string(key) + "=" + std::string(value) + "\n";
  };
  std::string text = "[COMMON]\n" + line(commonKey, commonValue) + "[FILELIST]\n";
  for (size_t i = 0; i < names.size(); ++i) {
    // The index stays the name's position, so an empty name leaves a gap, and ReadExtractList
    // stops at the first gap.
    if (!names[i].empty())
      text += line(plat::FormatC("%s_%d", "FileIndex", static_cast<int>(i)), names[i]);
  }
  if (package) {
    const std::u16string* values[] = {&package->Dir, &package->FileName, &package->Version,
                                      &package->HashValue, &package->FileSize};
    text += "[PACKAGE]\n";
    for (size_t i = 0; i < std::size(kPackageKeys); ++i)
      text += line(kPackageKeys[i], plat::Utf16ToUtf8(*values[i]));
  }
  return oneLine ? plat::Utf8ToCp949(text) : std::string();
}

bool WriteExtractList(const std::string& path, const std::vector<std::string>& names,
                      const plat::LocalTime& t, const core::SFileInfo* package) {
  // Nothing to hand on is no failure.
  if (path.empty() || names.empty())
    return true;
  const std::string time = plat::FormatC("%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                                         t.minute, t.second, t.millisecond);
  // A list written a key at a time would count as ready with its first name alone: a kill then left a
  // list that installs part of a package as the whole.
  const std::string text = ExtractListText("ExtractTime", time, names, package);
  if (text.empty() || !plat::WriteFileAtomically(path, text, 0600))
    return false;
  // Flushes the folder so the rename that makes the list ready lasts.
  SyncFolderOf(path);
  return true;
}

void ReadExtractList(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  if (path.empty())
    return;
  plat::GetProfileString(path, "COMMON", "ExtractTime", "");
  // Reads FileIndex_0, FileIndex_1, … until a name is empty or missing.
  for (int i = 0;; ++i) {
    std::string name = plat::GetProfileString(path, "FILELIST", plat::FormatC("%s_%d", "FileIndex", i), "");
    if (name.empty())
      break;
    names.push_back(std::move(name));
  }
}

bool ReadPackageInfo(const std::string& path, core::SFileInfo& info) {
  std::u16string* values[] = {&info.Dir, &info.FileName, &info.Version, &info.HashValue, &info.FileSize};
  for (size_t i = 0; i < std::size(kPackageKeys); ++i)
    *values[i] = plat::Utf8ToUtf16(plat::GetProfileString(path, "PACKAGE", kPackageKeys[i], ""));
  // Only the version decides; the other keys may be empty.
  return !info.Version.empty();
}

}  // namespace net
