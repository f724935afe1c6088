/*
 * Keeps the program's folder layout (module folder, with backup, download and unzip folders below
 * it), the running executable's version note and a clock, and provides the file moves that replace
 * module files. The current files are first renamed in place under one time stamp, because the
 * move from the unzip folder refuses to overwrite an existing target. The renamed files then go to
 * the backup folder, and RecoveryModuleFiles moves files back pair by pair. The steps return 1 on
 * success, -1 for a missing folder or list path, and -2 when a move fails, logging the errno.
 */
#include "net/updates/GlobalManager.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/logs/DurLogger.h"
#include "net/updates/SelfUpdate.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/VersionNote.h"

namespace net {

namespace {

// Each recovery pair is tried this many times before giving up.
constexpr int kRecoveryTries = 10;

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  return folder;
}

bool Exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// A move that replaces the target.
bool MoveReplacing(const std::string& from, const std::string& to) {
  // rename replaces an existing target in one step, and fails across file systems.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// A move that fails when the target exists.
bool MoveNoReplace(const std::string& from, const std::string& to) {
  // renameat2 with RENAME_NOREPLACE is Linux-specific and fails with EEXIST when the target
  // exists.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

CGlobalManager::CGlobalManager(plat::Clock& clock) : m_pClock(&clock) {}

CGlobalManager& _GetGlobalManager() {
  // A function-local static is built on the first call and shared afterwards.
  static CGlobalManager manager;
  return manager;
}

// Returns false only when the program folder is unknown. A failure to create the three folders is
// not reported.
bool CGlobalManager::Initialize() {
  const std::string folder = plat::ProgramFolder();
  if (folder.empty())
    return false;
  m_strExePath = plat::ExecutablePath();
  // What the running program is, whatever a self-update puts under its name later.
  m_exeVersion = plat::ReadVersionNote(m_strExePath);
  m_strModuleDir = WithSlash(folder);
  m_strBackupDir = m_strModuleDir + "backup/";
  m_strDownloadDir = m_strBackupDir + "download/";
  m_strUnzipDir = m_strBackupDir + "unzip/";
  plat::MakeFolders(m_strBackupDir, 0700);
  plat::MakeFolders(m_strDownloadDir, 0700);
  plat::MakeFolders(m_strUnzipDir, 0700);
  return true;
}

void CGlobalManager::LogError(const std::string& text, int code) const {
  if (m_pLogger)
    m_pLogger->Log(text, nullptr, core::LOG_ERROR, code);
}

// True only when the file has a version note with non-empty text. Otherwise out is left empty.
bool CGlobalManager::GetFileVersion(std::string& out, const std::string& path) {
  out.clear();
  if (const auto note = plat::ReadVersionNote(path))
    out = note->VersionText();
  return !out.empty();
}

// Empty pieces are kept, so "1..2" split on "." gives "1", "", "2", and a trailing separator gives
// a final empty piece. Empty text or separator gives false with out empty.
bool SplitString(const std::string& separator, const std::string& text, std::vector<std::string>& out) {
  out.clear();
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

// result is 1 when a is higher, 3 when b is higher and 2 when equal. For example, "1.2.3" against
// "1.10.0" differs at 2 < 10 and gives 3. A different piece count or an empty input returns false
// with result 2. A piece that is not a number reads as 0.
bool CGlobalManager::DoCompareFileVersion(const std::string& a, const std::string& b,
                                          const std::string& separator, int& result) {
  result = 2;
  if (a.empty() || b.empty() || separator.empty())
    return false;
  std::vector<std::string> left, right;
  SplitString(separator, a, left);
  SplitString(separator, b, right);
  if (left.size() != right.size())
    return false;
  for (size_t i = 0; i < left.size(); ++i) {
    const long x = std::strtol(std::string(plat::TrimBlanks(left[i])).c_str(), nullptr, 10);
    const long y = std::strtol(std::string(plat::TrimBlanks(right[i])).c_str(), nullptr, 10);
    if (x != y) {
      result = x > y ? 1 : 3;
      break;
    }
  }
  return true;
}

std::string CGlobalManager::TimeStamp() const {
  const plat::LocalTime t = m_pClock->Now();
  // Zero-padded local time, as year-month-day_hour-minute-second, usable inside file names.
  return plat::FormatC("%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Moves <folder>/<name> to <folder>/<stamp>.<name>, first removing a file already under that name.
// A missing file or a failed move leaves things as they are.
void RenameWithTimestamp(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty())
    return;
  const std::string dir = WithSlash(folder);
  const std::string retired = dir + _GetGlobalManager().TimeStamp() + "." + name;
  ::unlink(retired.c_str());
  MoveReplacing(dir + name, retired);
}

int CGlobalManager::RenameCurrentModuleFiles(const std::string& moduleDir, const std::string& listPath,
                                             const std::vector<std::string>& names,
                                             const std::string& backupDir, std::vector<std::string>& oldPaths,
                                             std::vector<std::string>& renamedPaths,
                                             std::vector<std::string>& backupPaths) {
  oldPaths.clear();
  renamedPaths.clear();
  backupPaths.clear();
  if (moduleDir.empty() || listPath.empty() || backupDir.empty())
    return -1;
  // Every file of one call shares one stamp, so the renamed and backup names pair up.
  const std::string stamp = TimeStamp();
  for (const std::string& name : names) {
    if (name.empty())
      continue;
    const std::string oldPath = WithSlash(moduleDir) + name;
    // A stale file under the renamed name is removed before the existence check.
    const std::string renamed = WithSlash(moduleDir) + "Tarvenix." + stamp + "_" + name;
    ::unlink(renamed.c_str());
    if (!Exists(oldPath))
      continue;
    const std::string backup = WithSlash(backupDir) + "Tarvenix." + stamp + "_" + name;
    if (!MoveReplacing(oldPath, renamed)) {
      const int error = errno;
      std::string text = plat::FormatC("[ERR]RenameCurrentModuleFiles(%s, %s), Last=%d", oldPath.c_str(),
                                       renamed.c_str(), error);
      GetNoPermissionText(text);
      LogError(text, 0);
      // errno is restored after logging so the caller sees the rename's own error. The three lists
      // then hold exactly the files already moved.
      errno = error;
      return -2;
    }
    // The three lists stay parallel and list only files that existed and were moved.
    oldPaths.push_back(oldPath);
    renamedPaths.push_back(renamed);
    backupPaths.push_back(backup);
  }
  return 1;
}

int CGlobalManager::ChangeModuleFilesFromUnzip(const std::vector<std::string>& names,
                                               const std::string& unzipDir, const std::string& moduleDir,
                                               const std::string& listPath) {
  if (moduleDir.empty() || listPath.empty())
    return -1;
  for (const std::string& name : names) {
    if (name.empty())
      continue;
    const std::string source = WithSlash(unzipDir) + name;
    const std::string target = WithSlash(moduleDir) + name;
    if (!Exists(source))
      continue;
    // The target must not exist, so an unrenamed module file is never overwritten. Moves done
    // before a failure stay done.
    if (!MoveNoReplace(source, target)) {
      const int error = errno;
      LogError(plat::FormatC("[ERR]ChangeModuleFilesFromUnzip(%s, %s), Last=%d", source.c_str(),
                             target.c_str(), error),
               0);
      errno = error;
      return -2;
    }
  }
  return 1;
}

int CGlobalManager::MoveToBackupRenameModuleFiles(const std::vector<std::string>& renamedPaths,
                                                  const std::vector<std::string>& backupPaths) {
  // Pairs are taken up to the shorter list, and a renamed file that is gone is skipped.
  for (size_t i = 0; i < renamedPaths.size() && i < backupPaths.size(); ++i) {
    if (!Exists(renamedPaths[i]))
      continue;
    ::unlink(backupPaths[i].c_str());
    if (!MoveReplacing(renamedPaths[i], backupPaths[i])) {
      LogError(plat::FormatC("[ERR]MoveToBackupRenameModuleFiles(%s, %s), Last=%d", renamedPaths[i].c_str(),
                             backupPaths[i].c_str(), errno),
               0);
      return -2;
    }
  }
  return 1;
}

int CGlobalManager::RecoveryModuleFiles(const std::vector<std::string>& sources,
                                        const std::vector<std::string>& targets) {
  // The first pair that still fails after ten tries ends the call, and later pairs stay unmoved.
  for (size_t i = 0; i < sources.size() && i < targets.size(); ++i) {
    bool moved = false;
    for (int attempt = 0; attempt < kRecoveryTries && !moved; ++attempt)
      moved = MoveReplacing(sources[i], targets[i]);
    if (!moved) {
      LogError(plat::FormatC("[ERR]RecoveryModuleFiles(%s, %s), Last=%d", sources[i].c_str(),
                             targets[i].c_str(), errno),
               0);
      return -2;
    }
  }
  return 1;
}

}  // namespace net
