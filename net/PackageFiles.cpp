/*
 * Extracts ZIP packages into a folder, hashes files with MD5, and keeps two INI-style records: the
 * list of extracted names and a package's file information. UnzipAll first reads the whole central
 * directory, sanitising each name and checking the item and byte caps, and writes nothing when a
 * cap is exceeded. Only then does a second pass walk the entries in the same order, creating
 * folders and files through descriptors opened below the destination, with O_NOFOLLOW on each
 * segment. The success flag is only ever cleared, never set, so the caller must initialise it.
 */
#include "net/PackageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <minizip/unzip.h>
#include <openssl/evp.h>

#include "net/CryptoToolkit.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

namespace net {

namespace {

// SanitizeZipName refuses a name whose UTF-16 form is longer than this.
constexpr size_t kMaxNameUnits = 259;  // UTF-16 units of an item name
constexpr size_t kBlock = 16384;

// One central-directory record from the first pass; the second pass pairs items with entries by
// position, refused ones included.
struct Item {
  std::string name;  // sanitised; empty when refused
  bool folder = false;
  bool readOnly = false;
  bool executable = false;
  uint64_t size = 0;
  time_t modified = 0;
  time_t accessed = 0;
};

// host is the high byte of the version-made-by field; for these codes the low byte of the external
// attributes holds FAT flags, otherwise the high 16 bits hold a Unix mode.
bool IsWindowsHost(unsigned host) {
  return host == 0 || host == 7 || host == 11 || host == 14;
}

// The DOS date is read as local time, and tm_isdst -1 lets mktime settle daylight saving; tm_mon
// is passed through, so it must already be zero-based.
time_t DosTime(const tm_unz& d) {
  std::tm t{};
  t.tm_year = static_cast<int>(d.tm_year) - 1900;
  t.tm_mon = static_cast<int>(d.tm_mon);
  t.tm_mday = static_cast<int>(d.tm_mday);
  t.tm_hour = static_cast<int>(d.tm_hour);
  t.tm_min = static_cast<int>(d.tm_min);
  t.tm_sec = static_cast<int>(d.tm_sec);
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Little-endian: the bytes 01 00 00 80 give 0x80000001.
uint32_t Le32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The Info-ZIP extended timestamp ("UT") overrides the DOS times: modified (bit 0), accessed (bit 1).
void ApplyExtendedTimes(const std::vector<unsigned char>& extra, Item& item) {
  size_t pos = 0;
  // Each extra block is a 2-byte id, a 2-byte length and its data; a block running past the end
  // stops the scan and keeps any times already applied.
  while (pos + 4 <= extra.size()) {
    const unsigned id = extra[pos] | extra[pos + 1] << 8;
    const size_t size = extra[pos + 2] | extra[pos + 3] << 8;
    const size_t data = pos + 4;
    if (data + size > extra.size())
      return;
    if (id == 0x5455 && size >= 1) {
      const unsigned flags = extra[data];
      size_t at = data + 1;
      const size_t end = data + size;
      if ((flags & 1) && at + 4 <= end) {
        // The stamp is signed 32-bit seconds, so 0xFFFFFFFF reads as -1, not 4294967295.
        item.modified = static_cast<time_t>(static_cast<int32_t>(Le32(&extra[at])));
        at += 4;
      }
      if ((flags & 2) && at + 4 <= end)
        item.accessed = static_cast<time_t>(static_cast<int32_t>(Le32(&extra[at])));
    }
    pos = data + size;
  }
}

// Empty segments are dropped, so "a//b/" gives {"a","b"} and "/" gives nothing.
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
  // The root is duplicated so the loop can close every descriptor it leaves behind without closing
  // the caller's root; with count 0 the duplicate itself comes back.
  int fd = ::dup(root);
  for (size_t i = 0; i < count && fd >= 0; ++i) {
    // An existing entry is accepted here, but openat then fails unless it is a real directory,
    // since O_DIRECTORY with O_NOFOLLOW rejects files and links; a failed openat returns -1 and
    // ends the loop.
    if (::mkdirat(fd, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
      ::close(fd);
      return -1;
    }
    const int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  return fd;
}

bool ExtractFile(unzFile zip, int root, const Item& item) {
  const std::vector<std::string> parts = Parts(item.name);
  if (parts.empty())
    return false;
  // Every segment but the last names a folder, created when missing.
  const int folder = OpenFolder(root, parts, parts.size() - 1);
  if (folder < 0)
    return false;
  const char* leaf = parts.back().c_str();
  ::unlinkat(folder, leaf, 0);  // an existing target (or a link planted there) goes first
  // O_EXCL with O_NOFOLLOW fails if anything reappears at the name after the unlink instead of
  // writing through it; the file starts at 0600 and gets its final mode only after writing.
  const int fd = ::openat(folder, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && unzOpenCurrentFile(zip) == UNZ_OK;
  if (ok) {
    std::vector<char> buffer(kBlock);
    uint64_t written = 0;
    for (;;) {
      const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
      if (n == 0)
        break;
      // A broken stream, or more bytes than the item declared: the item fails.
      if (n < 0 || written + static_cast<uint64_t>(n) > item.size ||
          ::write(fd, buffer.data(), static_cast<size_t>(n)) != n) {
        ok = false;
        break;
      }
      written += static_cast<uint64_t>(n);
    }
    // Closing the entry also reports a CRC mismatch, and an item shorter than its declared size
    // fails too.
    ok = unzCloseCurrentFile(zip) == UNZ_OK && ok && written == item.size;
  }
  if (fd >= 0) {
    // A read-only executable item gets 0444 | 0111 = 0555.
    const mode_t mode = (item.readOnly ? 0444 : 0644) | (item.executable ? 0111 : 0);
    ::fchmod(fd, mode);
    // futimens takes the access time first, then the modification time.
    const timespec times[2] = {{item.accessed, 0}, {item.modified, 0}};
    ::futimens(fd, times);
    ::close(fd);
  }
  // A failed item leaves no partial file behind.
  if (!ok)
    ::unlinkat(folder, leaf, 0);
  ::close(folder);
  return ok;
}

}  // namespace

std::string GetFileMd5(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // "-1" stands in for the digest whenever the file cannot be opened or read or hashing fails.
  if (!f)
    return "-1";
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1;
  char buffer[1024];
  size_t n;
  while (ok && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    ok = EVP_DigestUpdate(ctx, buffer, n) == 1;
  // A read error ends the loop just like end of file, so ferror tells the two apart.
  ok = ok && !std::ferror(f);
  std::fclose(f);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1 && length == 16;
  EVP_MD_CTX_free(ctx);
  return ok ? CryptoToolkit::Hex(digest, 16) : "-1";
}

// Returns the cleaned relative name, or empty to refuse it; a trailing '/' that marks a folder is
// kept.
std::string SanitizeZipName(const std::string& raw) {
  if (raw.empty())
    return {};
  // UTF-8 only: a name that does not survive the round trip is not.
  const std::u16string wide = plat::Utf8ToUtf16(raw);
  if (plat::Utf16ToUtf8(wide) != raw || wide.size() > kMaxNameUnits)
    return {};
  std::string name = raw;
  // Backslashes count as separators before the checks, so "\evil" and "C:\x" are refused as rooted
  // names.
  for (char& c : name) {
    if (c == '\\')
      c = '/';
  }
  if (name[0] == '/' || (name.size() >= 2 && name[1] == ':'))
    return {};
  std::string out;
  // "a/./b" becomes "a/b", while any ".." segment refuses the whole name rather than being
  // resolved.
  for (const std::string& part : Parts(name)) {
    if (part == "..")
      return {};
    if (part == ".")
      continue;
    if (!out.empty())
      out += '/';
    out += part;
  }
  // A name made only of slashes and dots, such as "./", is refused.
  if (out.empty())
    return {};
  if (name.back() == '/')
    out += '/';
  return out;
}

// Returns the number of records read in the first pass, refused ones included; names gets only the
// accepted names, taken before extraction, so it is filled even when writing later fails.
size_t UnzipAll(std::vector<std::string>& names, const std::string& zipPath, const std::string& destFolder,
                bool& success, const UnzipLimits& limits) {
  names.clear();
  if (zipPath.empty() || destFolder.empty())
    return 0;
  unzFile zip = unzOpen64(zipPath.c_str());
  if (!zip)
    return 0;

  // First pass: read every record and check the caps, before anything is written.
  std::vector<Item> items;
  uint64_t total = 0;
  bool overLimits = false;
  int r = unzGoToFirstFile(zip);
  for (; r == UNZ_OK; r = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    r = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (r != UNZ_OK)
      break;
    // The second call fills buffers sized from the lengths the first call reported.
    std::string raw(info.size_filename, '\0');
    std::vector<unsigned char> extra(info.size_file_extra);
    r = unzGetCurrentFileInfo64(zip, &info, raw.data(), static_cast<uLong>(raw.size()), extra.data(),
                                static_cast<uLong>(extra.size()), nullptr, 0);
    if (r != UNZ_OK)
      break;
    // An embedded NUL would cut the name short wherever it is used as a C string, so such a name
    // is refused.
    if (raw.find('\0') != std::string::npos)
      raw.clear();
    Item item;
    item.name = SanitizeZipName(raw);
    const unsigned host = static_cast<unsigned>(info.version >> 8);
    const uint32_t attributes = static_cast<uint32_t>(info.external_fa);
    if (IsWindowsHost(host)) {
      // FAT attributes: 0x01 is read-only and 0x10 is directory.
      item.readOnly = attributes & 0x01;
      item.folder = attributes & 0x10;
    } else {
      // Bit 30 is S_IFDIR (040000 << 16), bit 23 the owner-write bit (0200 << 16) and bit 22 the
      // owner-execute bit (0100 << 16).
      const mode_t mode = attributes >> 16;
      if (S_ISLNK(mode))
        item.name.clear();  // links are refused
      item.folder = attributes & (uint32_t{1} << 30);
      item.readOnly = !(attributes & (uint32_t{1} << 23));
      item.executable = attributes & (uint32_t{1} << 22);
    }
    if (!item.name.empty() && item.name.back() == '/') {
      item.folder = true;
      item.name.pop_back();
    }
    item.size = info.uncompressed_size;
    item.modified = item.accessed = DosTime(info.tmu_date);
    ApplyExtendedTimes(extra, item);
    // Folders count toward no byte cap; a file over maxItemBytes marks the archive over its limits
    // but reading goes on.
    if (!item.folder) {
      total += item.size;
      overLimits = overLimits || item.size > limits.maxItemBytes;
    }
    items.push_back(std::move(item));
    // The record that crosses a cap is already kept, so the returned count can reach maxItems + 1.
    if (items.size() > limits.maxItems || total > limits.maxTotalBytes) {
      overLimits = true;
      break;
    }
  }

  // A directory that cannot be read to its end leaves items unseen.
  if (r != UNZ_END_OF_LIST_OF_FILE && !overLimits)
    success = false;
  // Each refused name clears success, though the other items are still extracted.
  for (const Item& item : items) {
    if (!item.name.empty())
      names.push_back(item.name);
    else
      success = false;
  }
  if (overLimits || items.empty()) {
    if (overLimits)
      success = false;
    unzClose(zip);
    return items.size();
  }

  // The destination is created with 0700 when missing; its own path is opened normally, and only
  // the segments below it are opened without following links.
  plat::MakeFolders(destFolder, 0700);
  const int root = ::open(destFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0)
    success = false;
  size_t index = 0;
  // items[index] matches the current entry because both passes start at the first file and the
  // first pass kept one item per entry it read.
  for (int r = unzGoToFirstFile(zip); r == UNZ_OK && index < items.size() && root >= 0;
       r = unzGoToNextFile(zip), ++index) {
    const Item& item = items[index];
    if (item.name.empty())
      continue;
    bool ok;
    // Folder entries are only created; their attributes and times are not applied.
    if (item.folder) {
      const std::vector<std::string> parts = Parts(item.name);
      const int fd = OpenFolder(root, parts, parts.size());
      ok = fd >= 0;
      if (fd >= 0)
        ::close(fd);
    } else {
      ok = ExtractFile(zip, root, item);
    }
    if (!ok)
      success = false;
  }
  if (root >= 0)
    ::close(root);
  unzClose(zip);
  return items.size();
}

// A list counts as ready only once it holds a non-empty ExtractTime.
bool IsExtractListReady(const std::string& path) {
  return !path.empty() && plat::FileExists(path) &&
         !plat::GetProfileString(path, "COMMON", "ExtractTime", "").empty();
}

void WriteExtractList(const std::string& path, const std::vector<std::string>& names,
                      const plat::LocalTime& t) {
  if (path.empty() || names.empty())
    return;
  ::unlink(path.c_str());
  plat::WriteProfileString(path, "COMMON", "ExtractTime",
                           plat::FormatC("%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                                         t.minute, t.second, t.millisecond));
  // Keys are FileIndex_0, FileIndex_1 and so on, numbered by position in names.
  for (size_t i = 0; i < names.size(); ++i) {
    if (!names[i].empty())
      plat::WriteProfileString(path, "FILELIST", plat::FormatC("%s_%d", "FileIndex", static_cast<int>(i)),
                               names[i]);
  }
}

void ReadExtractList(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  if (path.empty())
    return;
  plat::GetProfileString(path, "COMMON", "ExtractTime", "");
  // Reading stops at the first missing or empty FileIndex_i key.
  for (int i = 0;; ++i) {
    std::string name = plat::GetProfileString(path, "FILELIST", plat::FormatC("%s_%d", "FileIndex", i), "");
    if (name.empty())
      break;
    names.push_back(std::move(name));
  }
}

namespace {
// This order must match the member order of the pointer arrays in WritePackageInfo and
// ReadPackageInfo.
constexpr std::string_view kPackageKeys[] = {"Dir", "FileName", "Version", "HashValue", "FileSize"};
}

void WritePackageInfo(const std::string& path, const core::SFileInfo& info) {
  const std::u16string* values[] = {&info.Dir, &info.FileName, &info.Version, &info.HashValue,
                                    &info.FileSize};
  for (size_t i = 0; i < std::size(kPackageKeys); ++i)
    plat::WriteProfileString(path, "PACKAGE", kPackageKeys[i], plat::Utf16ToUtf8(*values[i]));
}

bool ReadPackageInfo(const std::string& path, core::SFileInfo& info) {
  std::u16string* values[] = {&info.Dir, &info.FileName, &info.Version, &info.HashValue, &info.FileSize};
  for (size_t i = 0; i < std::size(kPackageKeys); ++i)
    *values[i] = plat::Utf8ToUtf16(plat::GetProfileString(path, "PACKAGE", kPackageKeys[i], ""));
  // Missing keys read as empty strings, and the info counts as read only when Version is
  // non-empty.
  return !info.Version.empty();
}

}  // namespace net
