#pragma once
// The system names and folders that the library reports, in their Linux form: the computer's host
// name, the system library folder "/usr/lib", the user's login name, the kernel release as a
// version number (major | minor << 8 | patch << 16), the user's configuration folder in place of
// the Windows folder, and disk figures of a file system.
#include <cstdint>
#include <string>

namespace olvix {

std::u16string ComputerName();
std::u16string SystemFolder();
std::u16string UserName();
std::u16string SystemVersion();
std::u16string WindowsFolder();
// The version number of a kernel release text such as "6.1.0-18-amd64".
uint32_t VersionNumberOf(const std::string& release);

enum class DiskFigure {
  kSectorsPerCluster = 0,
  kBytesPerSector = 1,
  kFreeClusters = 2,
  kTotalClusters = 3,
};
// The figure of the file system that holds `path` (a cluster is one file-system block, counted in
// 512-byte sectors when the block size allows); 0 when the path cannot be queried; clamped to the
// 32-bit range.
int32_t DiskSpaceFigure(const std::string& path, DiskFigure figure);

}  // namespace olvix
