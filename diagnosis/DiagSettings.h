#pragma once
// The installation that is being diagnosed, as the resident program leaves it: its folder from the
// volatile registry value the program writes at every start, else (the program has not run in this
// session, as after every log-in until a billing program first calls it) the program folder found where
// an installation puts it; and the settings of its main INI file, read through the resident program's
// own key table (core/settings/SettingKeys.h), so that the diagnosis takes every key, default, range and
// rule as the resident program does. Loading reads and never writes.
#include <optional>
#include <string>
#include <vector>

#include "core/settings/DurCfg.h"
#include "platform/registry/Registry.h"

namespace diag {

inline constexpr char kInstallKey[] = "Software\\Quva\\TARVENIX";
inline constexpr char kInstallValue[] = "path";

struct CDiagSettings {
  // The resident program's values for an installation whose file holds none.
  CDiagSettings();

  // The installation's "tarvenix.ini" as the resident program loads it: the servers ([Server] Host1 the
  // reference-DB sync server, Host2 the check server), the broker and the time-outs.
  core::CDurCfg resident;
  // The ports as the file writes them: the setting checks compare the text, and the PC page shows it.
  std::u16string m_strPort1;
  std::u16string m_strPort2;
  std::u16string m_strBroPort1;
  std::u16string m_strInstallPath;  // always ends with '/'

  // [Broker] Broker: the broker is used in place of both servers.
  bool UseBroker() const { return resident.m_bBroker; }

  // The install folder as a UTF-8 path, and a file in it found ASCII-case-insensitively (the
  // relative name uses '/'); the plain joined path when no spelling of it exists.
  std::string InstallFolder() const;
  std::string InstallFile(std::string_view relative) const;
};

// Where the installation is looked for when the registry holds no value: program folders in order (the
// folder wenlotrix lies in, or TARVENIX_HOME; the user's own folder that a system installation lays),
// each taken when it holds "tarvenix.ini", and whether wenlotrix is a system installation's copy.
struct InstallPlaces {
  std::vector<std::string> folders;
  bool systemInstallation = false;
};

enum class InstallState {
  kRanInSession,  // the registry value names the folder: the program started in this session
  kNotRunning,    // the folder is there, but the program has not run in this session
  kNotStarted,    // installed on the machine, but this user has never started it: no folder yet
  kNotInstalled,
};

struct FoundInstallation {
  InstallState state = InstallState::kNotInstalled;
  std::optional<CDiagSettings> settings;  // with kRanInSession and kNotRunning
};

FoundInstallation FindInstallation(const plat::Registry& registry, const InstallPlaces& places = {});
// The settings of the installation FindInstallation finds; none when it finds no folder.
std::optional<CDiagSettings> LoadDiagSettings(const plat::Registry& registry,
                                              const InstallPlaces& places = {});

// The messages of an installation that cannot be diagnosed, and of one whose program does not run now.
inline constexpr char16_t kNotInstalledMessage[] =
    u"Tarvenix 모듈이 설치되어 있지 않거나 비정상적으로 설치되어 있습니다. 프로그램을 종료합니다.";
inline constexpr char16_t kNotStartedMessage[] =
    u"Tarvenix 모듈이 설치되어 있으나 이 사용자로 아직 한 번도 실행되지 않았습니다.\r\n메뉴의 [DUR 점검 "
    u"프로그램]을 실행한 뒤 다시 진단하여 주십시오. 프로그램을 종료합니다.";
inline constexpr char16_t kNotRunningMessage[] =
    u"Tarvenix 모듈이 설치되어 있으나 지금 실행되고 있지 않습니다.\r\n설치폴더의 설정과 로그로 "
    u"진단합니다.\r\n(청구 S/W가 점검을 요청하거나 메뉴의 [DUR 점검 프로그램]을 실행하면 시작됩니다.)";

// A value of an INI file of the install folder (found ASCII-case-insensitively), read whole; empty when
// the file or the key is missing.
std::u16string ReadInstallIni(const CDiagSettings& settings, std::string_view file, std::string_view section,
                              std::string_view key);

}  // namespace diag
