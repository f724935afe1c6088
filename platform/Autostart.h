#pragma once
// The auto-start ("Run") entry: an XDG autostart file $XDG_CONFIG_HOME/autostart/<name>.desktop
// that starts the given executable at login.
#include <string>

namespace plat {

std::string AutostartEntryPath(const std::string& name);
// Writes the entry (Exec is the executable, quoted per the desktop-entry rules); false on failure.
bool WriteAutostartEntry(const std::string& name, const std::string& executable);
// Removes the entry; true when it is gone afterwards.
bool RemoveAutostartEntry(const std::string& name);

// Starts the running program at login (the "tarvenix" entry for this executable) or stops doing so.
// True when the entry is as asked afterwards; callers may ignore a failure (a read-only folder).
bool SetAutoRun(bool enable);

}  // namespace plat
