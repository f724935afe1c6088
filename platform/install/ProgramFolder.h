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
// absolute), else ~/.local/opt/tarvenix; "" when there is no home folder.
std::string UserProgramFolder();
// The machine's folder of what an administrator provides for every user (InstalledLayout.h:
// /etc/tarvenix, readable by all, writable by root): the trust anchors.
std::string MachineFolder();

}  // namespace plat
