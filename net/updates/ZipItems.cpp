/*
 * Reads a zip's central directory with minizip into ZipItem records and streams single items back
 * on request. The constructor walks the directory entries once and keeps each entry's directory
 * position, so Read can jump straight back to it. The walk stops at the first limit crossed, and
 * m_complete is set only when it reached the end of the list within the limits. Read and the
 * destructor use the one open minizip handle kept in m_zip.
 */
#include "net/updates/ZipItems.h"

#include <sys/stat.h>

#include <minizip/unzip.h>

#include "net/updates/PackageFiles.h"

namespace net {

namespace {

// Read hands the sink at most this many bytes per call.
constexpr size_t kBlock = 16384;

bool IsWindowsHost(unsigned host) {
  // For the listed hosts, the external attributes are read as DOS attribute bits. For any other
  // host, the upper 16 bits are taken as a Unix mode.
  return host == 0 || host == 7 || host == 11 || host == 14;
}

time_t DosTime(const tm_unz& d) {
  std::tm t{};
  // minizip gives the full year while mktime wants years since 1900; the month is zero-based in
  // both.
  t.tm_year = static_cast<int>(d.tm_year) - 1900;
  t.tm_mon = static_cast<int>(d.tm_mon);
  t.tm_mday = static_cast<int>(d.tm_mday);
  t.tm_hour = static_cast<int>(d.tm_hour);
  t.tm_min = static_cast<int>(d.tm_min);
  t.tm_sec = static_cast<int>(d.tm_sec);
  // A value of -1 lets mktime decide on daylight saving for the local time zone.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

uint32_t Le32(const unsigned char* p) {
  // The bytes are read little-endian: 0x10 0x00 0x00 0x00 give 16.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The Info-ZIP extended timestamp ("UT") overrides the DOS times: modified (bit 0), accessed (bit 1).
void ApplyExtendedTimes(const std::vector<unsigned char>& extra, ZipItem& item) {
  size_t pos = 0;
  while (pos + 4 <= extra.size()) {
    // Each extra field is a 2-byte id and a 2-byte size, both little-endian, followed by `size`
    // bytes of data.
    const unsigned id = extra[pos] | extra[pos + 1] << 8;
    const size_t size = extra[pos + 2] | extra[pos + 3] << 8;
    const size_t data = pos + 4;
    // A field that runs past the end stops the parsing; any times already set stay as they are.
    if (data + size > extra.size())
      return;
    if (id == 0x5455 && size >= 1) {
      const unsigned flags = extra[data];
      size_t at = data + 1;
      const size_t end = data + size;
      if ((flags & 1) && at + 4 <= end) {
        // The stored value is a signed 32-bit count of seconds, so it is sign-extended before
        // being widened to time_t.
        item.modified = static_cast<time_t>(static_cast<int32_t>(Le32(&extra[at])));
        at += 4;
      }
      if ((flags & 2) && at + 4 <= end)
        item.accessed = static_cast<time_t>(static_cast<int32_t>(Le32(&extra[at])));
    }
    pos = data + size;
  }
}

}  // namespace

ZipItems::ZipItems(const std::string& zipPath, const UnzipLimits& limits) {
  unzFile zip = zipPath.empty() ? nullptr : unzOpen64(zipPath.c_str());
  m_zip = zip;
  if (!zip)
    return;
  uint64_t total = 0;
  int r = unzGoToFirstFile(zip);
  for (; r == UNZ_OK; r = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    r = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (r != UNZ_OK)
      break;
    std::string raw(info.size_filename, '\0');
    std::vector<unsigned char> extra(info.size_file_extra);
    // The first call only learned the lengths; this second call fills buffers sized from them.
    r = unzGetCurrentFileInfo64(zip, &info, raw.data(), static_cast<uLong>(raw.size()), extra.data(),
                                static_cast<uLong>(extra.size()), nullptr, 0);
    if (r != UNZ_OK)
      break;
    unz64_file_pos pos{};
    if (unzGetFilePos64(zip, &pos) != UNZ_OK) {
      r = UNZ_ERRNO;
      break;
    }
    m_positions.push_back(pos.pos_in_zip_directory);
    m_numbers.push_back(pos.num_of_file);
    // A name with an embedded NUL is emptied, which marks the item as refused.
    if (raw.find('\0') != std::string::npos)
      raw.clear();
    ZipItem item;
    item.name = SanitizeZipName(raw);
    const unsigned host = static_cast<unsigned>(info.version >> 8);
    const uint32_t attributes = static_cast<uint32_t>(info.external_fa);
    if (IsWindowsHost(host)) {
      item.readOnly = attributes & 0x01;
      item.folder = attributes & 0x10;
    } else {
      const mode_t mode = attributes >> 16;
      if (S_ISLNK(mode))
        item.name.clear();  // links are refused
      // The attributes hold the Unix mode shifted left by 16. Bit 30 is the mode's directory type
      // bit, bit 23 its owner-write bit and bit 22 its owner-execute bit.
      item.folder = attributes & (uint32_t{1} << 30);
      item.readOnly = !(attributes & (uint32_t{1} << 23));
      item.executable = attributes & (uint32_t{1} << 22);
    }
    // A trailing '/' also marks a folder, whatever the attributes say, and is dropped from the
    // name.
    if (!item.name.empty() && item.name.back() == '/') {
      item.folder = true;
      item.name.pop_back();
    }
    item.size = info.uncompressed_size;
    item.modified = item.accessed = DosTime(info.tmu_date);
    ApplyExtendedTimes(extra, item);
    // Folders count toward neither the per-item nor the total byte limit, but they do count toward
    // maxItems.
    if (!item.folder) {
      total += item.size;
      m_overLimits = m_overLimits || item.size > limits.maxItemBytes;
    }
    m_items.push_back(std::move(item));
    // The item that crosses maxItems or the total is still kept in m_items before the walk stops.
    if (m_items.size() > limits.maxItems || total > limits.maxTotalBytes) {
      m_overLimits = true;
      break;
    }
  }
  // UNZ_END_OF_LIST_OF_FILE is the normal end of the walk; any other code leaves the directory
  // incomplete.
  m_complete = r == UNZ_END_OF_LIST_OF_FILE && !m_overLimits;
}

ZipItems::~ZipItems() {
  if (m_zip)
    unzClose(static_cast<unzFile>(m_zip));
}

bool ZipItems::Read(size_t index, const std::function<bool(std::string_view block)>& sink) {
  unzFile zip = static_cast<unzFile>(m_zip);
  if (!zip || index >= m_items.size())
    return false;
  // Jumping by the saved directory position reaches item `index` without walking the directory
  // again.
  unz64_file_pos pos{m_positions[index], m_numbers[index]};
  if (unzGoToFilePos64(zip, &pos) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
    return false;
  // With a declared size of 10, a stream yielding 12 bytes fails at the block that crosses 10, and
  // one yielding 8 fails the final read == size test.
  const uint64_t size = m_items[index].size;
  std::vector<char> buffer(kBlock);
  uint64_t read = 0;
  bool ok = true;
  for (;;) {
    // `n` is the byte count of one block, and 0 at the end of the item's data.
    const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n == 0)
      break;
    // A broken stream, or more bytes than the item declared: the item fails.
    if (n < 0 || read + static_cast<uint64_t>(n) > size ||
        !sink(std::string_view(buffer.data(), static_cast<size_t>(n)))) {
      ok = false;
      break;
    }
    read += static_cast<uint64_t>(n);
  }
  // Closing checks the CRC of an item read to its end.
  return unzCloseCurrentFile(zip) == UNZ_OK && ok && read == size;
}

}  // namespace net
