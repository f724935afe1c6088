#include "net/updates/SelfUpdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/CryptoToolkit.h"
#include "net/updates/ComponentInstall.h"
#include "net/updates/ComponentRecord.h"
#include "net/updates/GlobalManager.h"
#include "net/updates/PackageFiles.h"
#include "net/updates/PendingUpdate.h"
#include "platform/Text.h"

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
    g_durLogger.Log(plat::FormatC("새로받은 Tarvenix.exe파일이 손상되었습니다. 재설치해 주십시요.new:%s",
                                  newVersion.c_str()),
                    nullptr, LOG_ERROR);
    ::unlink(newPath.c_str());
    return 0;
  }
  CGlobalManager::GetFileVersion(currentVersion, currentPath);
  g_durLogger.Log(
      plat::FormatC("Tarvenix.exe 신규버전:%s, 현재버전:%s", newVersion.c_str(), currentVersion.c_str()),
      nullptr, LOG_INFO);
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

int UpdateTarvenix(UpdateHost& host) {
  Debug("UpdateTarvenix() : start");
  const std::string list = _GetGlobalManager().GetUnzipDir() + kComExtractFile;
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
  const std::unique_ptr<CryptoToolkit> toolkit = CryptoToolkit::Open(error);
  if (!toolkit || !MayInstallPending(*toolkit, program, names, unzip, module,
                                     VersionFloor(CDurCfg::kProgram, g_cfgDur->GetVersion(CDurCfg::kProgram)),
                                     manifest, why, anchorMissing)) {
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
  SFileInfo package;
  ReadPackageInfo(listPath, package);
  package.Version = plat::Utf8ToUtf16(manifest.version);  // the version the publisher signed

  std::vector<std::string> oldPaths, renamedPaths, backupPaths;
  if (gm.RenameCurrentModuleFiles(module, listPath, names, backup, oldPaths, renamedPaths, backupPaths) < 0) {
    const int moveError = errno;
    gm.RecoveryModuleFiles(renamedPaths, oldPaths);
    RetirePendingList(unzip, program);
    std::string text = plat::FormatC("first MoveFile Error Code:%d,  source line:%d:", moveError, 1529);
    g_durLogger.Log(text, nullptr, LOG_ERROR);
    GetNoPermissionText(text);
    host.ShowMessage(text);
    Debug("DoMultiUpdateTarvenix() : 3");
    return 0;
  }
  // New names without an old file: moved in, they have nothing to be put back over them.
  std::vector<std::string> added;
  for (const std::string& name : names) {
    if (Exists(unzip + name) && !Exists(module + name))
      added.push_back(name);
  }
  if (gm.ChangeModuleFilesFromUnzip(names, unzip, module, listPath) < 0) {
    const int moveError = errno;
    for (const std::string& name : added) {
      if (!Exists(unzip + name))
        ::unlink((module + name).c_str());
    }
    gm.RecoveryModuleFiles(renamedPaths, oldPaths);
    RetirePendingList(unzip, program);
    g_durLogger.Log(plat::FormatC("second MoveFile Error Code:%d,  source line:%d:", moveError, 1564),
                    nullptr, LOG_ERROR);
    Debug("DoMultiUpdateTarvenix() : 4");
    return 0;
  }
  gm.MoveToBackupRenameModuleFiles(renamedPaths, backupPaths);
  RetirePendingList(unzip, program);
  // Programs and libraries, whatever the package's attributes said.
  for (const std::string& name : names)
    ::chmod((module + name).c_str(), 0755);
  RecordInstalledPackage("DoMultiUpdateTarvenix() : ", CDurCfg::kProgram, package, package.Version,
                         plat::Utf8ToUtf16(exeName));

  if (g_bStartedForAutomation) {
    Debug("DoMultiUpdateTarvenix() : 5");
    return 0;
  }
  if (!host.StartProgram(module + exeName, {"/AutoUpdate"})) {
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

}  // namespace net
