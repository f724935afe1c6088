#include "net/updates/SelfUpdate.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/CryptoToolkit.h"
#include "net/updates/ComponentInstall.h"
#include "net/updates/ComponentRecord.h"
#include "net/updates/GlobalManager.h"
#include "net/updates/InstalledCopy.h"
#include "net/updates/PackageFiles.h"
#include "net/updates/PendingUpdate.h"
#include "net/updates/StagedFile.h"
#include "platform/files/Files.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"

using namespace core;

namespace net {

std::atomic<bool> g_bStartedForAutomation{false};

namespace {

void Debug(const std::string& text) {
  g_durLogger.Log(text, nullptr, LOG_DEBUG);
}

bool Exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace

void GetNoPermissionText(std::string& text) {
  text +=
      "\n\n 프로그램 폴더의 파일을 변경할 권한이 없어 자동업데이트를 진행할 수 없습니다.\n\n "
      "프로그램 폴더의 backup/unzip 폴더에 받아 둔 새 파일들을 프로그램 폴더로 복사하여 "
      "수동 업데이트 바랍니다.";
}

int CheckNewProgramVersion(const std::string& newPath, const std::string& currentPath) {
  if (!Exists(newPath))
    return 0;
  std::string newVersion, currentVersion;
  if (!CGlobalManager::GetFileVersion(newVersion, newPath)) {
    g_durLogger.Log(plat::FormatC("새로받은 tarvenix 파일이 손상되었습니다. 재설치해 주십시요.new:%s",
                                  newVersion.c_str()),
                    nullptr, LOG_ERROR);
    ::unlink(newPath.c_str());
    return 0;
  }
  CGlobalManager::GetFileVersion(currentVersion, currentPath);
  g_durLogger.Log(
      plat::FormatC("tarvenix 신규버전:%s, 현재버전:%s", newVersion.c_str(), currentVersion.c_str()), nullptr,
      LOG_INFO);
  int order = 2;
  if (CGlobalManager::DoCompareFileVersion(newVersion, currentVersion, ",", order) && order == 3) {
    // Never back to an older program: the package goes, so later starts do not try again.
    g_durLogger.Log("[ERR]CheckNewProgramVersion: older than the running program, not installed", nullptr,
                    LOG_ERROR);
    ::unlink(newPath.c_str());
    return 0;
  }
  return 1;
}

namespace {

// The journal of an update between its first and its last rename (SelfUpdate.h).
struct Journal {
  std::string stamp;
  std::vector<std::string> names;
  SFileInfo package;
};

std::string JournalPath() {
  return _GetGlobalManager().GetBackupDir() + kUpdateJournalFile;
}

// Written whole, in one step, once every new file is beside its name and every current file has its
// second name in the backup folder.
bool WriteJournal(const Journal& journal) {
  std::string text = "[COMMON]\nStamp=" + journal.stamp + "\n[FILELIST]\n";
  for (size_t i = 0; i < journal.names.size(); ++i)
    text += plat::FormatC("FileIndex_%d=", static_cast<int>(i)) + journal.names[i] + "\n";
  const std::pair<const char*, const std::u16string*> package[] = {{"Dir", &journal.package.Dir},
                                                                   {"FileName", &journal.package.FileName},
                                                                   {"Version", &journal.package.Version},
                                                                   {"HashValue", &journal.package.HashValue},
                                                                   {"FileSize", &journal.package.FileSize}};
  text += "[PACKAGE]\n";
  for (const auto& [key, value] : package)
    text += std::string(key) + "=" + plat::Utf16ToUtf8(*value) + "\n";
  const std::string path = JournalPath();
  if (!plat::WriteFileAtomically(path, plat::Utf8ToCp949(text), 0600))
    return false;
  SyncFolderOf(path);
  return true;
}

bool ReadJournal(Journal& journal) {
  const std::string path = JournalPath();
  journal.stamp = plat::GetProfileString(path, "COMMON", "Stamp", "");
  ReadExtractList(path, journal.names);
  ReadPackageInfo(path, journal.package);
  return !journal.stamp.empty() && !journal.names.empty();
}

// The successor of an applied update, unless this program serves an automation client and keeps
// running. -1 when this program must close.
int StartSuccessor(UpdateHost& host, const std::string& exeName) {
  if (g_bStartedForAutomation) {
    Debug("DoMultiUpdateTarvenix() : 5");
    return 0;
  }
  if (!host.StartProgram(_GetGlobalManager().GetModuleDir() + exeName, {"/AutoUpdate"})) {
    host.ShowMessage(
        "업데이트한 새로운 DUR프로그램이 정상으로 실행되지 못했습니다.\r\n 수동으로 재 시작하여 주십시오.");
    g_durLogger.Log("[ERR]DoMultiUpdateTarvenix() : the updated program did not start", nullptr, LOG_ERROR);
    Debug("DoMultiUpdateTarvenix() : end");
    return 0;
  }
  g_durLogger.Log("업데이트 성공", nullptr, LOG_INFO);
  Debug("DoMultiUpdateTarvenix() : end");
  return -1;
}

// From the journal on: each new file takes its name, and the package is recorded. A rename that fails
// puts every name back as it was.
int ApplyJournal(UpdateHost& host, const Journal& journal, const std::string& exeName) {
  CGlobalManager& gm = _GetGlobalManager();
  const std::string unzip = gm.GetUnzipDir();
  const std::string module = gm.GetModuleDir();
  const PendingComponent& program = *PendingComponentOf(CDurCfg::kProgram);
  if (gm.ReplaceModuleFiles(journal.names, module) < 0) {
    const int moveError = errno;
    gm.RecoveryModuleFiles(journal.names, module, gm.GetBackupDir(), journal.stamp);
    ::unlink(JournalPath().c_str());
    RetirePendingList(unzip, program);
    g_durLogger.Log(plat::FormatC("second MoveFile Error Code:%d,  source line:%d:", moveError, 1564),
                    nullptr, LOG_ERROR);
    Debug("DoMultiUpdateTarvenix() : 4");
    return 0;
  }
  RecordInstalledPackage("DoMultiUpdateTarvenix() : ", CDurCfg::kProgram, journal.package,
                         journal.package.Version, plat::Utf8ToUtf16(exeName));
  RetirePendingList(unzip, program);
  for (const std::string& name : journal.names)
    ::unlink((unzip + name).c_str());  // installed
  ::unlink(JournalPath().c_str());
  return StartSuccessor(host, exeName);
}

}  // namespace

int UpdateTarvenix(UpdateHost& host) {
  Debug("UpdateTarvenix() : start");
  CGlobalManager& gm = _GetGlobalManager();
  // A start through an installation's copy may be bringing the same files up to the copy's version.
  const plat::FileLock lock = LockProgramFiles(gm.GetModuleDir());
  if (!lock.Held()) {
    g_durLogger.Log("UpdateTarvenix() : the program files are being changed by another start", nullptr,
                    LOG_INFO);
    return 0;
  }
  if (plat::FileExists(JournalPath())) {
    // An update was stopped (killed, a power cut) between its first and its last rename: every name
    // holds a whole file, old or new, and the new files not yet in place wait beside their names.
    Journal journal;
    if (ReadJournal(journal)) {
      g_durLogger.Log("UpdateTarvenix() : finishing the update of " + journal.stamp, nullptr, LOG_INFO);
      return ApplyJournal(host, journal, kProgramExecutable);
    }
    ::unlink(JournalPath().c_str());
  }
  // New files of an update stopped before its journal: nothing counted on them.
  gm.RemoveNewModuleFiles(std::vector<std::string>(kProgramFiles.begin(), kProgramFiles.end()),
                          gm.GetModuleDir());
  const std::string list = gm.GetUnzipDir() + kComExtractFile;
  if (IsExtractListReady(list)) {
    Debug("UpdateTarvenix() : backup\\unzip\\ComExtract.ini 존재");
    return DoMultiUpdateTarvenix(host, list, kProgramExecutable);
  }
  Debug("UpdateTarvenix() : backup\\unzip\\ComExtract.ini 존재하지 않음");
  return 0;
}

int DoMultiUpdateTarvenix(UpdateHost& host, const std::string& listPath, const std::string& exeName) {
  Debug("DoMultiUpdateTarvenix() : start");
  CGlobalManager& gm = _GetGlobalManager();
  const std::string unzip = gm.GetUnzipDir();
  const std::string backup = gm.GetBackupDir();
  const std::string module = gm.GetModuleDir();

  std::vector<std::string> names;
  ReadExtractList(listPath, names);
  if (names.empty()) {
    ::unlink(listPath.c_str());
    Debug("DoMultiUpdateTarvenix() : 1");
    return 0;
  }
  const PendingComponent& program = *PendingComponentOf(CDurCfg::kProgram);
  std::string why, error;
  bool anchorMissing = false;
  PackageManifest manifest;
  std::vector<StagedFile> staged;
  const std::unique_ptr<CryptoToolkit> toolkit = CryptoToolkit::Open(error);
  if (!toolkit || !MayInstallPending(*toolkit, program, names, unzip, module,
                                     VersionFloor(CDurCfg::kProgram, g_cfgDur->GetVersion(CDurCfg::kProgram)),
                                     manifest, staged, why, anchorMissing)) {
    if (!anchorMissing)
      g_durLogger.Log("[ERR]DoMultiUpdateTarvenix() : refused: " + (toolkit ? why : error), nullptr,
                      LOG_ERROR);
    RetirePendingList(unzip, program);
    return 0;
  }
  for (const std::string& name : names) {
    if (plat::AsciiIEquals(name, exeName) && CheckNewProgramVersion(unzip + exeName, module + exeName) == 0) {
      Debug("DoMultiUpdateTarvenix() : 2");
      return 0;
    }
  }
  // Never back to an older file of any of the program's executables.
  if (HasOlderExecutable(names, unzip, module, why)) {
    g_durLogger.Log("[ERR]DoMultiUpdateTarvenix() : refused: " + why, nullptr, LOG_ERROR);
    RetirePendingList(unzip, program);
    return 0;
  }
  Journal journal;
  journal.names = names;
  journal.stamp = gm.TimeStamp();
  ReadPackageInfo(listPath, journal.package);
  journal.package.Version = plat::Utf8ToUtf16(manifest.version);  // the version the publisher signed

  // Nothing under the program's names changes until the journal is written: a failure up to there
  // leaves the program as it was.
  if (gm.CopyNewModuleFiles(names, staged, module) < 0 ||
      gm.KeepCurrentModuleFiles(module, names, backup, journal.stamp) < 0 || !WriteJournal(journal)) {
    const int moveError = errno;
    gm.RemoveNewModuleFiles(names, module);
    for (const std::string& name : names)
      ::unlink((backup + CGlobalManager::BackupName(journal.stamp, name)).c_str());
    RetirePendingList(unzip, program);
    std::string text = plat::FormatC("first MoveFile Error Code:%d,  source line:%d:", moveError, 1529);
    g_durLogger.Log(text, nullptr, LOG_ERROR);
    GetNoPermissionText(text);
    host.ShowMessage(text);
    Debug("DoMultiUpdateTarvenix() : 3");
    return 0;
  }
  return ApplyJournal(host, journal, exeName);
}

}  // namespace net
