#pragma once
// The program folder: where the INI files, databases, log/ and backup/ live. It is the folder the
// running executable was started from, or TARVENIX_HOME when that is set (tests always set it). Paths
// are UTF-8 and end without a separator.
//
// A system installation's read-only copy of the program is not a program folder: started from there,
// the program lays the user's own folder (UserProgramFolder) from it and runs the copy in that folder.
// What an administrator provides for every user of the machine lies in MachineFolder().
//
// The executable's path is taken once, while the program is loaded, before any of its code runs and so
// before anything can move a file: a self-update that puts a new file under the program's name, or
// anything that moves the running file, changes neither the path nor the folder for the rest of the
// run.
#include <string>

namespace plat {

std::string ProgramFolder();
// `ProgramFolder() + "/" + name`.
std::string InProgramFolder(const std::string& name);
// Full path of the running executable, as it was started.
std::string ExecutablePath();
// `name` in the folder of the running executable, where the files installed with it lie.
std::string BesideExecutable(const std::string& name);

// The user's own program folder as a system installation lays it: TARVENIX_HOME when that is set (made
// absolute), else DefaultUserProgramFolder().
std::string UserProgramFolder();
// ~/.local/opt/tarvenix ($HOME as it is: a relative HOME gives a relative path); "" when there is no
// home folder.
std::string DefaultUserProgramFolder();
// A relative TARVENIX_HOME names a folder from the current folder, which the program changes during
// its start: the program's first step makes it absolute in its environment, once, so that the whole
// run and every program it starts mean the same folder.
void AnchorProgramFolderOverride();
// The default settings' folder of the system installation whose programs lie in `programsFolder`
// (InstalledLayout.h), or "" when `programsFolder` is none: a program folder has settings of its own
// ("tarvenix.ini"), and an installation has its default settings where it puts them.
std::string InstalledDefaultsFolder(const std::string& programsFolder);
// The machine's folder of what an administrator provides for every user (InstalledLayout.h:
// /etc/tarvenix, readable by all, writable by root): the trust anchors, and the settings preset for
// every user's new program folder.
std::string MachineFolder();

}  // namespace plat
