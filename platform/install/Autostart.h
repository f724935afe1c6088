#pragma once
// The auto-start ("Run") entry: an XDG autostart file $XDG_CONFIG_HOME/autostart/<name>.desktop
// that starts the given executable at login. A system installation may start the program for every user
// with an entry of the same name in $XDG_CONFIG_DIRS/autostart (/etc/xdg/autostart); the user's entry
// takes its place, and one with Hidden=true turns it off for that user.
#include <string>

namespace plat {

std::string AutostartEntryPath(const std::string& name);
// Writes the entry (Exec is the executable, quoted per the desktop-entry rules; TryExec names it too,
// so that a session skips the entry once the executable is gone); false on failure.
bool WriteAutostartEntry(const std::string& name, const std::string& executable);
// Writes an entry that hides the system's entry of that name (Hidden=true); false on failure.
bool HideAutostartEntry(const std::string& name);
// Removes the entry; true when it is gone afterwards.
bool RemoveAutostartEntry(const std::string& name);
// Whether the system has an autostart entry of that name.
bool HasSystemAutostartEntry(const std::string& name);

// Starts `program` at login (the "tarvenix" entry) or stops doing so: the user's entry is removed, or
// hides the system's one when there is one. True when the entry is as asked afterwards; callers may
// ignore a failure (a read-only folder).
bool SetAutoRun(bool enable, const std::string& program);

}  // namespace plat
