#pragma once
// INI files for the utilities class, with the profile functions' semantics of the platform layer
// (CP949 file bytes). A bare file name (no folder) lives in the Windows-folder stand-in, the user's
// configuration folder.
#include <cstdint>
#include <string>

namespace olvix {

std::string IniPathOf(const std::u16string& fileName);

// The value of [section] key, "" when missing, cut to at most `bufferBytes - 1` CP949 bytes (a
// double-byte character that does not fit whole is dropped); "" for a buffer below 2 bytes.
std::u16string IniRead(const std::u16string& section, const std::u16string& key, int32_t bufferBytes,
                       const std::u16string& fileName);
// Writes [section] key=value; failures are not reported.
void IniWrite(const std::u16string& section, const std::u16string& key, const std::u16string& value,
              const std::u16string& fileName);

}  // namespace olvix
