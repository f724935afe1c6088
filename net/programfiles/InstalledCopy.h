#pragma once
// A system installation: a read-only copy of the program's files (`<prefix>/lib/tarvenix/`, the names
// of kProgramFiles) with the default settings in `<prefix>/share/tarvenix/defaults/`, found relative to
// the copy so that an installation can be moved (platform/install/InstalledLayout.h, written from
// cmake/ProgramFiles.cmake). The program never runs
// there: started from the copy it prepares the user's own program folder (plat::UserProgramFolder) and runs
// the program of that folder with the same arguments, so that the self-update and the stores have a folder
// they may write.
//
// - The first start lays the folder: the copy's program files and the default settings are copied into
//   a new folder beside it, flushed, and that folder takes the folder's name in one rename. The keys an
//   administrator preset for every user (the settings files of the same names in the machine's folder,
//   /etc/tarvenix) are written over the defaults first; a user's later changes are the user's, as no
//   later start writes a setting. A start that is cut leaves no folder (only its half-made sibling,
//   which the next start removes) or a whole one; of two starts at once, the second finds the first
//   one's folder and uses it.
// - A later start brings the folder's program files up to the copy's when the copy's tarvenix carries a
//   newer version note than the folder's (or the folder's has none), or the same one while the copy's
//   files are no longer those the folder was laid or last upgraded from (a rebuild of the same version,
//   the web view module's package added or removed: the folder records the digest of the copy's files),
//   whether it comes through the copy (the menu) or to the folder's own program: each file is copied
//   beside its name and takes the name with one rename, tarvenix last, so every name holds a whole file
//   at every moment and an upgrade that was cut leaves the older files or the older digest, which the
//   next start sees and upgrades again; a program file the copy no longer has goes. A folder whose
//   program a self-update made newer keeps it, and a folder whose self-update was cut (its journal)
//   finishes that one first. Nothing but the program files is ever written: settings, logs, stores, keys
//   and certificates stay as they are. The self-update and this upgrade change the program files under
//   the same lock (LockProgramFiles), so two starts never mix them.
// - The folder records the copy's program and the digest of its files (kInstallationFile), so that its
//   own program finds the copy (RecordedInstallation). While the installation is there, the folder's bus
//   service file and log-in entry start the installation's command (ProgramToRegister), which lays the
//   folder again when it is gone. Once the installation is removed, the folder's program runs as it is.
// - A folder that is there but is no program folder (it holds neither tarvenix.ini nor the record of an
//   installation: a folder of the user's own named by TARVENIX_HOME), that is not a folder, or that belongs
//   to another user (also through a symbolic link) is refused: nothing is written into it.
#include <optional>
#include <string>

#include "net/programfiles/PresetFiles.h"
#include "platform/files/Files.h"

namespace net {

class CGlobalManager;

// What the user's folder records of the installation that laid it: [Installation] Program, and Digest,
// the digest of the copy's program files it was laid or last upgraded from.
inline constexpr const char* kInstallationFile = "Installation.ini";

struct InstalledCopy {
  std::string folder;          // the copy's program files
  std::string defaultsFolder;  // the default settings files
  std::string presetsFolder;   // the administrator's presets (plat::MachineFolder())
};

// The installation whose copy `executable` is: a folder without settings of its own ("tarvenix.ini")
// from which the default settings' folder lies where an installation puts it. None for any program
// folder.
std::optional<InstalledCopy> InstalledCopyOf(const std::string& executable);

// The command that starts the installation: <prefix>/bin/tarvenix when it leads to the copy's program
// (the name the package's own bus service file and log-in entry use), else the copy's program.
std::string InstalledCommand(const InstalledCopy& copy);

// What the bus service file and the log-in entry of the program `executable` of `programFolder` start:
// the installation's command while the folder is the user's own default folder
// (plat::DefaultUserProgramFolder) and records an installation that is still there, so that a folder
// that is gone is laid again by the next start; otherwise `executable` itself.
std::string ProgramToRegister(const std::string& programFolder, const std::string& executable);

enum class UserFolderState {
  kLaid,      // it was made now
  kUpgraded,  // its program files were brought up to the copy's
  kKept,      // its program is as new as the copy's, or newer
  kFailed,
};

// Lays `userFolder` from `copy`, or brings its program files up to the copy's with the file passes of
// `files` (see above), and records the copy's program in it. Removes first what cut first starts left
// beside it. kFailed with the reason in `why` when there is no folder or it is refused; kKept with a reason
// when its program files could not be upgraded now (they stay as they were, whole).
UserFolderState PrepareUserFolder(CGlobalManager& files, const InstalledCopy& copy,
                                  const std::string& userFolder, std::string& why);

// The installation that laid `programFolder`, as the folder records it, while it is still there.
std::optional<InstalledCopy> RecordedInstallation(const std::string& programFolder);

// The lock under which the program files of `programFolder` change (on its backup folder, which no
// shared settings file lies in); waits at most `waitMs`.
plat::FileLock LockProgramFiles(const std::string& programFolder, int waitMs = plat::kFileLockWaitMs);

}  // namespace net
