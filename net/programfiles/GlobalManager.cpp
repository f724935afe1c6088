/*
 * Runs the module-file passes of the program's self-update. Initialize derives the module, backup,
 * download and unzip folders. CopyNewModuleFiles writes each new file as "<name>.tvxnew", and
 * KeepCurrentModuleFiles keeps each current file under a stamped backup name. ReplaceModuleFiles
 * renames the new files over the current ones, and RecoveryModuleFiles puts the backups of the
 * same stamp back and drops leftover new files. Each pass returns a FilePass and leaves errno set
 * on kStepFailed. Version-text comparison and retiring a file under a timestamped name sit beside
 * them.
 */
#include "net/programfiles/GlobalManager.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/logs/DurLogger.h"
#include "net/programfiles/ComponentInstall.h"
#include "net/programfiles/StagedFile.h"
#include "platform/files/Files.h"
#include "platform/files/VersionNote.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"

namespace net {

namespace fs = std::filesystem;

namespace {

// The number of rename attempts for each file when a backup is restored.
constexpr int kRecoveryTries = 10;

bool Exists(const fs::path& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// A move that replaces the target.
bool MoveReplacing(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// `name` beside its name: "<name>.tvxnew".
fs::path NewFileOf(const fs::path& folder, const std::string& name) {
  return folder / (name + kNewFileSuffix);
}

// Flushes `folder` itself, so that the renames and new names in it last a power cut.
void SyncFolder(const fs::path& folder) {
  // The empty last component adds a trailing '/', so SyncFolderOf flushes this folder itself
  // rather than its parent.
  SyncFolderOf((folder / "").string());
}

}  // namespace

std::string_view FilePassText(FilePass outcome) {
  switch (outcome) {
    case FilePass::kDone:
      return "done";
    case FilePass::kNoFolder:
      return "no folder was given";
    case FilePass::kStepFailed:
      return "a file could not be written, kept or moved";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

// The clock is held by address, so it must outlive the manager; TimeStamp reads it.
CGlobalManager::CGlobalManager(plat::Clock& clock) : m_pClock(&clock) {}

std::string FolderText(const fs::path& folder) {
  return (folder / "").string();
}

void GetNoPermissionText(std::string& text) {
  text +=
      "\n\n 프로그램 폴더의 파일을 변경할 권한이 없어 자동업데이트를 진행할 수 없습니다.\n\n "
      "프로그램 폴더의 backup/unzip 폴더에 받아 둔 새 파일들을 프로그램 폴더로 복사하여 "
      "수동 업데이트 바랍니다.";
}

bool CGlobalManager::Initialize() {
  const std::string folder = plat::ProgramFolder();
  // Without a program folder, no path is set and false is returned.
  if (folder.empty())
    return false;
  m_exePath = plat::ExecutablePath();
  m_moduleDir = folder;
  m_backupDir = m_moduleDir / "backup";
  m_downloadDir = m_backupDir / "download";
  m_unzipDir = m_backupDir / "unzip";
  plat::MakeFolders(m_backupDir.string(), 0700);
  plat::MakeFolders(m_downloadDir.string(), 0700);
  plat::MakeFolders(m_unzipDir.string(), 0700);
  return true;
}

void CGlobalManager::LogError(const std::string& text, int code) const {
  if (m_pLogger)
    m_pLogger->Log(text, nullptr, core::LOG_ERROR, code);
}

bool CGlobalManager::GetFileVersion(std::string& out, const std::string& path) {
  out.clear();
  if (const auto note = plat::ReadVersionNote(path))
    out = note->VersionText();
  // True only when a version note exists and yields non-empty text.
  return !out.empty();
}

bool SplitString(const std::string& separator, const std::string& text, std::vector<std::string>& out) {
  out.clear();
  // Empty input gives false and no pieces. Otherwise each separator splits, so "1..2" with "."
  // gives "1", "", "2", and a trailing separator adds an empty last piece.
  if (separator.empty() || text.empty())
    return false;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      out.push_back(text.substr(start));
      return true;
    }
    out.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

std::optional<VersionOrder> CGlobalManager::DoCompareFileVersion(const std::string& a, const std::string& b,
                                                                 const std::string& separator) {
  if (a.empty() || b.empty() || separator.empty())
    return std::nullopt;
  std::vector<std::string> left, right;
  SplitString(separator, a, left);
  SplitString(separator, b, right);
  // Versions with different piece counts, such as "1.2" and "1.2.0", get no order.
  if (left.size() != right.size())
    return std::nullopt;
  for (size_t i = 0; i < left.size(); ++i) {
    // Each piece is trimmed and read as decimal, and text without digits reads as 0. For "1.2.3"
    // against "1.10.0", the second piece finds 2 < 10, so the result is kOlder.
    const long x = std::strtol(std::string(plat::TrimBlanks(left[i])).c_str(), nullptr, 10);
    const long y = std::strtol(std::string(plat::TrimBlanks(right[i])).c_str(), nullptr, 10);
    if (x != y)
      return x > y ? VersionOrder::kNewer : VersionOrder::kOlder;
  }
  return VersionOrder::kSame;
}

std::string CGlobalManager::TimeStamp() const {
  const plat::LocalTime t = m_pClock->Now();
  // Zero-padded fields joined by '-' and '_' give a stamp that is usable in a file name and sorts
  // by time.
  return plat::FormatC("%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

void CGlobalManager::RenameWithTimestamp(const fs::path& folder, const std::string& name) const {
  if (folder.empty() || name.empty())
    return;
  const fs::path retired = folder / (TimeStamp() + "." + name);
  ::unlink(retired.c_str());
  MoveReplacing(folder / name, retired);
}

std::string CGlobalManager::BackupName(const std::string& stamp, const std::string& name) {
  // Backups are found by this name, so KeepCurrentModuleFiles and RecoveryModuleFiles must get the
  // same stamp.
  return "Tarvenix." + stamp + "_" + name;
}

FilePass CGlobalManager::CopyNewModuleFiles(const std::vector<std::string>& names,
                                            const std::vector<StagedFile>& staged,
                                            const fs::path& moduleDir) {
  if (moduleDir.empty())
    return FilePass::kNoFolder;
  for (size_t i = 0; i < names.size(); ++i) {
    const fs::path target = NewFileOf(moduleDir, names[i]);
    ::unlink(target.c_str());
    // EINVAL is reported when staged has fewer entries than names and no copy ran.
    int error = EINVAL;
    // Programs and libraries, whatever the package's attributes said.
    if (i >= staged.size() || !staged[i].CopyTo(target.string(), 0755, error)) {
      LogError(plat::FormatC("[ERR]CopyNewModuleFiles(%s), Last=%d", target.c_str(), error), 0);
      // Every "<name>.tvxnew" of the list is removed, so no partial set of new files stays behind.
      RemoveNewModuleFiles(names, moduleDir);
      // errno is set last because the logging and unlinking above may change it; callers read it
      // after kStepFailed.
      errno = error;
      return FilePass::kStepFailed;
    }
  }
  // The new files are on the disk, under their names, before anything counts on them.
  SyncFolder(moduleDir);
  return FilePass::kDone;
}

void CGlobalManager::RemoveNewModuleFiles(const std::vector<std::string>& names, const fs::path& moduleDir) {
  for (const std::string& name : names)
    ::unlink(NewFileOf(moduleDir, name).c_str());
}

FilePass CGlobalManager::KeepCurrentModuleFiles(const fs::path& moduleDir,
                                                const std::vector<std::string>& names,
                                                const fs::path& backupDir, const std::string& stamp) {
  if (moduleDir.empty() || backupDir.empty())
    return FilePass::kNoFolder;
  for (size_t i = 0; i < names.size(); ++i) {
    const fs::path current = moduleDir / names[i];
    const fs::path backup = backupDir / BackupName(stamp, names[i]);
    int error = 0;
    if (!KeepBackup(current.string(), backup.string(), error)) {
      std::string text = plat::FormatC("[ERR]KeepCurrentModuleFiles(%s, %s), Last=%d", current.c_str(),
                                       backup.c_str(), error);
      GetNoPermissionText(text);
      LogError(text, 0);
      // Backups this pass already made are removed, so a failed pass leaves no partial set under
      // this stamp.
      for (size_t kept = 0; kept < i; ++kept)
        ::unlink((backupDir / BackupName(stamp, names[kept])).c_str());
      errno = error;
      return FilePass::kStepFailed;
    }
  }
  SyncFolder(backupDir);
  return FilePass::kDone;
}

FilePass CGlobalManager::ReplaceModuleFiles(const std::vector<std::string>& names,
                                            const fs::path& moduleDir) {
  if (moduleDir.empty())
    return FilePass::kNoFolder;
  for (const std::string& name : names) {
    const fs::path target = moduleDir / name;
    const fs::path fresh = NewFileOf(moduleDir, name);
    // Skipping names without a new file lets a rerun after a partial replace move only what is
    // left.
    if (!Exists(fresh))
      continue;  // in place already
    // Names before this one are already replaced; RecoveryModuleFiles can restore them from their
    // backups.
    if (!MoveReplacing(fresh, target)) {
      const int error = errno;
      LogError(
          plat::FormatC("[ERR]ReplaceModuleFiles(%s, %s), Last=%d", fresh.c_str(), target.c_str(), error), 0);
      errno = error;
      return FilePass::kStepFailed;
    }
  }
  SyncFolder(moduleDir);
  return FilePass::kDone;
}

FilePass CGlobalManager::RecoveryModuleFiles(const std::vector<std::string>& names, const fs::path& moduleDir,
                                             const fs::path& backupDir, const std::string& stamp) {
  // New files not yet moved are discarded before the backups return.
  RemoveNewModuleFiles(names, moduleDir);
  FilePass result = FilePass::kDone;
  for (const std::string& name : names) {
    const fs::path target = moduleDir / name;
    const fs::path backup = backupDir / BackupName(stamp, name);
    struct stat st {};
    // lstat also finds a backup that is a symbolic link, since KeepBackup keeps links as links.
    if (::lstat(backup.c_str(), &st) != 0) {
      ::unlink(target.c_str());  // it had no file before
      continue;
    }
    bool moved = false;
    for (int attempt = 0; attempt < kRecoveryTries && !moved; ++attempt)
      moved = MoveReplacing(backup, target);
    // A failed name does not stop the others; the pass goes on and reports kStepFailed at the end,
    // with errno from the last attempt in the log.
    if (!moved) {
      LogError(
          plat::FormatC("[ERR]RecoveryModuleFiles(%s, %s), Last=%d", backup.c_str(), target.c_str(), errno),
          0);
      result = FilePass::kStepFailed;
    }
  }
  SyncFolder(moduleDir);
  return result;
}

}  // namespace net
