// The institution code, unsent-mode control and the background requests that the claim software asks
// the shell for: the reference-data sync, the resend of the stored checks and the notice fetch.
#include <optional>

#include "check/objects/Client.h"
#include "check/objects/DebugLog.h"
#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/records/Convert.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/store/UnsentStore.h"
#include "core/text/WhiteSpace.h"
#include "net/certificates/CertAccess.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/program/ShellServices.h"
#include "net/transport/UnsentMode.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"

namespace check {

namespace {

constexpr char kRequester[] = "청구";  // the claim software

}  // namespace

std::u16string CClient::GetAdminCode() const {
  return plat::Cp949ToUtf16(core::g_strAdminCodeA.Get());
}

int CClient::SetAdminCode(std::u16string_view value) {
  const std::u16string code = core::TrimWide(value);
  // Only an institution code (8 ASCII digits) goes into the message headers.
  if (code.size() != 8 || !core::IsAllDigits(code))
    return 0;
  core::g_strAdminCodeA.Set(plat::Utf16ToCp949(code));
  const auto cfg = core::g_cfgDur.Get();
  if (cfg->m_sendDur.Login)
    SendUnreportedResults();
  net::Shell().SetResendTimer(cfg->m_sendDur.RetryCycle * 60000u);
  // Kept for the next start; a file that already holds the code (one the user may not write, set up by
  // an administrator) needs no write.
  const std::string sched = plat::Utf16ToUtf8(cfg->m_strSchedIniPath);
  const std::string codeText = plat::Utf16ToUtf8(code);
  if (plat::GetProfileString(sched, "SyncDB", "AdminCode", "") == codeText ||
      plat::WriteProfileString(sched, "SyncDB", "AdminCode", codeText))
    return 0;
  core::g_durLogger.Log("[ERR]CClient::SetAdminCode: " + sched + " cannot be written: the institution code " +
                            codeText + " holds for this run only",
                        nullptr, core::LOG_ERROR, core::rc::kSettingsFileError);
  return net::SetLastErrorMsg(core::rc::kSettingsFileError);
}

int CClient::SyncDB(std::u16string_view yKiHo) {
  LogDebug("***** SyncDB() start");
  if (yKiHo.size() != 8)
    return core::rc::kBadAdminCode;
  if (const int stored = SetAdminCode(yKiHo); stored != 0)
    return stored;
  if (!core::g_cfgDur->m_bSyncUser)
    return core::rc::kUserMayNot;
  const int code = net::SetLastErrorMsg(net::Shell().StartSyncUser(kRequester));
  LogDebug(plat::FormatC("***** SyncDB() end : %d", code));
  return code;
}

std::u16string CClient::LastErrorMsg() const {
  return plat::Utf8ToUtf16(net::g_lastErrorMsg);
}

int CClient::GetUnreportedResultsCount() {
  LogDebug("CClient::GetUnreportedResultsCount() : start");
  // A store that cannot be read (held by another process past the wait of a call) is not an empty one:
  // the answer is the store's code, with its text in LastErrorMsg (a count leaves that alone).
  core::CDurDb db(core::CDurDb::CallWaitMs());
  if (!db.Open()) {
    LogDebug("CClient::GetUnreportedResultsCount() : 1");
    return net::SetLastErrorMsg(core::rc::kLocalDbError);
  }
  const std::optional<int> count = core::CountUnsentChecks(db);
  db.Close();
  if (!count) {
    LogDebug("CClient::GetUnreportedResultsCount() : 2");
    return net::SetLastErrorMsg(core::rc::kLocalDbError);
  }
  LogDebug(plat::FormatC("CClient::GetUnreportedResultsCount() : end : %d", *count));
  return *count;
}

int CClient::SendUnreportedResults() {
  core::g_durLogger.Log("CClient::SendUnreportedResults() start", nullptr, core::LOG_INFO);
  const auto cfg = core::g_cfgDur.Get();
  if (!cfg->m_sendDur.User) {
    LogDebug("CClient::SendUnreportedResults() : 1");
    return core::rc::kUserMayNot;
  }
  net::CertAccess* cert = net::GetCertAccess();
  if (cert == nullptr || !cert->IsSigned()) {
    int login = 0;
    if (cert != nullptr)
      login = cert->RunCertIf();
    else if (cfg->IsCrypt())
      login = core::rc::kNoCertModule;
    if (login != 0) {
      const int code = net::SetLastErrorMsg(login);
      LogDebug(plat::FormatC("CClient::SendUnreportedResults() : 2 : %d", code));
      return code;
    }
  }
  const int code = net::SetLastErrorMsg(net::Shell().StartRetransmit(kRequester));
  LogDebug(plat::FormatC("CClient::SendUnreportedResults() : end : %d", code));
  return code;
}

int CClient::CancelUnrptResultsMode() {
  net::g_bUnsentMode = false;
  core::g_durLogger.Log("미전송 모드 해제", nullptr, core::LOG_INFO);
  return 1;
}

int CClient::GetUnrptResultsMode() const {
  return net::g_bUnsentMode ? 1 : 0;
}

int CClient::RequestAlimi() {
  return net::Shell().TransmitAlimi();
}

}  // namespace check
