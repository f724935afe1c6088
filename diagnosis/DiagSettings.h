#pragma once
// The installation that is being diagnosed, as the resident program leaves it: its folder from the
// volatile registry value the program writes at every start, and the server and broker addresses of
// its main INI file. Loading reads and never writes.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/install/Registry.h"

namespace diag {

inline constexpr char kInstallKey[] = "Software\\Quva\\TARVENIX";
inline constexpr char kInstallValue[] = "path";

struct CDiagSettings {
  bool m_bUseBroker = false;
  std::u16string m_strBroHost1;
  std::u16string m_strBroPort1;
  std::u16string m_strHost2;  // check server
  std::u16string m_strPort2;
  std::u16string m_strHost1;  // reference-DB sync server
  std::u16string m_strPort1;
  std::u16string m_strInstallPath;  // always ends with '/'
  // The connect bound of the resident program ([Server] TimeOut_Connect, 5000 to 20000 ms).
  uint32_t m_nTimeOutConnect = 5000;

  // The install folder as a UTF-8 path, and a file in it found ASCII-case-insensitively (the
  // relative name uses '/'); the plain joined path when no spelling of it exists.
  std::string InstallFolder() const;
  std::string InstallFile(std::string_view relative) const;
};

// Loads the settings. None when the registry value is missing or empty: the resident program has not
// run in this session or is not installed, and nothing else is read.
std::optional<CDiagSettings> LoadDiagSettings(const plat::Registry& registry);

// The message shown when LoadDiagSettings finds no installation.
inline constexpr char16_t kNotInstalledMessage[] =
    u"Tarvenix 모듈이 설치되어 있지 않거나 비정상적으로 설치되어 있습니다. 프로그램을 종료합니다.";

// A value of an INI file of the install folder (found ASCII-case-insensitively), read whole; empty when
// the file or the key is missing.
std::u16string ReadInstallIni(const CDiagSettings& settings, std::string_view file, std::string_view section,
                              std::string_view key);

}  // namespace diag
