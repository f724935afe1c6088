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

// Creates a folder (and missing parents); true when it exists afterwards. `mode` applies to new folders.
bool MakeFolders(const std::string& path, unsigned mode = 0755);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

}  // namespace plat
