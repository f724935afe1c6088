#pragma once
// Zip packages for the sync tests, written with minizip: files, folders and links, as Windows or Unix
// made them, with chosen times and attributes.
#include <cstdint>
#include <string>
#include <vector>

namespace tvxtest {

struct ZipEntry {
  enum class Kind {
    File,
    Folder,
    Link
  };
  std::string name;
  std::string data;  // a link's target for Kind::Link
  Kind kind = Kind::File;
  bool unixMade = false;     // made on Unix (host 3, mode in the upper attribute bits), else Windows
  uint32_t unixMode = 0644;  // permission bits of a Unix-made file
  bool readOnly = false;     // Windows attribute
  int year = 2024, month = 5, day = 17, hour = 10, minute = 20, second = 30;  // the DOS time
  int64_t extendedModified = -1;  // an Info-ZIP "UT" modification time when not -1
};

// The zip file's bytes; `comment` (the archive comment) pads it by exactly its length.
std::string MakeZip(const std::vector<ZipEntry>& entries, const std::string& comment = "");

}  // namespace tvxtest
