#include "net/updates/SelfUpdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/CryptoToolkit.h"
#include "net/programfiles/ComponentInstall.h"
#include "net/programfiles/GlobalManager.h"
#include "net/programfiles/InstalledCopy.h"
#include "net/programfiles/StagedFile.h"
#include "net/updates/ComponentRecord.h"
#include "net/updates/PackageFiles.h"
#include "net/updates/PendingUpdate.h"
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
  if (CGlobalManager::DoCompareFileVersion(newVersion, currentVersion, ",") == VersionOrder::kOlder) {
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

std::string JournalPath(const CGlobalManager& files) {
  return (files.GetBackupDir() / kUpdateJournalFile).string();
}

// Written whole, in one step, once every new file is beside its name and every current file has its
// second name in the backup folder.
bool WriteJournal(const CGlobalManager& files, const Journal& journal) {
  const std::string path = JournalPath(files);
  const std::string text = ExtractListText("Stamp", journal.stamp, journal.names, &journal.package);
  if (text.empty() || !plat::WriteFileAtomically(path, text, 0600))
    return false;
  SyncFolderOf(path);
  return true;
}

bool ReadJournal(const CGlobalManager& files, Journal& journal) {
  const std::string path = JournalPath(files);
  journal.stamp = plat::GetProfileString(path, "COMMON", "Stamp", "");
  ReadExtractList(path, journal.names);
  ReadPackageInfo(path, journal.package);
  return !journal.stamp.empty() && !journal.names.empty();
}

// A stamp as CGlobalManager::TimeStamp writes it: "yyyy-mm-dd_hh-mm-ss".
bool IsTimeStamp(const std::string& stamp) {
  static constexpr std::string_view kForm = "dddd-dd-dd_dd-dd-dd";
  if (stamp.size() != kForm.size())
    return false;
  for (size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
    if (kForm[i] == 'd' ? !digit : stamp[i] != kForm[i])
      return false;
  }
  return true;
}

// A journal found at the start is not taken on its word: it was written from a checked list, so it names
// the program's own files once each, under a stamp of the update's own form, exactly the files of the
// signed manifest kept with that list, and each new file still beside its name is the file that manifest
// names; the version recorded is the manifest's. Without that manifest the update had retired its list, which
// it does only once every new file has its name and the package is recorded: then no new file may wait
// (`record` comes out false).
bool AcceptJournal(const CGlobalManager& files, Journal& journal, bool& record, std::string& why) {
  record = false;
  if (!IsTimeStamp(journal.stamp)) {
    why = "the stamp " + journal.stamp + " is not an update's";
    return false;
  }
  std::set<std::string> seen;
  for (const std::string& name : journal.names) {
    if (!IsProgramFile(name) || !seen.insert(name).second) {
      why = name + " is not a file of the program, or is listed twice";
      return false;
    }
  }
  const std::string module = FolderText(files.GetModuleDir());
  const std::string unzip = FolderText(files.GetUnzipDir());
  const PendingComponent& program = *PendingComponentOf(CDurCfg::kProgram);
  std::vector<std::string> waiting;  // whatever is beside a name under the new file's name
  for (const std::string& name : journal.names) {
    struct stat st {};
    if (::lstat((module + name + kNewFileSuffix).c_str(), &st) == 0)
      waiting.push_back(name);
  }
  if (!plat::FileExists(PendingManifestPath(unzip, program))) {
    if (!waiting.empty()) {
      why = waiting.front() + kNewFileSuffix + " waits without the signed manifest of its update";
      return false;
    }
    return true;
  }
  PackageManifest manifest;
  bool anchorMissing = false;
  const std::unique_ptr<CryptoToolkit> toolkit = CryptoToolkit::Open(why);
  if (!toolkit || !ReadPendingManifest(*toolkit, program, unzip, module, manifest, why, anchorMissing))
    return false;
  const std::vector<std::string> signedFiles = PendingFilesOf(program, manifest);
  if (std::set<std::string>(signedFiles.begin(), signedFiles.end()) != seen) {
    why = "it does not name the files of the signed package";
    return false;
  }
  for (const std::string& name : waiting) {
    std::string wrong;
    const std::optional<StagedFile> file = StagedFile::Open(module + name + kNewFileSuffix, wrong);
    if (!file || file->Sha256() != manifest.Find(name)->sha256) {
      why = name + kNewFileSuffix + " is not the file the manifest signs";
      return false;
    }
  }
  journal.package.Version = plat::Utf8ToUtf16(manifest.version);
  record = true;
  return true;
}

// The successor of an applied update, unless this program serves an automation client and keeps
// running. -1 when this program must close.
int StartSuccessor(UpdateHost& host, const CGlobalManager& files, const std::string& exeName) {
  if (g_bStartedForAutomation) {
    Debug("DoMultiUpdateTarvenix() : 5");
    return 0;
  }
  if (!host.StartProgram((files.GetModuleDir() / exeName).string(), {"/AutoUpdate"})) {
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

// From the journal on: each new file takes its name, and the package is recorded (unless `record` is
// false: it was already). A rename that fails puts every name back as it was.
int ApplyJournal(UpdateHost& host, CGlobalManager& files, const Journal& journal, const std::string& exeName,
                 bool record = true) {
  const std::string unzip = FolderText(files.GetUnzipDir());
  const PendingComponent& program = *PendingComponentOf(CDurCfg::kProgram);
  if (files.ReplaceModuleFiles(journal.names, files.GetModuleDir()) != FilePass::kDone) {
    const int moveError = errno;
    files.RecoveryModuleFiles(journal.names, files.GetModuleDir(), files.GetBackupDir(), journal.stamp);
    ::unlink(JournalPath(files).c_str());
    RetirePendingList(files, program);
    g_durLogger.Log(plat::FormatC("second MoveFile Error Code:%d,  source line:%d:", moveError, 1564),
                    nullptr, LOG_ERROR);
    Debug("DoMultiUpdateTarvenix() : 4");
    return 0;
  }
  if (record)
    RecordInstalledPackage("DoMultiUpdateTarvenix() : ", CDurCfg::kProgram, journal.package,
                           journal.package.Version, plat::Utf8ToUtf16(exeName));
  RetirePendingList(files, program);
  for (const std::string& name : journal.names)
    ::unlink((unzip + name).c_str());  // installed
  ::unlink(JournalPath(files).c_str());
  return StartSuccessor(host, files, exeName);
}

}  // namespace

int UpdateTarvenix(UpdateHost& host, CGlobalManager& files) {
  Debug("UpdateTarvenix() : start");
  // A start through an installation's copy may be bringing the same files up to the copy's version.
  const plat::FileLock lock = LockProgramFiles(files.GetModuleDir().string());
  if (!lock.Held()) {
    g_durLogger.Log("UpdateTarvenix() : the program files are being changed by another start", nullptr,
                    LOG_INFO);
    return 0;
  }
  if (plat::FileExists(JournalPath(files))) {
    // An update was stopped (killed, a power cut) between its first and its last rename: every name
    // holds a whole file, old or new, and the new files not yet in place wait beside their names.
    Journal journal;
    std::string why = "it lists nothing";
    bool record = false;
    if (ReadJournal(files, journal) && AcceptJournal(files, journal, record, why)) {
      g_durLogger.Log("UpdateTarvenix() : finishing the update of " + journal.stamp, nullptr, LOG_INFO);
      return ApplyJournal(host, files, journal, kProgramExecutable, record);
    }
    // Nothing it names is touched: the new files beside their names go below, and a list still waiting
    // is checked as every list is.
    g_durLogger.Log("[ERR]UpdateTarvenix() : the update journal is refused: " + why, nullptr, LOG_ERROR);
    ::unlink(JournalPath(files).c_str());
  }
  // New files of an update stopped before its journal: nothing counted on them.
  files.RemoveNewModuleFiles(std::vector<std::string>(kProgramFiles.begin(), kProgramFiles.end()),
                             files.GetModuleDir());
  const std::string list = (files.GetUnzipDir() / kComExtractFile).string();
  if (IsExtractListReady(list)) {
    Debug("UpdateTarvenix() : backup\\unzip\\ComExtract.ini 존재");
    return DoMultiUpdateTarvenix(host, files, list, kProgramExecutable);
  }
  Debug("UpdateTarvenix() : backup\\unzip\\ComExtract.ini 존재하지 않음");
  return 0;
}

int DoMultiUpdateTarvenix(UpdateHost& host, CGlobalManager& files, const std::string& listPath,
                          const std::string& exeName) {
  Debug("DoMultiUpdateTarvenix() : start");
  const std::string unzip = FolderText(files.GetUnzipDir());
  const std::string module = FolderText(files.GetModuleDir());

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
    RetirePendingList(files, program);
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
    RetirePendingList(files, program);
    return 0;
  }
  Journal journal;
  journal.names = names;
  journal.stamp = files.TimeStamp();
  ReadPackageInfo(listPath, journal.package);
  journal.package.Version = plat::Utf8ToUtf16(manifest.version);  // the version the publisher signed

  // Nothing under the program's names changes until the journal is written: a failure up to there
  // leaves the program as it was.
  if (files.CopyNewModuleFiles(names, staged, files.GetModuleDir()) != FilePass::kDone ||
      files.KeepCurrentModuleFiles(files.GetModuleDir(), names, files.GetBackupDir(), journal.stamp) !=
          FilePass::kDone ||
      !WriteJournal(files, journal)) {
    const int moveError = errno;
    files.RemoveNewModuleFiles(names, files.GetModuleDir());
    for (const std::string& name : names)
      ::unlink((files.GetBackupDir() / CGlobalManager::BackupName(journal.stamp, name)).c_str());
    RetirePendingList(files, program);
    std::string text = plat::FormatC("first MoveFile Error Code:%d,  source line:%d:", moveError, 1529);
    g_durLogger.Log(text, nullptr, LOG_ERROR);
    GetNoPermissionText(text);
    host.ShowMessage(text);
    Debug("DoMultiUpdateTarvenix() : 3");
    return 0;
  }
  return ApplyJournal(host, files, journal, exeName);
}

}  // namespace net
