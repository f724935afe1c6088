/*
 * Installs the companion executable from the unzip folder when its extract list names it. The
 * package must pass the signature, version-floor and older-executable checks. The running copy is
 * then stopped and the new executable copied into the program folder, with the old one kept as a
 * backup. Finally the package is recorded and the list retired. UpdateOrbalith returns 0 on every
 * path, so outcomes show only in the log and the host's messages.
 */
#include "net/updates/CompanionUpdate.h"

#include <unistd.h>

#include <vector>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/CryptoToolkit.h"
#include "net/programfiles/ComponentInstall.h"
#include "net/programfiles/GlobalManager.h"
#include "net/updates/ComponentRecord.h"
#include "net/updates/PackageFiles.h"
#include "net/updates/PendingUpdate.h"
#include "platform/processes/Process.h"
#include "platform/text/Text.h"

using namespace core;

namespace net {

int FindProcessByName(const CGlobalManager& files, const std::string& name) {
  return plat::FindProcess(files.GetModuleDir().string(), name);
}

int UpdateOrbalith(UpdateHost& host, CGlobalManager& files, int stopWaitMs) {
  const std::string unzip = FolderText(files.GetUnzipDir());
  const std::string module = FolderText(files.GetModuleDir());
  const std::string list = unzip + kOrbalithExtractFile;
  g_durLogger.Log("UpdateOrbalith() : start", nullptr, LOG_DEBUG);

  std::vector<std::string> names;
  ReadExtractList(list, names);
  // An empty list is deleted, and nothing else is done.
  if (names.empty()) {
    ::unlink(list.c_str());
    return 0;
  }
  bool listed = false;
  for (const std::string& name : names)
    listed = listed || plat::AsciiIEquals(name, kCompanionExecutable);
  const std::string name = kCompanionExecutable;
  // When the list lacks the executable or the extracted file is absent, the list is kept and
  // nothing is retired.
  if (!listed || ::access((unzip + name).c_str(), F_OK) != 0)
    return 0;

  // Only the signed manifest's own file, not older than what is installed, and only once.
  const PendingComponent& companion = *PendingComponentOf(CDurCfg::kOrbalith);
  std::string why, error;
  bool anchorMissing = false;
  PackageManifest manifest;
  std::vector<StagedFile> staged;
  const std::vector<std::string> installing = {name};
  // A toolkit that fails to open leaves `may` false, and the refusal log then shows the toolkit's
  // `error` instead of `why`.
  const std::unique_ptr<CryptoToolkit> toolkit = CryptoToolkit::Open(error);
  bool may =
      toolkit && MayInstallPending(*toolkit, companion, names, unzip, module,
                                   VersionFloor(CDurCfg::kOrbalith, g_cfgDur->GetVersion(CDurCfg::kOrbalith)),
                                   manifest, staged, why, anchorMissing);
  may = may && !HasOlderExecutable(installing, unzip, module, why);
  if (!may) {
    // A missing anchor suppresses only the log; the list is retired either way, so a refused
    // package is not retried from it.
    if (!anchorMissing)
      g_durLogger.Log("[ERR]UpdateOrbalith() : refused: " + (toolkit ? why : error), nullptr, LOG_ERROR);
    RetirePendingList(files, companion);
    return 0;
  }

  const int pid = FindProcessByName(files, name);
  const bool wasRunning = pid > 0;
  if (wasRunning) {
    host.ShowMessage("Orbalith 최신버전이 존재합니다. 프로그램을 다시 시작합니다.");
    // Returning here keeps both the list and the extracted file in the unzip folder.
    if (!plat::StopProcess(pid, stopWaitMs)) {
      host.ShowMessage("Orbalith 업그레이드를 실패하였습니다. \n\r 수동으로 재시작하여 주시기 바랍니다.");
      return 0;
    }
  }
  // Every listed name is the companion's (MayInstallPending): the first is its executable.
  if (FileFromStaged(staged.front(), module + name, (files.GetBackupDir() / name).string(), 0755)) {
    // The list supplies the package's other fields; its version is replaced below by the one the
    // manifest signed.
    SFileInfo package;
    ReadPackageInfo(list, package);
    package.Version = plat::Utf8ToUtf16(manifest.version);  // the version the publisher signed
    RecordInstalledPackage("UpdateOrbalith() : ", CDurCfg::kOrbalith, package, package.Version,
                           plat::Utf8ToUtf16(name));
    RetirePendingList(files, companion);
    ::unlink((unzip + name).c_str());
  } else {
    // A failed copy keeps the list and the extracted file; only this code is logged.
    g_durLogger.Log(plat::FormatC("%d, Orbalith 업그레이드 Fail", core::rc::kReplaceFailed), nullptr,
                    LOG_INFO, core::rc::kReplaceFailed);
  }
  // The old executable stays in place when the copy failed, so a stopped service comes back either way.
  // The user was told it would: when it does not, the user has to start it.
  if (wasRunning && !host.StartProgram(module + name, {})) {
    // Logged and shown only when the service ran before and StartProgram reports failure.
    g_durLogger.Log("[ERR]UpdateOrbalith() : orbalith did not start", nullptr, LOG_ERROR);
    host.ShowMessage("Orbalith 프로그램이 정상으로 실행되지 못했습니다.\r\n 수동으로 재 시작하여 주십시오.");
  }
  return 0;
}

}  // namespace net
