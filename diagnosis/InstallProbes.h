#pragma once
// What the PC environment page shows of the installation: institution code, versions, folder, broker,
// the server certificate's date, the crypto library that stands in for the certificate toolkit, and
// the resident program's file version.
#include <ctime>
#include <optional>
#include <string>

#include "diagnosis/DiagSettings.h"

namespace diag {

// Shown for a file that is missing or carries no version.
inline constexpr char16_t kNoFile[] = u"파일이 없습니다!";

// Sched.ini [SyncDB] AdminCode.
std::u16string GetAdminCode(const CDiagSettings& settings);
// tarvenix.ini [Com] Version, then "(", Version.ini [TARVENIX] Version, ")": "20240101(030000)".
std::u16string GetComVersion(const CDiagSettings& settings);
// "<broker host> : <broker port>" while the broker is used, else "Broker 미사용".
std::u16string GetBrokerAddress(const CDiagSettings& settings);

// The date of the server certificate "viViru.der": its birth time where the file system keeps one,
// else its last change, in local time as "%04d%02d%02d"; "00000000" when the time cannot be converted;
// kNoFile when the file is missing.
std::u16string GetCertDate(const CDiagSettings& settings);
// The time GetCertDate uses for a file, or none when the file is missing.
std::optional<std::time_t> FileBirthOrChangeTime(const std::string& path);
// A time in local time as "%04d%02d%02d", or "00000000".
std::u16string LocalYmd(std::time_t time);

// The crypto library's version as "%d.%d.%d.0" when its legacy provider, which carries the SEED
// cipher of the service's message protection, loads (from `modulesFolder` when given); else kNoFile.
std::u16string CryptoToolkitVersion(const std::string& modulesFolder = {});

// The version note of the resident program "tarvenix" in the install folder as "%d.%d.%d.%d", or kNoFile.
std::u16string ProgramFileVersion(const CDiagSettings& settings);

}  // namespace diag
