// The client's look-up windows, help topics, certificate login and the local reason stores.
#include <filesystem>
#include <system_error>

#include "check/hosts/LookupDialogs.h"
#include "check/objects/Client.h"
#include "check/objects/DebugLog.h"
#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/reasons/ReasonInfo.h"
#include "core/reasons/ReasonStores.h"
#include "core/reasons/ReasonTables.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/text/WhiteSpace.h"
#include "net/certificates/CertAccess.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/program/ShellServices.h"
#include "platform/files/FileLookup.h"
#include "platform/text/Text.h"

namespace check {

namespace {

// The service portal's page of standard business information.
constexpr char kBizStdInfoMenu[] = "MP00000141";

std::string WireTrimmed(std::u16string_view text) {
  return core::TrimNarrow(plat::Utf16ToCp949(text));
}

// What InputRstReason says of its refusals -1 (the exam kind is not 2 characters) and -2 (the reason
// text is empty or over 200 characters), codes billing programs know that have no row of the error
// table: the text of the table's row that names the fault.
std::string RefusalText(int code, const core::C사유정보& reason) {
  if (code == -1)
    return net::GetErrorText(core::rc::kBadCheckCode);
  return net::GetErrorText(reason.m_strRsTxt.empty() ? core::rc::kNoReasonText : core::rc::kReasonTooLong);
}

// The topic file of a code in the help folder ("Errorcode_<code>.htm", its name's ASCII case aside);
// empty when there is none.
std::string HelpTopic(const std::u16string& helpFolder, int code) {
  const std::optional<std::string> found =
      plat::FindPathNoCase(plat::Utf16ToUtf8(helpFolder), plat::FormatC("Errorcode_%d.htm", code));
  std::error_code error;
  return found && std::filesystem::is_regular_file(*found, error) ? *found : std::string();
}

}  // namespace

int CClient::CheckMediHistory(std::u16string_view patJuminNo, std::u16string_view issueAdmin,
                              std::u16string_view licenseNo) {
  LogDebug("***** CheckMediHistory() - start");
  LogDebug("***** SelectMediHistory() - start");
  return Lookups().SelectMediHistory(WireTrimmed(patJuminNo), WireTrimmed(issueAdmin),
                                     WireTrimmed(licenseNo));
}

int CClient::CheckMediHistoryEmy(std::u16string_view patJuminNo, std::u16string_view issueAdmin,
                                 std::u16string_view licenseNo) {
  LogDebug("***** CheckMediHistoryEmy() - start");
  return Lookups().RunMediHistory(WireTrimmed(patJuminNo), WireTrimmed(issueAdmin), WireTrimmed(licenseNo),
                                  "Y");
}

int CClient::CheckMediHistoryList(std::u16string_view patJuminNo, std::u16string_view issueAdmin,
                                  std::u16string_view licenseNo) {
  LogDebug("***** CheckMediHistoryList() - start");
  return Lookups().RunMediHistory(WireTrimmed(patJuminNo), WireTrimmed(issueAdmin), WireTrimmed(licenseNo),
                                  "N");
}

int CClient::CheckAllergySeft(std::u16string_view patJuminNo, std::u16string_view issueAdmin,
                              std::u16string_view licenseNo) {
  LogDebug("***** CheckAllergySeft() - start");
  return Lookups().InquireAllergy(WireTrimmed(patJuminNo), WireTrimmed(issueAdmin), WireTrimmed(licenseNo));
}

bool CClient::SearchMediInfo(std::u16string_view drugCode) {
  return Lookups().ShowMediInfo(std::u16string(drugCode));
}

bool CClient::GetBizStdInfoURL() {
  return net::Shell().OpenPortalPage(kBizStdInfoMenu);
}

bool CClient::SearchStandInfo(std::u16string_view standParam) {
  return net::Shell().OpenPortalPage(plat::Utf16ToUtf8(standParam));
}

int CClient::ShowHelp(int32_t code) {
  const std::string topic = HelpTopic(core::g_cfgDur->m_strHelpPath, code);
  if (!topic.empty() && net::Shell().OpenHelpTopic(topic))
    return net::SetLastErrorMsg(0);
  net::SetLastErrorMsg(core::rc::kHelpDamaged);
  core::g_durLogger.Log(net::GetErrorText(core::rc::kHelpDamaged), "Finish", core::LOG_ERROR,
                        core::rc::kHelpDamaged);
  return core::rc::kHelpDamaged;
}

int CClient::LoginCert() {
  core::g_durLogger.Log("CClient::LoginCert() start", nullptr, core::LOG_INFO);
  net::CertAccess* cert = net::GetCertAccess();
  if (cert == nullptr)
    return net::SetLastErrorMsg(core::g_cfgDur->IsCrypt() ? core::rc::kNoCertModule : 0);
  // The next login check finds a login due.
  cert->ClearLastLoginTick();
  return net::SetLastErrorMsg(cert->RunCertIf());
}

bool CClient::CertLogined() const {
  const net::CertAccess* cert = net::GetCertAccess();
  if (cert == nullptr || !cert->IsSigned())
    return false;
  const uint64_t loginTick = cert->LastLoginTick();
  const uint64_t minutes = static_cast<uint64_t>(std::max(core::g_cfgDur->m_nCertTime, 0));
  if (loginTick == 0 || minutes == 0)
    return false;
  const uint64_t now = m_clock.TickCount();
  return now >= loginTick && now - loginTick <= minutes * 60000u;
}

int CClient::SendReasonContent(std::u16string_view text) {
  const core::CDurDb::CallWaitScope bounded;
  // The older result window refreshes the time of a text used again; the reason library does not.
  const bool touch = core::g_cfgDur->m_bOldVio != 0;
  switch (core::SaveRecentReason(text, core::g_cfgDur->m_strLocalDbPathUtf8, touch, m_clock)) {
    case core::kReasonSaved:
      return 0;
    case core::kReasonEmpty:
      // The code billing programs know; its table text (a database file name) would not say what is
      // wrong: the text is missing.
      return net::SetLastErrorText(core::rc::kEmptyReason, net::GetErrorText(core::rc::kNoReasonText));
    case core::kReasonNotOpened:
      return core::rc::kUnknownFailure;
    case core::kReasonStoreFailed:
      break;
  }
  net::Shell().ShowMessage("DB ERR");
  return core::rc::kUnknownFailure;
}

int CClient::GetReasonContent(std::u16string_view prefix, automation::Variant& texts) {
  if (core::g_cfgDur->m_bOldVio == 0)
    return 0;
  std::vector<std::u16string> found;
  const core::CDurDb::CallWaitScope bounded;
  // Texts that could not be read (the store held by another process) are not "no texts".
  if (core::FindRecentReasons(prefix, found, core::g_cfgDur->m_strLocalDbPathUtf8) == 1)
    return core::rc::kLocalDbError;
  automation::SafeArray array({{0, static_cast<uint32_t>(found.size())}});
  for (size_t i = 0; i < found.size(); ++i)
    array.elements()[i] = automation::Variant(std::move(found[i]));
  texts = automation::Variant(std::move(array));
  return 0;
}

bool CClient::InsertExMedi(std::u16string_view drugCode) {
  const core::CDurDb::CallWaitScope bounded;
  return core::InsertExpMds(plat::Utf16ToCp949(drugCode), core::g_cfgDur->m_strLocalDbPathUtf8, m_clock);
}

int CClient::InputRstReason(std::u16string_view patJumin, std::u16string_view licenseNo,
                            std::u16string_view medCdA, std::u16string_view gnlCdA,
                            std::u16string_view medCdB, std::u16string_view gnlCdB,
                            std::u16string_view exmKnd, std::u16string_view rsCd, std::u16string_view rsTxt,
                            std::u16string_view insCd) {
  LogDebug("***** InputRstReason() start");
  core::C사유정보 reason;
  reason.m_strPatJumin = patJumin;
  reason.m_strLicenseNo = licenseNo;
  reason.m_strMedCdA = medCdA;
  reason.m_strGnlCdA = gnlCdA;
  reason.m_strMedCdB = medCdB;
  reason.m_strGnlCdB = gnlCdB;
  reason.m_strExmKnd = exmKnd;
  reason.m_strRsCd = rsCd;
  reason.m_strRsTxt = rsTxt;
  reason.m_strInsCd = insCd;
  if (const int invalid = reason.Validate(); invalid != 0) {
    const int code = invalid < 0 ? net::SetLastErrorText(invalid, RefusalText(invalid, reason))
                                 : net::SetLastErrorMsg(invalid);
    ShowCode(code);
    return code;
  }
  // The table is created when it is missing and never dropped: what is stored stays.
  const core::CDurDb::CallWaitScope bounded;
  const int inserted = core::InsertRstReason(
      reason.m_strPatJumin, reason.m_strLicenseNo, reason.m_strMedCdA, reason.m_strGnlCdA, reason.m_strMedCdB,
      reason.m_strGnlCdB, reason.m_strExmKnd, reason.m_strRsCd, reason.m_strRsTxt, reason.m_strInsCd,
      core::g_cfgDur->m_strLocalDbPathUtf8, m_clock);
  if (inserted == 3) {
    net::Shell().ShowMessage("DB ERR - 테이블 정보를 확인하세요!");
    return core::rc::kUnknownFailure;
  }
  if (inserted == 1)
    return core::rc::kUnknownFailure;
  net::SetLastErrorMsg(0);
  LogDebug(plat::FormatC("***** InputRstReason() end : %d", 0));
  return 0;
}

}  // namespace check
