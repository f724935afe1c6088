#pragma once
// What Version.ini records of an installed component, as the sync and the updates of the next start
// use it: the version, file name and hash of the installed package (CDurCfg::PutFileInfo), and the
// highest version ever installed ("HighestVersion"), below which no package of the component is taken,
// also when the component's file is gone and the sync asks the server for the whole package.
#include <string>
#include <string_view>

#include "core/settings/DurCfg.h"

namespace net {

// The key of a component's Version.ini section that keeps its highest version ever installed.
inline constexpr const char* kHighestVersionKey = "HighestVersion";

// The oldest version a package of component `index` may have: the highest of `known` (the version the
// caller has, which may be the whole-package version) and of what Version.ini records as the
// component's version and its highest version, read from the file. A text that is no version of the
// program does not count for the program.
std::u16string VersionFloor(int index, std::u16string_view known);

// Records the installed package `info` of component `index`, installed as `fileName`, in Version.ini
// and in its FileInfo.ini (under `versionFolder` of the download folder), and raises the component's
// highest version to the package's. What could not be recorded is logged at level 2 with `who` in
// front, saying what was recorded and what was not. True when Version.ini holds the package (also when
// its FileInfo.ini could not be written).
bool RecordInstalledPackage(const std::string& who, int index, const core::SFileInfo& info,
                            std::u16string_view versionFolder, std::u16string_view fileName);

}  // namespace net
