/*
 * Lays out, and later upgrades, a user's writable program folder from a read-only installed copy.
 * PrepareUserFolder checks with Occupied whether the folder is there. If it is not, LayFolder
 * builds a whole sibling folder through CopyInto and renames it into place, and a lost rename race
 * counts as the folder being there. Otherwise, under LockProgramFiles, it records the copy. Unless
 * a self-update journal is pending or OlderThanCopy finds the folder current, it opens every
 * program file and hands them to CGlobalManager to copy and replace. RecordedInstallation reads
 * the recorded program back and resolves it through InstalledCopyOf.
 */
#include "net/updates/InstalledCopy.h"

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "net/updates/ComponentInstall.h"
#include "net/updates/GlobalManager.h"
#include "net/updates/SelfUpdate.h"
#include "net/updates/StagedFile.h"
#include "platform/files/IniFile.h"
#include "platform/files/VersionNote.h"
#include "platform/install/InstalledLayout.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"

namespace net {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsFile = "tarvenix.ini";
constexpr const char* kBackupFolder = "backup";

std::string Join(const std::string& folder, const std::string& name) {
  // Avoids a doubled slash at the root: Join("/", "a") gives "/a", Join("/usr", "a") gives
  // "/usr/a".
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string SystemError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// The copy's program files, tarvenix last: it takes its name only when every other file has, so its
// version tells whether an upgrade was finished.
std::vector<std::string> ProgramFilesOf(const InstalledCopy& copy) {
  std::vector<std::string> names;
  // Only the files present in the copy are listed, so a copy without an optional file is no
  // failure; the executable is skipped here and appended below.
  for (const char* name : kProgramFiles) {
    if (std::string(name) != kProgramExecutable && plat::FileExists(Join(copy.folder, name)))
      names.push_back(name);
  }
  // Appended even when absent, so a copy without it fails at StagedFile::Open instead of laying a
  // folder with no program.
  names.push_back(kProgramExecutable);
  return names;
}

// Copies each of `names` from `from` into the new files `into`/<name> with `mode`, flushed.
bool CopyInto(const std::string& from, const std::vector<std::string>& names, const std::string& into,
              unsigned mode, std::string& why) {
  for (const std::string& name : names) {
    // The first file that cannot be opened or copied stops the loop; files already copied are left
    // for the caller to discard.
    const std::optional<StagedFile> source = StagedFile::Open(Join(from, name), why);
    int error = 0;
    if (!source) {
      why = Join(from, name) + ": " + why;
      return false;
    }
    if (!source->CopyTo(Join(into, name), mode, error)) {
      why = SystemError("cannot copy " + Join(from, name), error);
      return false;
    }
  }
  return true;
}

// File names only; an unreadable defaults folder sets `ec` and gives an empty list instead of
// throwing.
std::vector<std::string> DefaultSettings(const InstalledCopy& copy) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(copy.defaultsFolder, ec)) {
    if (entry.is_regular_file(ec))
      names.push_back(entry.path().filename().string());
  }
  return names;
}

// Whether `folder` is there as anything but an empty folder (which a new folder may replace).
bool Occupied(const std::string& folder) {
  // lstat, so a symbolic link at the path counts as occupied instead of being followed; any error
  // but ENOENT counts as occupied too.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0)
    return errno != ENOENT;
  if (!S_ISDIR(st.st_mode))
    return true;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return true;
  bool occupied = false;
  // One entry besides "." and ".." is enough.
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      occupied = true;
      break;
    }
  }
  ::closedir(dir);
  return occupied;
}

// Writes only when the recorded value differs; true when it already matched or the write
// succeeded.
bool RecordInstallation(const std::string& folder, const InstalledCopy& copy) {
  const std::string file = Join(folder, kInstallationFile);
  // Stored through Utf8ToCp949, which RecordedInstallation undoes with Cp949ToUtf8.
  const std::string program = plat::Utf8ToCp949(Join(copy.folder, kProgramExecutable));
  return plat::GetProfileString(file, "Installation", "Program", "") == program ||
         plat::WriteProfileString(file, "Installation", "Program", program);
}

// PrepareUserFolder turns kThere into the upgrade path instead of a failure.
enum class Laying {
  kLaid,
  kThere,  // another start laid it first, or it was there
  kFailed,
};

// Makes the whole folder beside it, then gives it the folder's name in one step.
Laying LayFolder(const InstalledCopy& copy, const std::string& userFolder, std::string& why) {
  const fs::path target(userFolder);
  const std::string parent = target.parent_path().string();
  if (!plat::MakeFolders(parent, 0700)) {
    why = SystemError("cannot create " + parent, errno);
    return Laying::kFailed;
  }
  // The sibling lies in the same parent so the final rename stays within one file system; e.g.
  // "/home/u/app" gives "/home/u/.app.new-XXXXXX", mkdtemp filling in the X's.
  std::string made = Join(parent, "." + target.filename().string() + ".new-XXXXXX");
  if (!::mkdtemp(made.data())) {  // owner-only, as the program's stores and keys want it
    why = SystemError("cannot create a folder in " + parent, errno);
    return Laying::kFailed;
  }
  // The chain stops at the first failed step; CopyInto fills `why` itself, the folder and record
  // steps leave it empty for the fallback below.
  const bool whole = CopyInto(copy.folder, ProgramFilesOf(copy), made, 0755, why) &&
                     CopyInto(copy.defaultsFolder, DefaultSettings(copy), made, 0644, why) &&
                     plat::MakeFolders(Join(made, kBackupFolder), 0700) && RecordInstallation(made, copy);
  int renameError = 0;
  if (whole) {
    // Flushes the new folder's entries before the rename makes it visible.
    SyncFolderOf(Join(made, kSettingsFile));
    if (::rename(made.c_str(), userFolder.c_str()) == 0) {
      // Flushes the parent so the rename itself lasts.
      SyncFolderOf(userFolder);
      return Laying::kLaid;
    }
    renameError = errno;
    why = SystemError("cannot rename " + made + " to " + userFolder, renameError);
  } else if (why.empty()) {
    why = "cannot write " + made;
  }
  // These errors mean something holds the name now, such as a folder another start laid; any other
  // failure, a failed copy included, is kFailed.
  const bool there =
      renameError == EEXIST || renameError == ENOTEMPTY || renameError == ENOTDIR || renameError == EISDIR;
  std::error_code ec;
  // The half-made sibling is removed on every outcome but kLaid.
  fs::remove_all(made, ec);
  return there ? Laying::kThere : Laying::kFailed;
}

// Only a copy whose program carries a version note is newer than anything: the folder's program has
// that version once it is upgraded, and so no start upgrades again and again.
bool OlderThanCopy(const InstalledCopy& copy, const std::string& userFolder) {
  const std::optional<plat::VersionNote> installed =
      plat::ReadVersionNote(Join(copy.folder, kProgramExecutable));
  const std::optional<plat::VersionNote> own = plat::ReadVersionNote(Join(userFolder, kProgramExecutable));
  // Equal versions keep the folder.
  return installed && (!own || own->version < installed->version);
}

}  // namespace

std::optional<InstalledCopy> InstalledCopyOf(const std::string& executable) {
  const fs::path folder = fs::path(executable).parent_path();
  // A folder with settings of its own is a program folder, not a copy; the defaults folder is
  // found from the executable's folder, normalised, and must exist.
  if (folder.empty() || plat::FileExists(Join(folder.string(), kSettingsFile)))
    return std::nullopt;
  const fs::path defaults = (folder / plat::installed::kDefaultSettingsFromPrograms).lexically_normal();
  if (!plat::FolderExists(defaults.string()))
    return std::nullopt;
  return InstalledCopy{folder.string(), defaults.string()};
}

UserFolderState PrepareUserFolder(const InstalledCopy& copy, const std::string& userFolder,
                                  std::string& why) {
  why.clear();
  // Only an absolute path is taken; an empty one comes from an unset HOME.
  if (userFolder.empty() || userFolder[0] != '/') {
    why = "no folder of the user's own (HOME is not set)";
    return UserFolderState::kFailed;
  }
  if (!Occupied(userFolder)) {
    switch (LayFolder(copy, userFolder, why)) {
      case Laying::kLaid:
        return UserFolderState::kLaid;
      case Laying::kFailed:
        return UserFolderState::kFailed;
      case Laying::kThere:
        // The reason LayFolder set is dropped and the folder another start laid goes through the
        // upgrade checks.
        why.clear();
        break;
    }
  }

  // Made before locking because the lock lies on this folder; a failure here shows as a lock that
  // is not held.
  plat::MakeFolders(Join(userFolder, kBackupFolder), 0700);
  const plat::FileLock lock = LockProgramFiles(userFolder);
  if (!lock.Held()) {
    why = "not upgraded: the program files of " + userFolder + " are being changed by another start";
    return UserFolderState::kKept;
  }
  // Rewritten under the lock on every start that gets here, so a copy that was moved is recorded
  // anew; its result is ignored.
  RecordInstallation(userFolder, copy);
  // A self-update that was cut is finished by the folder's own program first; the next start compares.
  if (plat::FileExists(Join(Join(userFolder, kBackupFolder), kUpdateJournalFile)) ||
      !OlderThanCopy(copy, userFolder))
    return UserFolderState::kKept;
  // A folder that cannot be upgraded now still runs the program it has.
  const std::vector<std::string> names = ProgramFilesOf(copy);
  // Every file is opened before any is replaced, so an unreadable file of the copy leaves the
  // folder untouched.
  std::vector<StagedFile> staged;
  for (const std::string& name : names) {
    std::optional<StagedFile> file = StagedFile::Open(Join(copy.folder, name), why);
    if (!file) {
      why = "not upgraded: " + Join(copy.folder, name) + ": " + why;
      return UserFolderState::kKept;
    }
    staged.push_back(std::move(*file));
  }
  CGlobalManager files;
  if (files.CopyNewModuleFiles(names, staged, userFolder) < 0 ||
      files.ReplaceModuleFiles(names, userFolder) < 0) {
    why = SystemError("not upgraded: cannot replace the program files of " + userFolder, errno);
    // The new files left beside the names are removed, and the result is kKept.
    files.RemoveNewModuleFiles(names, userFolder);
    return UserFolderState::kKept;
  }
  return UserFolderState::kUpgraded;
}

std::optional<InstalledCopy> RecordedInstallation(const std::string& programFolder) {
  const std::string recorded = plat::Cp949ToUtf8(
      plat::GetProfileString(Join(programFolder, kInstallationFile), "Installation", "Program", ""));
  // The recorded program must be absolute and still exist; InstalledCopyOf then checks that its
  // folder is still a copy.
  if (recorded.empty() || recorded[0] != '/' || !plat::FileExists(recorded))
    return std::nullopt;
  return InstalledCopyOf(recorded);
}

plat::FileLock LockProgramFiles(const std::string& programFolder, int waitMs) {
  // The same lock the self-update takes, on the backup folder's path.
  return plat::FileLock(Join(programFolder, kBackupFolder), waitMs);
}

}  // namespace net
