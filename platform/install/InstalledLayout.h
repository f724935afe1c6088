#pragma once
// Where a system installation (`cmake --install`, the Debian package of scripts/package) puts the files
// that each user's program folder is laid from. Its programs lie in <prefix>/lib/tarvenix and find the
// rest from their own folder (the executable's, links resolved: the commands on the PATH are links to
// them), so the paths below that start from the programs' folder hold under any prefix.
// packaging/CMakeLists.txt reads these values from this file and installs by them: change them here.
namespace plat::installed {

// The programs' folder, below the prefix: the program's own files (those a self-update may replace: the
// list net/programfiles/ProgramFiles.def) and olvixreg.
inline constexpr char kProgramFolder[] = "lib/tarvenix";
// The default settings (the INI files a new program folder starts with), from the programs' folder.
inline constexpr char kDefaultSettingsFromPrograms[] = "../../share/tarvenix/defaults";
// The machine's folder: the trust anchors, which an administrator puts there (ServiceCA.der,
// Publisher.der and the first ViViru.der), and the settings an administrator presets for every user's
// new program folder (tarvenix.ini, Sched.ini), which the package ships with every key commented out.
inline constexpr char kTrustAnchorFolder[] = "/etc/tarvenix";

}  // namespace plat::installed
