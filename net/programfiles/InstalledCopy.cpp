#include "net/programfiles/InstalledCopy.h"

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "net/certificates/CryptoToolkit.h"
#include "net/certificates/Encodings.h"
#include "net/programfiles/ComponentInstall.h"
#include "net/programfiles/GlobalManager.h"
#include "net/programfiles/StagedFile.h"
#include "platform/files/IniFile.h"
#include "platform/files/VersionNote.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"

namespace net {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsFile = "tarvenix.ini";
constexpr const char* kBackupFolder = "backup";
constexpr const char* kInstallationSection = "Installation";
// The commands of an installation, from its programs' folder (<prefix>/lib/tarvenix -> <prefix>/bin).
constexpr const char* kCommandsFromPrograms = "../../bin";

std::string SystemError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// The copy's program files, tarvenix last: it takes its name only when every other file has, so its
// version tells whether an upgrade was finished.
std::vector<std::string> ProgramFilesOf(const InstalledCopy& copy) {
  std::vector<std::string> names;
  for (const char* name : kProgramFiles) {
    if (std::string(name) != kProgramExecutable && plat::FileExists(plat::JoinPath(copy.folder, name)))
      names.push_back(name);
  }
  names.push_back(kProgramExecutable);
  return names;
}

// The copy's program files, each opened once, and the digest of their names and bytes: what is
// compared is what is copied.
struct CopyFiles {
  std::vector<std::string> names;
  std::vector<StagedFile> files;
  std::string digest;
};

std::optional<CopyFiles> OpenCopyFiles(const InstalledCopy& copy, std::string& why) {
  CopyFiles opened;
  opened.names = ProgramFilesOf(copy);
  std::string lines;
  for (const std::string& name : opened.names) {
    const std::string path = plat::JoinPath(copy.folder, name);
    std::optional<StagedFile> file = StagedFile::Open(path, why);
    if (!file) {
      why = path + ": " + why;
      return std::nullopt;
    }
    if (file->Sha256().empty()) {
      why = "cannot read " + path;
      return std::nullopt;
    }
    lines += name + "\t" + file->Sha256() + "\n";
    opened.files.push_back(std::move(*file));
  }
  const std::array<uint8_t, 32> digest = CryptoToolkit::Sha256(lines);
  opened.digest = HexLower(digest.data(), digest.size());
  return opened;
}

// What the file system says of the copy's program files (each one's device, inode, size and times): the
// same as at the last digest means the same files, and spares a start reading them all again. dpkg
// puts every file of a package it installs in place as a new file.
std::string CopySignature(const InstalledCopy& copy) {
  std::string lines;
  for (const std::string& name : ProgramFilesOf(copy)) {
    struct stat st {};
    if (::stat(plat::JoinPath(copy.folder, name).c_str(), &st) != 0)
      return {};
    lines += name + "\t" + std::to_string(st.st_dev) + "\t" + std::to_string(st.st_ino) + "\t" +
             std::to_string(st.st_size) + "\t" + std::to_string(st.st_mtim.tv_sec) + "." +
             std::to_string(st.st_mtim.tv_nsec) + "\t" + std::to_string(st.st_ctim.tv_sec) + "." +
             std::to_string(st.st_ctim.tv_nsec) + "\n";
  }
  const std::array<uint8_t, 32> digest = CryptoToolkit::Sha256(lines);
  return HexLower(digest.data(), digest.size());
}

// Copies each of `names` from `from` into the new files `into`/<name> with `mode`, flushed.
bool CopyInto(const std::string& from, const std::vector<std::string>& names, const std::string& into,
              unsigned mode, std::string& why) {
  for (const std::string& name : names) {
    const std::optional<StagedFile> source = StagedFile::Open(plat::JoinPath(from, name), why);
    int error = 0;
    if (!source) {
      why = plat::JoinPath(from, name) + ": " + why;
      return false;
    }
    if (!source->CopyTo(plat::JoinPath(into, name), mode, error)) {
      why = SystemError("cannot copy " + plat::JoinPath(from, name), error);
      return false;
    }
  }
  return true;
}

bool CopyProgramFiles(const CopyFiles& copy, const std::string& into, std::string& why) {
  for (size_t i = 0; i < copy.names.size(); ++i) {
    int error = 0;
    if (!copy.files[i].CopyTo(plat::JoinPath(into, copy.names[i]), 0755, error)) {
      why = SystemError("cannot copy " + copy.names[i], error);
      return false;
    }
  }
  return true;
}

std::vector<std::string> DefaultSettings(const InstalledCopy& copy) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(copy.defaultsFolder, ec)) {
    if (entry.is_regular_file(ec))
      names.push_back(entry.path().filename().string());
  }
  return names;
}

// The keys the administrator preset, written over the default settings of the folder being laid, in the
// folder's encoding (CP949): a preset file may be CP949 as the folder's own, or UTF-8 as an editor of
// today writes it (plat::ReadProfileEntries). A key that cannot be written is named in `why`; the folder
// is laid all the same.
void ApplyPresets(const InstalledCopy& copy, const std::string& folder, std::string& why) {
  if (copy.presetsFolder.empty())
    return;
  for (const char* name : kPresetFiles) {
    const std::string preset = plat::JoinPath(copy.presetsFolder, name);
    const std::string settings = plat::JoinPath(folder, name);
    if (!plat::FileExists(preset) || !plat::FileExists(settings))
      continue;
    for (const plat::ProfileEntry& entry : plat::ReadProfileEntries(preset)) {
      if (!plat::WriteProfileString(settings, entry.section, entry.key, entry.value))
        why += (why.empty() ? "" : "; ") + std::string("the preset [") + entry.section + "] " + entry.key +
               " of " + preset + " is not taken";
    }
  }
}

// Whether `folder` is there as anything but an empty folder (which a new folder may replace).
bool Occupied(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0)
    return errno != ENOENT;
  if (!S_ISDIR(st.st_mode))
    return true;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return true;
  bool occupied = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      occupied = true;
      break;
    }
  }
  ::closedir(dir);
  return occupied;
}

// Why a folder that is there may not be used as the user's program folder, or "" when it may: it must be
// a folder (a symbolic link is followed), the user's own, and hold the settings of a program folder or
// the record of the installation that laid it.
std::string Refusal(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    return SystemError("the program folder " + folder + " cannot be used", errno);
  if (!S_ISDIR(st.st_mode))
    return "the program folder " + folder + " is not a folder";
  if (st.st_uid != ::getuid())
    return "the program folder " + folder + " belongs to another user";
  if (!plat::FileExists(plat::JoinPath(folder, kSettingsFile)) &&
      !plat::FileExists(plat::JoinPath(folder, kInstallationFile)))
    return "the program folder " + folder + " holds files but is no program folder (it has no " +
           kSettingsFile + "): nothing is written into it; name an empty or a new folder";
  return {};
}

std::string Recorded(const std::string& folder, const char* key) {
  return plat::GetProfileString(plat::JoinPath(folder, kInstallationFile), kInstallationSection, key, "");
}

bool Record(const std::string& folder, const char* key, const std::string& value) {
  return Recorded(folder, key) == value || plat::WriteProfileString(plat::JoinPath(folder, kInstallationFile),
                                                                    kInstallationSection, key, value);
}

bool RecordInstallation(const std::string& folder, const InstalledCopy& copy) {
  return Record(folder, "Program", plat::Utf8ToCp949(plat::JoinPath(copy.folder, kProgramExecutable)));
}

// The folders that starts make beside the user's folder, each of which takes the folder's name once it
// is whole: ".<name>.new-XXXXXX".
std::string NewFolderPrefix(const fs::path& userFolder) {
  return "." + userFolder.filename().string() + ".new-";
}

// Removes the half-made folders that cut starts left beside the user's folder (some 6.5 MB each). A
// start holds the folder they lie in locked (shared) while it makes one, so they are removed only while
// no start makes one.
void RemoveHalfMade(const std::string& userFolder) {
  const fs::path target(userFolder);
  const std::string parent = target.parent_path().string();
  const std::string prefix = NewFolderPrefix(target);
  const plat::FileLock alone(parent, 0);
  if (!alone.Held())
    return;
  std::vector<std::string> leftovers;
  if (DIR* dir = ::opendir(parent.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
        leftovers.push_back(plat::JoinPath(parent, entry->d_name));
    }
    ::closedir(dir);
  }
  for (const std::string& path : leftovers) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      continue;
    std::error_code ec;
    fs::remove_all(path, ec);
  }
}

// How long a start waits for the shared lock of the folder it makes a new folder in. Another start
// removes half-made folders for a moment only; the wait is bounded all the same (a start that goes on
// without the lock risks only its own folder, and then fails).
constexpr int kMakingLockWaitMs = 5000;

enum class Laying {
  kLaid,
  kThere,  // another start laid it first, or it was there
  kFailed,
};

// Makes the whole folder beside it, then gives it the folder's name in one step.
Laying LayFolder(const InstalledCopy& copy, const CopyFiles& files, const std::string& signature,
                 const std::string& userFolder, std::string& why) {
  const fs::path target(userFolder);
  const std::string parent = target.parent_path().string();
  if (!plat::MakeFolders(parent, 0700)) {
    why = SystemError("cannot create " + parent, errno);
    return Laying::kFailed;
  }
  // Held until the new folder has its name or is gone (see RemoveHalfMade); shared, so that other
  // starts may make theirs at the same time.
  const plat::FileLock making(parent, kMakingLockWaitMs, false, plat::FileLock::Mode::kShared);
  std::string made = plat::JoinPath(parent, NewFolderPrefix(target) + "XXXXXX");
  if (!::mkdtemp(made.data())) {  // owner-only, as the program's stores and keys want it
    why = SystemError("cannot create a folder in " + parent, errno);
    return Laying::kFailed;
  }
  const bool whole = CopyProgramFiles(files, made, why) &&
                     CopyInto(copy.defaultsFolder, DefaultSettings(copy), made, 0644, why) &&
                     plat::MakeFolders(plat::JoinPath(made, kBackupFolder), 0700) &&
                     RecordInstallation(made, copy) && Record(made, "Digest", files.digest) &&
                     Record(made, "Signature", signature);
  int renameError = 0;
  if (whole) {
    ApplyPresets(copy, made, why);
    SyncFolderOf(plat::JoinPath(made, kSettingsFile));
    if (::rename(made.c_str(), userFolder.c_str()) == 0) {
      SyncFolderOf(userFolder);
      return Laying::kLaid;
    }
    renameError = errno;
    why = SystemError("cannot rename " + made + " to " + userFolder, renameError);
  } else if (why.empty()) {
    why = "cannot write " + made;
  }
  const bool there =
      renameError == EEXIST || renameError == ENOTEMPTY || renameError == ENOTDIR || renameError == EISDIR;
  std::error_code ec;
  fs::remove_all(made, ec);
  return there ? Laying::kThere : Laying::kFailed;
}

// Whether the folder's program files are to be brought up to the copy's: a copy whose program carries a
// newer version note than the folder's (or the folder's has none), or the same version in other files
// than those the folder was laid or last upgraded from. Only a copy whose program carries a version
// note counts: the folder's program has that version once it is upgraded, and so no start upgrades
// again and again. The copy's files are read (into `files`) only when their digest is wanted.
bool BehindCopy(const InstalledCopy& copy, const std::string& signature, const std::string& userFolder,
                std::optional<CopyFiles>& files, std::string& why) {
  const std::optional<plat::VersionNote> installed =
      plat::ReadVersionNote(plat::JoinPath(copy.folder, kProgramExecutable));
  const std::optional<plat::VersionNote> own =
      plat::ReadVersionNote(plat::JoinPath(userFolder, kProgramExecutable));
  if (!installed)
    return false;
  if (!own || own->version < installed->version)
    return true;
  if (own->version != installed->version ||
      (!signature.empty() && Recorded(userFolder, "Signature") == signature))
    return false;
  if (!files && !(files = OpenCopyFiles(copy, why)))
    return false;
  if (Recorded(userFolder, "Digest") != files->digest)
    return true;
  Record(userFolder, "Signature", signature);
  return false;
}

// The program files of the folder that the copy does not have (the web view module, once its package is
// removed): they go with the upgrade, so that the folder holds what the installation holds.
void RemoveFilesTheCopyLacks(const CopyFiles& files, const std::string& userFolder) {
  for (const char* name : kProgramFiles) {
    if (std::find(files.names.begin(), files.names.end(), name) == files.names.end())
      ::unlink(plat::JoinPath(userFolder, name).c_str());
  }
}

}  // namespace

std::optional<InstalledCopy> InstalledCopyOf(const std::string& executable) {
  const std::string folder = fs::path(executable).parent_path().string();
  const std::string defaults = plat::InstalledDefaultsFolder(folder);
  if (defaults.empty())
    return std::nullopt;
  return InstalledCopy{folder, defaults, plat::MachineFolder()};
}

std::string InstalledCommand(const InstalledCopy& copy) {
  const std::string program = plat::JoinPath(copy.folder, kProgramExecutable);
  const std::string command =
      (fs::path(copy.folder) / kCommandsFromPrograms / kProgramExecutable).lexically_normal().string();
  std::error_code ec;
  return fs::equivalent(command, program, ec) ? command : program;
}

std::string ProgramToRegister(const std::string& programFolder, const std::string& executable) {
  std::error_code ec;
  const std::string own = plat::DefaultUserProgramFolder();
  if (own.empty() || !fs::equivalent(own, programFolder, ec))
    return executable;
  const std::optional<InstalledCopy> copy = RecordedInstallation(programFolder);
  return copy ? InstalledCommand(*copy) : executable;
}

UserFolderState PrepareUserFolder(CGlobalManager& files, const InstalledCopy& copy,
                                  const std::string& userFolder, std::string& why) {
  why.clear();
  if (userFolder.empty()) {
    why = "no folder of the user's own: HOME is not set";
    return UserFolderState::kFailed;
  }
  if (userFolder[0] != '/') {
    why = "no folder of the user's own: " + userFolder +
          " is not an absolute path (HOME must name the home folder from the root)";
    return UserFolderState::kFailed;
  }
  RemoveHalfMade(userFolder);
  const std::string signature = CopySignature(copy);
  std::optional<CopyFiles> copied;
  if (!Occupied(userFolder)) {
    if (!(copied = OpenCopyFiles(copy, why))) {
      why = "the installation cannot be read: " + why;
      return UserFolderState::kFailed;
    }
    switch (LayFolder(copy, *copied, signature, userFolder, why)) {
      case Laying::kLaid:
        return UserFolderState::kLaid;
      case Laying::kFailed:
        return UserFolderState::kFailed;
      case Laying::kThere:
        why.clear();
        break;
    }
  }
  if (why = Refusal(userFolder); !why.empty())
    return UserFolderState::kFailed;

  plat::MakeFolders(plat::JoinPath(userFolder, kBackupFolder), 0700);
  const plat::FileLock lock = LockProgramFiles(userFolder);
  if (!lock.Held()) {
    why = "not upgraded: the program files of " + userFolder + " are being changed by another start";
    return UserFolderState::kKept;
  }
  RecordInstallation(userFolder, copy);
  // A self-update that was cut is finished by the folder's own program first; the next start compares.
  if (plat::FileExists(plat::JoinPath(plat::JoinPath(userFolder, kBackupFolder), kUpdateJournalFile)) ||
      !BehindCopy(copy, signature, userFolder, copied, why)) {
    if (!why.empty())
      why = "not upgraded: the installation cannot be read: " + why;
    return UserFolderState::kKept;
  }
  // A folder that cannot be upgraded now still runs the program it has.
  if (!copied && !(copied = OpenCopyFiles(copy, why))) {
    why = "not upgraded: the installation cannot be read: " + why;
    return UserFolderState::kKept;
  }
  FilePass pass = files.CopyNewModuleFiles(copied->names, copied->files, userFolder);
  if (pass == FilePass::kDone)
    pass = files.ReplaceModuleFiles(copied->names, userFolder);
  if (pass != FilePass::kDone) {
    const int error = errno;
    why = SystemError("not upgraded: cannot replace the program files of " + userFolder + " (" +
                          std::string(FilePassText(pass)) + ")",
                      error);
    files.RemoveNewModuleFiles(copied->names, userFolder);
    return UserFolderState::kKept;
  }
  RemoveFilesTheCopyLacks(*copied, userFolder);
  // Recorded last: an upgrade cut before this is done again by the next start.
  Record(userFolder, "Digest", copied->digest);
  Record(userFolder, "Signature", signature);
  return UserFolderState::kUpgraded;
}

std::optional<InstalledCopy> RecordedInstallation(const std::string& programFolder) {
  const std::string recorded = plat::Cp949ToUtf8(Recorded(programFolder, "Program"));
  if (recorded.empty() || recorded[0] != '/' || !plat::FileExists(recorded))
    return std::nullopt;
  return InstalledCopyOf(recorded);
}

plat::FileLock LockProgramFiles(const std::string& programFolder, int waitMs) {
  return plat::FileLock(plat::JoinPath(programFolder, kBackupFolder), waitMs);
}

}  // namespace net
