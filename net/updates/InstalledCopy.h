#pragma once
// A system installation: a read-only copy of the program's files (`<prefix>/lib/tarvenix/`, the names
// of kProgramFiles) with the default settings in `<prefix>/share/tarvenix/defaults/`, found relative to
// the copy so that an installation can be moved (platform/install/InstalledLayout.h). The program never runs
// there: started from the copy it prepares the user's own program folder (plat::UserProgramFolder) and runs
// the program of that folder with the same arguments, so that the self-update and the stores have a folder
// they may write.
//
// - The first start lays the folder: the copy's program files and the default settings are copied into
//   a new folder beside it, flushed, and that folder takes the folder's name in one rename. A start that
//   is cut leaves no folder (only its half-made sibling) or a whole one; of two starts at once, the
//   second finds the first one's folder and uses it.
// - A later start brings the folder's program files up to the copy's when the copy's tarvenix carries a
//   newer version note than the folder's (or the folder's has none), whether it comes through the copy
//   (the system's log-in entry, the menu) or to the folder's own program (the bus service file and the
//   log-in entry that program writes for itself, which override the system's): each file is copied beside its
//   name and takes the name with one rename, tarvenix last, so every name holds a whole file at every moment
//   and an upgrade that was cut leaves the older tarvenix, which the next start sees and upgrades again.
//   A folder whose program a self-update made as new or newer keeps it, and a folder whose self-update
//   was cut (its journal) finishes that one first. Nothing but the program files is ever written:
//   settings, logs, stores, keys and certificates stay as they are. The self-update and this upgrade
//   change the program files under the same lock (LockProgramFiles), so two starts never mix them.
// - The folder records the copy's program (kInstallationFile), so that its own program finds the copy
//   (RecordedInstallation). Once the installation is removed, the folder's program runs as it is.
#include <optional>
#include <string>

#include "platform/files/Files.h"

namespace net {

// What the user's folder records of the installation that laid it: [Installation] Program.
inline constexpr const char* kInstallationFile = "Installation.ini";

struct InstalledCopy {
  std::string folder;          // the copy's program files
  std::string defaultsFolder;  // the default settings files
};

// The installation whose copy `executable` is: a folder without settings of its own ("tarvenix.ini")
// from which the default settings' folder lies where an installation puts it. None for any program
// folder.
std::optional<InstalledCopy> InstalledCopyOf(const std::string& executable);

enum class UserFolderState {
  kLaid,      // it was made now
  kUpgraded,  // its program files were brought up to the copy's
  kKept,      // its program is as new as the copy's, or newer
  kFailed,
};

// Lays `userFolder` from `copy`, or brings its program files up to the copy's (see above), and records
// the copy's program in it. kFailed with the reason in `why` when there is no folder; kKept with a
// reason when its program files could not be upgraded now (they stay as they were, whole).
UserFolderState PrepareUserFolder(const InstalledCopy& copy, const std::string& userFolder, std::string& why);

// The installation that laid `programFolder`, as the folder records it, while it is still there.
std::optional<InstalledCopy> RecordedInstallation(const std::string& programFolder);

// The lock under which the program files of `programFolder` change (on its backup folder, which no
// shared settings file lies in); waits at most `waitMs`.
plat::FileLock LockProgramFiles(const std::string& programFolder, int waitMs = plat::kFileLockWaitMs);

}  // namespace net
