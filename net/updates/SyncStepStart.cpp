/*
 * Builds and starts one component sync step from the published settings. MakeSyncStepStart reads
 * the settings again and settles the version through VersionToSync, which may publish a changed
 * copy of the settings. It then fills the start record. StartSyncStep runs the worker's Prepare,
 * Resume and Connect in that order, and AskComponentVersion posts the follow-up request to the
 * connected worker.
 */
#include "net/updates/SyncStepStart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/codes/ResultCodes.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceTimeouts.h"
#include "platform/text/Text.h"

namespace net {

namespace {

// A regular file that opens for reading and is larger than `minSize` bytes.
bool HoldsComponent(const std::string& path, long long minSize) {
  // Opening the file, rather than only calling stat, means a file that exists but cannot be read
  // also counts as missing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st {};
  // The size test is strict: with a minSize of 100, a 100-byte file counts as missing and a
  // 101-byte file is kept.
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > minSize;
  ::close(fd);
  return ok;
}

bool IsComponent(int index) {
  return index >= 0 && index < core::CDurCfg::kComponentCount;
}

}  // namespace

std::u16string WholePackageVersion(int index) {
  // Only the program has its own default version; every other component asks with "0".
  return index == core::CDurCfg::kProgram ? std::u16string(core::CDurCfg::kDefaultProgramVersion) : u"0";
}

std::u16string VersionToSync(int index) {
  if (!IsComponent(index))
    return {};
  const auto cfg = core::g_cfgDur.Get();
  const auto at = static_cast<size_t>(index);
  std::u16string path;
  // The help topics are judged by their index page in the help folder, not by an entry of
  // m_arrFileName.
  if (index == core::CDurCfg::kHelp)
    path = cfg->m_strHelpPath + u"index.htm";
  else if (at < cfg->m_arrFileName.size())
    path = cfg->m_strModuleDir + cfg->m_arrFileName[at];
  if (!path.empty() && HoldsComponent(plat::Utf16ToUtf8(path), kMinComponentBytes))
    return cfg->GetVersion(index);
  // Without the file the server is asked for the whole package.
  if (at < cfg->m_arrVersion.size()) {
    // The settings are published as a whole new copy, while the snapshot `cfg` stays as it was
    // read. That is why the result is read again through g_cfgDur after publishing.
    core::CDurCfg changed = *cfg;
    changed.m_arrVersion[at] = WholePackageVersion(index);
    core::g_cfgDur.Publish(std::move(changed));
  }
  return core::g_cfgDur->GetVersion(index);
}

SStartDll MakeSyncStepStart(int index, plat::CompletionFn callback, plat::MessageTarget* owner) {
  // Initialize comes first so the record is built from the settings as stored now. The saved admin
  // code is adopted before g_strAdminCodeA is read into the record.
  core::g_cfgDur.Initialize();
  core::AdoptSavedAdminCode(core::g_cfgDur->GetAdminCode());
  SStartDll start;
  start.version = VersionToSync(index);
  const auto cfg = core::g_cfgDur.Get();
  start.callback = callback;
  start.owner = owner;
  start.host = cfg->m_bBroker ? cfg->m_strBroHost1 : cfg->m_strHost1;
  // In broker mode both the host and the port come from the broker fields, so the two are never
  // mixed.
  start.port = static_cast<unsigned>(cfg->m_bBroker ? cfg->m_nBroPort1 : cfg->m_nPort1);
  start.adminCode = plat::Cp949ToUtf16(core::g_strAdminCodeA.Get());
  start.synchronous = false;
  start.downloadDir = cfg->m_strDownloadDir;
  start.key = plat::Utf8ToUtf16(core::CDurCfg::ComponentSection(index));
  start.index = index;
  return start;
}

bool HasInstitutionCode(const SStartDll& start) {
  // Counts the UTF-16 code units of the code after its conversion from CP949.
  return start.adminCode.size() == 8;
}

int StartSyncStep(CDbThread& worker, const SStartDll& start, const std::string& requester,
                  const std::string& reason, std::chrono::milliseconds connectTimeout) {
  // A nonzero code from Prepare is handed back unchanged, and the worker is then neither resumed
  // nor connected.
  if (const int prepared = worker.Prepare(start); prepared != 0)
    return prepared;
  worker.SetRequester(requester);
  if (!worker.Resume())
    return core::rc::kThreadResumeFailed;
  return worker.Connect(reason, core::SocketMs(connectTimeout));
}

void AskComponentVersion(CDbThread& worker, int index) {
  worker.PostThreadMessage(plat::WM_DB_CHECKVERSION, static_cast<plat::WParam>(index));
}

}  // namespace net
