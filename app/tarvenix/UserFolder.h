#pragma once
// The program's start from a system installation's read-only copy (net/programfiles/InstalledCopy.h): it
// lays or upgrades the user's own program folder and runs that folder's program in its place (exec,
// with the same arguments, the same process), so that a bus activation, the log-in start and the menu
// all end in the user's folder. Started in a folder that an installation laid, the program first
// brings the folder up to a newer installed copy and then runs the upgraded file in its place. SIGTERM
// and SIGINT stay held across the exec (StopSignals.h): one that comes meanwhile is taken by the
// program that runs then.
namespace net {
class CGlobalManager;
}

namespace tarvenix {

// Returns only when this program is to start here (-1), or when the user's folder could not be made or
// its program not run (1, said on standard error). The user's folder is changed with the file passes of
// `programFiles`.
int RunInUsersFolder(net::CGlobalManager& programFiles, char** argv);

}  // namespace tarvenix
