#pragma once
// The download folder (backup/download/<folder>/<version>/<file>) holds a package only while the job
// that downloads it runs: once the package is installed, waits unpacked in the unzip folder for the
// next start, or is refused, nothing needs it, and a server that names a new version at every offer
// would otherwise fill the disk (up to 2 GiB an offer). The package records of installed components
// ("FileInfo.ini") stay. A job holds its package file locked, so that the start of another program on
// the same folder leaves a download in progress alone.
#include <string>

namespace net {

// The name of a package's record beside it, which stays.
inline constexpr const char* kPackageRecordFile = "FileInfo.ini";

// Job side, on the package file it has just created: holds the file for the job (until it is closed).
void HoldPackageFile(int fd);

// Job side: removes the package at `path` below `downloadDir`, then its version folder and its folder
// when nothing else is left in them.
void RemoveDownloadedPackage(const std::string& downloadDir, const std::string& path);

// Start side: removes every package below `downloadDir` that no job holds (what a job killed during
// its download left), each with its folders when they are left empty, and logs each removal.
void ClearDownloadFolder(const std::string& downloadDir);

}  // namespace net
