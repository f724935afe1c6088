/*
 * Reports the host name, login name, kernel version and file-system figures through POSIX calls,
 * turning names into UTF-16 cut to 255 units. A failing call gives an empty text, "0" or 0 instead
 * of an error.
 */
#include "utilitylib/basic/SystemInfo.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/files/UserFolders.h"
#include "platform/text/Text.h"

namespace olvix {
namespace {

constexpr size_t kNameBuffer = 255;  // the names are cut where a 255-character buffer ends

std::u16string Cut(const std::string& utf8) {
  std::u16string text = plat::Utf8ToUtf16(utf8);
  if (text.size() > kNameBuffer)
    text.resize(kNameBuffer);
  return text;
}

int32_t Clamp(uint64_t value) {
  return static_cast<int32_t>(std::min<uint64_t>(value, std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::u16string ComputerName() {
  char name[256] = {};
  // One byte less than the buffer is passed, so the zero-filled last byte still ends the name when
  // a long host name is cut.
  if (gethostname(name, sizeof name - 1) != 0)
    return {};
  return Cut(name);
}

std::u16string SystemFolder() {
  return u"/usr/lib";
}

std::u16string UserName() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
    return {};
  return Cut(found->pw_name);
}

uint32_t VersionNumberOf(const std::string& release) {
  uint32_t parts[3] = {0, 0, 0};
  size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    uint32_t n = 0;
    size_t start = i;
    // Each part reads at most 5 digits and is capped at 255, and reading stops at the first
    // character after a part that is not a dot. "6.1.0-18-amd64" gives 6 | 1 << 8 | 0 << 16 = 262,
    // and "5.15" gives 5 | 15 << 8 = 3845.
    while (i < release.size() && release[i] >= '0' && release[i] <= '9' && i - start < 5)
      n = n * 10 + static_cast<uint32_t>(release[i++] - '0');
    parts[k] = std::min<uint32_t>(n, 255);
    if (i >= release.size() || release[i] != '.')
      break;
    ++i;
  }
  return parts[0] | parts[1] << 8 | parts[2] << 16;
}

std::u16string SystemVersion() {
  utsname info{};
  if (uname(&info) != 0)
    return u"0";
  return plat::Utf8ToUtf16(std::to_string(VersionNumberOf(info.release)));
}

std::u16string WindowsFolder() {
  return Cut(plat::ConfigHome());
}

int32_t DiskSpaceFigure(const std::string& path, DiskFigure figure) {
  struct statvfs info {};
  if (path.empty() || statvfs(path.c_str(), &info) != 0)
    return 0;
  const uint64_t block = info.f_frsize ? info.f_frsize : info.f_bsize;
  // A 4096-byte block counts as 8 sectors of 512 bytes. A block size that is not a multiple of
  // 512, such as 1000, counts as 1 sector of 1000 bytes.
  const uint64_t sectors = block % 512 == 0 && block >= 512 ? block / 512 : 1;
  switch (figure) {
    case DiskFigure::kSectorsPerCluster:
      return Clamp(sectors);
    case DiskFigure::kBytesPerSector:
      return Clamp(block / sectors);
    case DiskFigure::kFreeClusters:
      // f_bavail counts the blocks free to an unprivileged user, not every free block.
      return Clamp(info.f_bavail);
    case DiskFigure::kTotalClusters:
      return Clamp(info.f_blocks);
  }
  return 0;
}

}  // namespace olvix
