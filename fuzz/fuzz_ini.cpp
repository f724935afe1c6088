// The INI profile functions on any file bytes and any names and values: reading never fails loudly,
// and a write that reports success is read back as written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files/Files.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/tvx-fuzz-ini-XXXXXX";
    const char* made = ::mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

}  // namespace

// Input: [section length][key length] section key value-and-file. The file is the whole input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = Folder() + "/fuzz.ini";
  if (!plat::WriteFileAtomically(path, bytes, 0600))
    return 0;
  for (const std::string& section : plat::GetProfileSections(path)) {
    for (const std::string& key : plat::GetProfileKeys(path, section)) {
      (void)plat::GetProfileString(path, section, key, "");
      (void)plat::GetProfileInt(path, section, key, 7);
    }
  }
  if (size < 2)
    return 0;
  const size_t sectionLength = std::min<size_t>(data[0] % 16, size - 2);
  const size_t keyLength = std::min<size_t>(data[1] % 16, size - 2 - sectionLength);
  const std::string section = bytes.substr(2, sectionLength);
  const std::string key = bytes.substr(2 + sectionLength, keyLength);
  const std::string value = bytes.substr(2 + sectionLength + keyLength, 24);
  if (plat::WriteProfileString(path, section, key, value)) {
    // What is read back is the value as the file's encoding keeps it (CP949: a character without a
    // CP949 form as '?'; UTF-8: malformed bytes replaced) and as the reader strips it: blanks and one
    // pair of quotes.
    const auto stripped = [](std::string_view kept) {
      std::string text(plat::TrimBlanks(kept));
      if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
      return text;
    };
    const std::string read = plat::GetProfileString(path, section, key, "\x01missing");
    if (read != stripped(plat::Cp949ToUtf8(plat::Utf8ToCp949(value))) &&
        read != stripped(plat::Utf16ToUtf8(plat::Utf8ToUtf16(value))))
      std::abort();
  }
  (void)plat::DeleteProfileKey(path, section, key);
  return 0;
}
