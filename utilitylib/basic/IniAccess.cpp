/*
 * Reads and writes INI values through the platform profile functions. IniPathOf resolves a bare
 * file name, and the section, key and value pass as UTF-8.
 */
#include "utilitylib/basic/IniAccess.h"

#include "platform/files/IniFile.h"
#include "platform/text/Text.h"
#include "utilitylib/basic/SystemInfo.h"

namespace olvix {

std::string IniPathOf(const std::u16string& fileName) {
  const std::string path = plat::Utf16ToUtf8(fileName);
  // Any slash, even in a relative name, makes the name a path used as given.
  if (path.find('/') != std::string::npos)
    return path;
  return plat::Utf16ToUtf8(WindowsFolder()) + "/" + path;
}

std::u16string IniRead(const std::u16string& section, const std::u16string& key, int32_t bufferBytes,
                       const std::u16string& fileName) {
  // With bufferBytes 4 and the value "가나" (4 CP949 bytes), the limit is 3 bytes, so only "가" is
  // returned.
  if (bufferBytes < 2 || fileName.empty())
    return {};
  const std::string value =
      plat::GetProfileString(IniPathOf(fileName), plat::Utf16ToUtf8(section), plat::Utf16ToUtf8(key), "");
  const std::string ansi = plat::Utf8ToCp949(value);
  return plat::Cp949ToUtf16(
      ansi.substr(0, plat::Cp949PrefixLength(ansi, static_cast<size_t>(bufferBytes) - 1)));
}

void IniWrite(const std::u16string& section, const std::u16string& key, const std::u16string& value,
              const std::u16string& fileName) {
  if (fileName.empty())
    return;
  plat::WriteProfileString(IniPathOf(fileName), plat::Utf16ToUtf8(section), plat::Utf16ToUtf8(key),
                           plat::Utf16ToUtf8(value));
}

}  // namespace olvix
