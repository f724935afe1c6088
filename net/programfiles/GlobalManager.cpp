#include "net/programfiles/GlobalManager.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/logs/DurLogger.h"
#include "net/programfiles/ComponentInstall.h"
#include "net/programfiles/StagedFile.h"
#include "platform/files/Files.h"
#include "platform/files/VersionNote.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"

namespace net {

namespace {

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
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

CGlobalManager::CGlobalManager(plat::Clock& clock) : m_pClock(&clock) {}

CGlobalManager& _GetGlobalManager() {
  static CGlobalManager manager;
  return manager;
}

void GetNoPermissionText(std::string& text) {
  text +=
      "\n\n 프로그램 폴더의 파일을 변경할 권한이 없어 자동업데이트를 진행할 수 없습니다.\n\n "
      "프로그램 폴더의 backup/unzip 폴더에 받아 둔 새 파일들을 프로그램 폴더로 복사하여 "
      "수동 업데이트 바랍니다.";
}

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

bool CGlobalManager::GetFileVersion(std::string& out, const std::string& path) {
  out.clear();
  if (const auto note = plat::ReadVersionNote(path))
    out = note->VersionText();
  return !out.empty();
}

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
  return plat::FormatC("%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

void RenameWithTimestamp(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty())
    return;
  const std::string dir = WithSlash(folder);
  const std::string retired = dir + _GetGlobalManager().TimeStamp() + "." + name;
  ::unlink(retired.c_str());
  MoveReplacing(dir + name, retired);
}

std::string CGlobalManager::BackupName(const std::string& stamp, const std::string& name) {
  return "Tarvenix." + stamp + "_" + name;
}

int CGlobalManager::CopyNewModuleFiles(const std::vector<std::string>& names,
                                       const std::vector<StagedFile>& staged, const std::string& moduleDir) {
  if (moduleDir.empty())
    return -1;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string target = WithSlash(moduleDir) + names[i] + kNewFileSuffix;
    ::unlink(target.c_str());
    int error = EINVAL;
    // Programs and libraries, whatever the package's attributes said.
    if (i >= staged.size() || !staged[i].CopyTo(target, 0755, error)) {
      LogError(plat::FormatC("[ERR]CopyNewModuleFiles(%s), Last=%d", target.c_str(), error), 0);
      RemoveNewModuleFiles(names, moduleDir);
      errno = error;
      return -2;
    }
  }
  // The new files are on the disk, under their names, before anything counts on them.
  SyncFolderOf(WithSlash(moduleDir));
  return 1;
}

void CGlobalManager::RemoveNewModuleFiles(const std::vector<std::string>& names,
                                          const std::string& moduleDir) {
  for (const std::string& name : names)
    ::unlink((WithSlash(moduleDir) + name + kNewFileSuffix).c_str());
}

int CGlobalManager::KeepCurrentModuleFiles(const std::string& moduleDir,
                                           const std::vector<std::string>& names,
                                           const std::string& backupDir, const std::string& stamp) {
  if (moduleDir.empty() || backupDir.empty())
    return -1;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string current = WithSlash(moduleDir) + names[i];
    const std::string backup = WithSlash(backupDir) + BackupName(stamp, names[i]);
    int error = 0;
    if (!KeepBackup(current, backup, error)) {
      std::string text = plat::FormatC("[ERR]KeepCurrentModuleFiles(%s, %s), Last=%d", current.c_str(),
                                       backup.c_str(), error);
      GetNoPermissionText(text);
      LogError(text, 0);
      for (size_t kept = 0; kept < i; ++kept)
        ::unlink((WithSlash(backupDir) + BackupName(stamp, names[kept])).c_str());
      errno = error;
      return -2;
    }
  }
  SyncFolderOf(WithSlash(backupDir));
  return 1;
}

int CGlobalManager::ReplaceModuleFiles(const std::vector<std::string>& names, const std::string& moduleDir) {
  if (moduleDir.empty())
    return -1;
  for (const std::string& name : names) {
    const std::string target = WithSlash(moduleDir) + name;
    const std::string fresh = target + kNewFileSuffix;
    if (!Exists(fresh))
      continue;  // in place already
    if (!MoveReplacing(fresh, target)) {
      const int error = errno;
      LogError(
          plat::FormatC("[ERR]ReplaceModuleFiles(%s, %s), Last=%d", fresh.c_str(), target.c_str(), error), 0);
      errno = error;
      return -2;
    }
  }
  SyncFolderOf(WithSlash(moduleDir));
  return 1;
}

int CGlobalManager::RecoveryModuleFiles(const std::vector<std::string>& names, const std::string& moduleDir,
                                        const std::string& backupDir, const std::string& stamp) {
  RemoveNewModuleFiles(names, moduleDir);
  int result = 1;
  for (const std::string& name : names) {
    const std::string target = WithSlash(moduleDir) + name;
    const std::string backup = WithSlash(backupDir) + BackupName(stamp, name);
    struct stat st {};
    if (::lstat(backup.c_str(), &st) != 0) {
      ::unlink(target.c_str());  // it had no file before
      continue;
    }
    bool moved = false;
    for (int attempt = 0; attempt < kRecoveryTries && !moved; ++attempt)
      moved = MoveReplacing(backup, target);
    if (!moved) {
      LogError(
          plat::FormatC("[ERR]RecoveryModuleFiles(%s, %s), Last=%d", backup.c_str(), target.c_str(), errno),
          0);
      result = -2;
    }
  }
  SyncFolderOf(WithSlash(moduleDir));
  return result;
}

}  // namespace net
