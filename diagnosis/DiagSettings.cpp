#include "diagnosis/DiagSettings.h"

#include <algorithm>
#include <climits>

#include "core/settings/SettingRanges.h"
#include "platform/files/FileLookup.h"
#include "platform/files/Files.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"

namespace diag {
namespace {

constexpr char kMainIni[] = "tarvenix.ini";

CDiagSettings LoadFrom(const std::string& folder) {
  CDiagSettings s;
  s.m_strInstallPath = plat::Utf8ToUtf16(folder);
  if (s.m_strInstallPath.back() != u'/')
    s.m_strInstallPath += u'/';

  const std::string ini = s.InstallFile(kMainIni);
  const auto read = [&](std::string_view section, std::string_view key) {
    return plat::Utf8ToUtf16(plat::GetProfileString(ini, section, key, ""));
  };
  s.m_strHost1 = read("Server", "Host1");
  s.m_strPort1 = read("Server", "Port1");
  s.m_strHost2 = read("Server", "Host2");
  s.m_strPort2 = read("Server", "Port2");
  // The resident program's own rule: the broker is used when the value reads as a non-zero number.
  s.m_bUseBroker = plat::GetProfileInt(ini, "Broker", "Broker", 0) != 0;
  s.m_strBroHost1 = read("Broker", "BRO_Host1");
  s.m_strBroPort1 = read("Broker", "BRO_Port1");
  // Clamped as the resident program clamps it, so a connect test waits as long as a real exchange
  // (a negative value reads as a huge unsigned one there and ends at the upper bound).
  const long connect =
      std::clamp<long>(plat::GetProfileInt(ini, "Server", "TimeOut_Connect", core::kTimeOutConnectRange.low),
                       INT_MIN, INT_MAX);
  s.m_nTimeOutConnect = static_cast<uint32_t>(
      core::kTimeOutConnectRange.Clamp(static_cast<uint32_t>(static_cast<int>(connect))));
  return s;
}

}  // namespace

std::string CDiagSettings::InstallFolder() const {
  return plat::Utf16ToUtf8(m_strInstallPath);
}

std::string CDiagSettings::InstallFile(std::string_view relative) const {
  const std::string folder = InstallFolder();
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
  found.state = places.systemInstallation ? InstallState::kNotStarted : InstallState::kNotInstalled;
  return found;
}

std::optional<CDiagSettings> LoadDiagSettings(const plat::Registry& registry, const InstallPlaces& places) {
  return FindInstallation(registry, places).settings;
}

}  // namespace diag
