/*
 * Locates the installation and loads its settings. FindInstallation tries the registry value
 * first, then each folder in places.folders that holds the main INI. LoadFrom then builds a
 * CDiagSettings from the chosen folder. File names inside the folder are resolved
 * case-insensitively by InstallFile, which falls back to the plainly joined path.
 */
#include "diagnosis/DiagSettings.h"

#include "core/settings/SettingKeys.h"
#include "platform/files/FileLookup.h"
#include "platform/files/Files.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"

namespace diag {
namespace {

constexpr char kMainIni[] = "tarvenix.ini";

// Stores the folder with a trailing slash, loads tarvenix.ini through the resident config, and
// then copies the three port texts exactly as written, which is the text the setting checks
// compare.
CDiagSettings LoadFrom(const std::string& folder) {
  CDiagSettings s;
  s.m_strInstallPath = plat::Utf8ToUtf16(folder);
  // Both callers pass only nonempty folders, and back() depends on that.
  if (s.m_strInstallPath.back() != u'/')
    s.m_strInstallPath += u'/';
  s.resident.m_strIniPath = plat::Utf8ToUtf16(s.InstallFile(kMainIni));
  s.resident.LoadIni();
  s.m_strPort1 = s.resident.FileText(core::KnownSettingKey("Server", "Port1"));
  s.m_strPort2 = s.resident.FileText(core::KnownSettingKey("Server", "Port2"));
  s.m_strBroPort1 = s.resident.FileText(core::KnownSettingKey("Broker", "BRO_Port1"));
  return s;
}

}  // namespace

// Starts from the resident program's defaults, so a key missing from the file keeps the resident
// program's value.
CDiagSettings::CDiagSettings() {
  resident.LoadIniDefaults();
}

std::string CDiagSettings::InstallFolder() const {
  return plat::Utf16ToUtf8(m_strInstallPath);
}

std::string CDiagSettings::InstallFile(std::string_view relative) const {
  const std::string folder = InstallFolder();
  // Returns the spelling that exists on disk, such as "TARVENIX.INI" for "tarvenix.ini"; otherwise
  // returns the joined path, which may not exist.
  if (auto found = plat::FindPathNoCase(folder, relative))
    return *found;
  return plat::JoinPath(folder, relative);
}

std::u16string ReadInstallIni(const CDiagSettings& settings, std::string_view file, std::string_view section,
                              std::string_view key) {
  return plat::Utf8ToUtf16(plat::GetProfileString(settings.InstallFile(file), section, key, ""));
}

FoundInstallation FindInstallation(const plat::Registry& registry, const InstallPlaces& places) {
  FoundInstallation found;
  // An empty registry value counts as no value and falls through to the folder search.
  if (const std::optional<std::string> path = registry.GetString(kInstallKey, kInstallValue);
      path && !path->empty()) {
    found.state = InstallState::kRanInSession;
    found.settings = LoadFrom(*path);
    return found;
  }
  for (const std::string& folder : places.folders) {
    if (!folder.empty() && plat::FindPathNoCase(folder, kMainIni)) {
      found.state = InstallState::kNotRunning;
      found.settings = LoadFrom(folder);
      return found;
    }
  }
  // With no folder found, settings stays empty, and only the state tells a system installation
  // this user never started from no installation at all.
  found.state = places.systemInstallation ? InstallState::kNotStarted : InstallState::kNotInstalled;
  return found;
}

std::optional<CDiagSettings> LoadDiagSettings(const plat::Registry& registry, const InstallPlaces& places) {
  return FindInstallation(registry, places).settings;
}

}  // namespace diag
