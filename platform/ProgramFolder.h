#pragma once
// The program folder: where the INI files, databases, log/ and backup/ live. It is the folder of the
// running executable, or TARVENIX_HOME when that is set (tests always set it). Paths are UTF-8 and
// end without a separator.
#include <string>

namespace plat {

std::string ProgramFolder();
// `ProgramFolder() + "/" + name`.
std::string InProgramFolder(const std::string& name);
// Full path of the running executable.
std::string ExecutablePath();
// `name` in the folder of the running executable, where the files installed with it lie.
std::string BesideExecutable(const std::string& name);

}  // namespace plat
