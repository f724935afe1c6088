// The INI profile functions on any file bytes and any names and values: reading never fails loudly,
// and a write that reports success is read back as written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
    // What is read back is the value as the reader strips it: blanks and one pair of quotes.
    std::string expected(plat::TrimBlanks(plat::Cp949ToUtf8(plat::Utf8ToCp949(value))));
    if (expected.size() >= 2 && (expected.front() == '"' || expected.front() == '\'') &&
        expected.back() == expected.front())
      expected = expected.substr(1, expected.size() - 2);
    if (plat::GetProfileString(path, section, key, "\x01missing") != expected)
      std::abort();
  }
  (void)plat::DeleteProfileKey(path, section, key);
  return 0;
}
