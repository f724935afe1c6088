#pragma once
// What the start-up leaves in and clears from the user's installation: the install key that the
// diagnosis program reads (volatile, so it is gone when the session ends), the program files that a
// self-update set aside ("Tarvenix.20..."), and the daily logs older than two weeks.
#include <string>

#include "platform/time/Clock.h"

namespace shell {

// HKEY_LOCAL_MACHINE "SOFTWARE\Quva\TARVENIX", volatile.
inline constexpr char kInstallKey[] = "SOFTWARE\\Quva\\TARVENIX";

// Writes the install key's value "path" = the program folder (no trailing separator); false when it
// cannot be written.
bool WriteInstallPath(const std::string& programFolder);
// Deletes the install key with its values, then "SOFTWARE\Quva" when nothing else is left in it.
void DeleteInstallPath();

// Moves every file of the program folder whose name begins with "Tarvenix.20" (any case) into the
// backup folder under its own name, replacing a file of that name; failures are passed over.
void MoveSetAsideProgramFiles(const std::string& programFolder, const std::string& backupFolder);

// The daily logs' cut-off: `today` minus 14 days as "yyyymmdd".
std::string LogCutOff(const plat::LocalTime& today);
// Deletes each "log_*.txt" (any case) of the log folder whose name after its first four characters
// sorts before the cut-off as plain text: the logs of the days before the cut-off day.
void PruneDailyLogs(const std::string& logFolder, const plat::LocalTime& today);

}  // namespace shell
