#pragma once
// The program's start at login ([Option] Windows_Start_Run): the autostart entry "tarvenix" that
// starts the program folder's tarvenix, written when the option is on and removed when it is off. The
// start-up applies it at every start and the main frame whenever the settings window has saved.
namespace shell {

// True when the entry is as asked afterwards.
bool ApplyAutoRun(bool startAtLogin);

}  // namespace shell
