/*
 * Builds a zip archive in memory with minizip by writing it to a unique temporary file, reading
 * that file back and deleting it. Each entry's DOS time, host system, attributes and optional
 * Info-ZIP time are set before its data is deflated.
 */
#include "tests/support/ZipBuilder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <minizip/zip.h>

namespace tvxtest {

std::string MakeZip(const std::vector<ZipEntry>& entries, const std::string& comment) {
  // mkstemp creates a file under a unique name and the descriptor is closed at once, so minizip
  // can create the archive under that name.
  char path[] = "/tmp/tvxzip-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0)
    throw std::runtime_error("mkstemp failed");
  ::close(fd);
  zipFile zip = zipOpen64(path, APPEND_STATUS_CREATE);
  if (!zip)
    throw std::runtime_error("zipOpen failed");
  for (const ZipEntry& e : entries) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = static_cast<uInt>(e.year);
    // ZipEntry months start at 1 and minizip's start at 0, as in struct tm, so May (5) becomes 4.
    info.tmz_date.tm_mon = static_cast<uInt>(e.month - 1);
    info.tmz_date.tm_mday = static_cast<uInt>(e.day);
    info.tmz_date.tm_hour = static_cast<uInt>(e.hour);
    info.tmz_date.tm_min = static_cast<uInt>(e.minute);
    info.tmz_date.tm_sec = static_cast<uInt>(e.second);
    uLong versionMadeBy = 20;  // host 0 (Windows)
    // A link is marked only by S_IFLNK in a Unix mode, so links always get host 3; the file type
    // and permissions go in the upper 16 bits of the external attributes.
    if (e.unixMade || e.kind == ZipEntry::Kind::Link) {
      versionMadeBy = (3u << 8) | 20;
      const uint32_t type = e.kind == ZipEntry::Kind::Link     ? S_IFLNK | 0777
                            : e.kind == ZipEntry::Kind::Folder ? S_IFDIR | 0755
                                                               : S_IFREG | e.unixMode;
      info.external_fa = static_cast<uLong>(type) << 16;
    } else {
      // DOS attribute bits: 0x01 read-only, 0x10 folder, 0x20 archive for a file.
      info.external_fa = (e.readOnly ? 0x01 : 0) | (e.kind == ZipEntry::Kind::Folder ? 0x10 : 0x20);
    }
    std::string extra;
    if (e.extendedModified >= 0) {
      const uint32_t t = static_cast<uint32_t>(e.extendedModified);
      extra = std::string("UT\x05\x00\x01", 5);
      // The time follows the field header as four little-endian bytes, so 0x01020304 gives 04 03
      // 02 01.
      for (int i = 0; i < 4; ++i)
        extra += static_cast<char>((t >> (8 * i)) & 0xFF);
    }
    // The same extra field goes into the local and the central header, and -MAX_WBITS asks for raw
    // deflate with no zlib wrapper.
    if (zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, extra.data(), static_cast<uInt>(extra.size()),
                                extra.data(), static_cast<uInt>(extra.size()), nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, versionMadeBy, 1u << 11 /* UTF-8 names */, 0) != ZIP_OK ||
        zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) != ZIP_OK ||
        zipCloseFileInZip(zip) != ZIP_OK)
      throw std::runtime_error("zip write failed");
  }
  zipClose(zip, comment.empty() ? nullptr : comment.c_str());
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  return bytes;
}

}  // namespace tvxtest
