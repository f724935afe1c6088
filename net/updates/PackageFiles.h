#pragma once
// Checking and unpacking a downloaded component package, and the extraction lists through which the
// packages of the program and of the companion service are handed to the updates that install them
// at the next start ("ComExtract.ini", "OrbalithExtract.ini" in the unzip folder).
//
// Extraction trusts nothing in the zip: an item whose name is absolute, carries a drive prefix, climbs
// with "..", is not UTF-8 or is too long, and an item that is a symbolic link, is refused and counts
// as failed. Sizes are capped per item and in total, and a package whose items would exceed the caps
// is refused before anything is written. Files are created under the destination folder only,
// without following links.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/DurCfg.h"
#include "net/updates/ZipItems.h"
#include "platform/time/Clock.h"

namespace net {

inline constexpr const char* kComExtractFile = "ComExtract.ini";
inline constexpr const char* kOrbalithExtractFile = "OrbalithExtract.ini";

// The MD5 digest of a file as 32 lower-case hex digits; "-1" when the file cannot be read.
std::string GetFileMd5(const std::string& path);

// Extracts every item of `zipPath` into `destFolder`. `names` receives the sanitised name of every
// item, in archive order (folders included, refused items left out); the result is the number of
// items looked at, refused ones included (0 when a path is empty, the zip cannot be opened or holds
// nothing). `success` turns false when any item failed or was refused, or the package is over the
// limits (then nothing is written); a call that looks at no item leaves it as the caller set it. With
// `wanted`, only the items it names are extracted and listed; the others are left in the zip.
size_t UnzipAll(std::vector<std::string>& names, const std::string& zipPath, const std::string& destFolder,
                bool& success, const UnzipLimits& limits = {},
                const std::function<bool(const std::string&)>& wanted = nullptr);

// Extracts exactly the items `names` of `zipPath` into `destFolder`; true when every one of them was
// there and extracted.
bool UnzipNamed(const std::string& zipPath, const std::string& destFolder,
                const std::vector<std::string>& names);

// The sanitised name of a zip item ('\' read as '/'), or empty when the item must be refused.
std::string SanitizeZipName(const std::string& raw);

// A list is ready when the file exists and [COMMON] ExtractTime is not empty.
bool IsExtractListReady(const std::string& path);
// The text of a list: [COMMON] `commonKey`=`commonValue`, [FILELIST] FileIndex_<position> for every
// non-empty name and, with `package`, the package it came from ([PACKAGE] Dir, FileName, Version,
// HashValue, FileSize), which the update records in Version.ini once its files are in place; empty
// when a value holds a line break. The self-update's journal has the same form.
std::string ExtractListText(std::string_view commonKey, std::string_view commonValue,
                            const std::vector<std::string>& names, const core::SFileInfo* package);
// With a path and at least one name: a new list with ExtractTime (`now`, local time), the names and
// the package, written in one step (a temporary file, flushed, renamed over the list), so a list that
// counts as ready is always whole; false when it could not be written. Otherwise nothing (true).
bool WriteExtractList(const std::string& path, const std::vector<std::string>& names,
                      const plat::LocalTime& now, const core::SFileInfo* package = nullptr);
// The names of [FILELIST] from FileIndex_0 up to the first missing or empty one.
void ReadExtractList(const std::string& path, std::vector<std::string>& names);

// The package a list came from; false when the list has no version.
bool ReadPackageInfo(const std::string& path, core::SFileInfo& info);

}  // namespace net
