// The road of one check: validation, the local checks, the exchange with the service, unsent mode,
// the result set, and the result window with the reason report that follows it.
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "check/engine/LocalCheck.h"
#include "check/hosts/ResultWindowHost.h"
#include "check/objects/Client.h"
#include "check/objects/DebugLog.h"
#include "check/objects/Prescription.h"
#include "check/objects/ResultSet.h"
#include "check/objects/ResultSetFindings.h"
#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceEndpoint.h"
#include "core/settings/ServiceTimeouts.h"
#include "core/store/DurDb.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/program/ShellServices.h"
#include "net/transport/DurItem.h"
#include "net/transport/DurItemDump.h"
#include "net/transport/UnsentMode.h"
#include "platform/text/Text.h"

namespace check {

namespace {

using core::PrscField;

// "N0100" -> 100.
int MessageNumber(const std::string& messageCode) {
  return messageCode.empty() ? 0 : std::atoi(messageCode.c_str() + 1);
}

bool IsCheckPathMessage(int number) {
  return number == 100 || number == 200 || number == 300;
}

// The reason record of a finding for the prescription reason table; null when the finding has no
// reason text (such a record is never kept).
std::unique_ptr<core::C사유정보> ReasonOf(const C점검요청& request, const C점검결과& result) {
  if (result.check.RS_TXT.empty())
    return nullptr;
  auto reason = std::make_unique<core::C사유정보>();
  reason->m_strPatJumin = plat::Cp949ToUtf16(request.header.patient.PAT_JUMIN_NO);
  reason->m_strLicenseNo = plat::Cp949ToUtf16(request.header.prescription.PRSC_DR_LCS_NO);
  reason->m_strMedCdA = plat::Cp949ToUtf16(result.dosage.MDS_CD);
  reason->m_strGnlCdA = plat::Cp949ToUtf16(result.dosage.CMPT_CD);
  reason->m_strMedCdB = plat::Cp949ToUtf16(result.dpDosage.MDS_CD);
  reason->m_strGnlCdB = plat::Cp949ToUtf16(result.dpDosage.CMPT_CD);
  reason->m_strExmKnd = plat::Cp949ToUtf16(result.check.EXM_KND_CD);
  reason->m_strRsCd = result.check.RS_CD.empty() ? u"T" : plat::Cp949ToUtf16(result.check.RS_CD);
  reason->m_strRsTxt = plat::Cp949ToUtf16(result.check.RS_TXT);
  reason->m_strFlag = u"Y";
  return reason;
}

// Classes "03" and "04" need an issuing institution with an '8' in third place (a code of one or two
// characters has none there), and are checked under the dispensing institution and licence. 0, or the
// recorded code of a wrong issuer.
int ApplyClassIssuer(CPrescription& prescription) {
  const std::u16string classCode = prescription.HeaderText(PrscField::PrscClCode);
  const std::u16string issuer = prescription.HeaderText(PrscField::MprscIssueAdmin);
  if (!issuer.empty() && (issuer.size() < 3 || issuer[2] != u'8')) {
    if (classCode == u"03")
      return net::SetLastErrorMsg(core::rc::kClass03Issuer);
    if (classCode == u"04")
      return net::SetLastErrorMsg(core::rc::kClass04Issuer);
  }
  if (classCode == u"04" || classCode == u"03") {
    prescription.SetHeaderText(PrscField::MprscIssueAdmin,
                               prescription.HeaderText(PrscField::MakerIssueAdmin));
    prescription.SetHeaderText(PrscField::DrLicNo, prescription.HeaderText(PrscField::MakerLic));
  }
  return 0;
}

// The reasons being entered for the local findings (drug code, text), which survive the server's reply.
using EnteredReasons = std::vector<std::pair<std::string, std::string>>;

EnteredReasons KeepEnteredReasons(const C점검요청& request) {
  EnteredReasons entered;
  for (auto pos = request.results.list.GetHeadPosition(); pos;) {
    const C점검결과* result = request.results.list.GetNext(pos);
    entered.emplace_back(result->dosage.MDS_CD, result->m_strLocalInfo3);
  }
  return entered;
}

void RestoreEnteredReasons(C점검요청& request, const EnteredReasons& entered) {
  for (const auto& [drugCode, text] : entered) {
    for (auto pos = request.results.list.GetHeadPosition(); pos;) {
      C점검결과* result = request.results.list.GetNext(pos);
      if (result->dosage.MDS_CD == drugCode) {
        result->m_strLocalInfo3 = text;
        break;
      }
    }
  }
}

}  // namespace

int CClient::Check(automation::AutomationObject* prescription, automation::AutomationObject* resultSet) {
  LogDebug("***** Check() start");
  const plat::LocalTime now = m_clock.Now();
  core::g_durLogger.ClearTrace();
  core::g_durLogger.AppendTrace(plat::Utf8ToUtf16(plat::FormatC(
      "[N0100] 점검시작: %02d:%02d:%02d:%02d, ", now.hour, now.minute, now.second, now.millisecond)));
  m_savedLocal = false;
  CPrescription* p = nullptr;
  CResultSet* r = nullptr;
  int code = core::rc::kMissingObject;
  if (FindObjects(prescription, resultSet, p, r)) {
    code = DoCheck("N0100", *p, *r, false, false);
    r->RewindResult();
  }
  // A result window closed without sending recorded its own text.
  if (code != core::rc::kReasonsCancelled)
    code = net::SetLastErrorMsg(code);
  LogDebug(plat::FormatC("***** Check() end : %d", code));
  return code;
}

int CClient::CheckOnlyFirstStep(automation::AutomationObject* prescription,
                                automation::AutomationObject* resultSet) {
  m_savedLocal = false;
  CPrescription* p = nullptr;
  CResultSet* r = nullptr;
  int code = core::rc::kMissingObject;
  if (FindObjects(prescription, resultSet, p, r)) {
    code = DoCheck("N0100", *p, *r, false, true);
    r->RewindResult();
  }
  return net::SetLastErrorMsg(code);
}

int CClient::Test(automation::AutomationObject* prescription, automation::AutomationObject* resultSet) {
  LogDebug("***** Test() start");
  m_savedLocal = false;
  CPrescription* p = nullptr;
  CResultSet* r = nullptr;
  int code = core::rc::kMissingObject;
  if (FindObjects(prescription, resultSet, p, r)) {
    p->SetHeaderText(PrscField::PrscYN, u"T");
    code = DoCheck("N0200", *p, *r, true, false);
    r->RewindResult();
  }
  code = net::SetLastErrorMsg(code);
  LogDebug(plat::FormatC("***** Test() end : %d", code));
  return code;
}

bool CClient::SavedLocal() const {
  LogDebug(plat::FormatC("***** get_SavedLocal() : %d", m_savedLocal ? 1 : 0));
  return m_savedLocal;
}

int CClient::DoCheck(const std::string& messageCode, CPrescription& prescription, CResultSet& resultSet,
                     bool isTest, bool localOnly) {
  // Class "84" travels as "04" and always shows the result window.
  const bool class84 = prescription.HeaderText(PrscField::PrscClCode) == u"84";
  if (class84)
    prescription.SetHeaderText(PrscField::PrscClCode, u"04");

  resultSet.ClearResult();
  C점검요청 request;
  if (const int invalid = BuildRequest(prescription, request); invalid != 0)
    return invalid;

  LocalCheckContext context;
  const int local = LocalCheck::Run(context, request, m_clock);
  if (localOnly) {
    ToResultSet(request.results, resultSet);
    return local;
  }
  if (local != 0)
    return local;
  MarkLocalOutcome(request);

  const EnteredReasons entered = KeepEnteredReasons(request);
  const int sent = SendRequest(request, messageCode, isTest);
  if (!net::g_bUnsentMode && sent != 0)
    return sent;

  FillResultSet(request, resultSet);
  if (request.results.list.GetCount() == 0)
    return sent;
  RestoreEnteredReasons(request, entered);

  const WindowOutcome window = ShowFindings(request, prescription, isTest, class84);
  if (isTest)
    return sent;
  if (window == WindowOutcome::Confirmed)
    return ReportConfirmedReasons(request, resultSet);
  if (window == WindowOutcome::Cancelled)
    return core::rc::kReasonsCancelled;
  return sent;
}

int CClient::BuildRequest(CPrescription& prescription, C점검요청& request) const {
  if (prescription.CountMedicine() == 0)
    return core::rc::kNoMedicine;
  if (prescription.HeaderText(PrscField::PrscPresDt).empty()) {
    const plat::LocalTime today = m_clock.Now();
    prescription.SetHeaderText(
        PrscField::PrscPresDt,
        plat::Utf8ToUtf16(plat::FormatC("%04d%02d%02d", today.year, today.month, today.day)));
  }
  if (const int issuer = ApplyClassIssuer(prescription); issuer != 0)
    return issuer;
  if (const int invalid = prescription.Validate(); invalid != 0)
    return invalid;
  request.FromPrescription(prescription);
  return 0;
}

void CClient::MarkLocalOutcome(C점검요청& request) {
  core::C관리정보& marks = request.header.management;
  marks.LocalMark1 = request.results.list.GetCount() > 0 ? "N" : "Y";
  marks.LocalMark2 = "D";
}

void CClient::FillResultSet(C점검요청& request, CResultSet& resultSet) const {
  resultSet.SetPrscMatchNo(m_matchNo);
  ToResultSet(request.results, resultSet);
  resultSet.SetMedicnt(request.medicines.GetCount());
}

CClient::WindowOutcome CClient::ShowFindings(C점검요청& request, const CPrescription& prescription,
                                             bool isTest, bool class84) {
  if (!ResultWindowShown(core::g_cfgDur->m_bStandardResultWindow || class84))
    return WindowOutcome::NotShown;
  const std::string& kind = request.header.PRSC_CPMD_CL_TP_CD;
  const bool prescribing = request.header.management.REQ_EXM_TP_CD == "M" && kind == "M";
  m_reasons.RemoveAll();
  for (auto pos = request.results.list.GetHeadPosition(); pos;) {
    C점검결과* result = request.results.list.GetNext(pos);
    if (result->check.EXM_KND_CD.empty())
      continue;
    auto reason = ReasonOf(request, *result);
    if (!reason)
      continue;
    // A prescriber's own reasons are offered again from the reason table, not sent back.
    if (prescribing) {
      result->check.RS_CD.clear();
      result->check.RS_TXT.clear();
    }
    m_reasons.AddTail(std::move(reason));
  }
  if (prescribing && m_reasons.GetCount() > 0)
    InputReCheckReason(m_reasons);
  const bool confirmed = ShowResultWindow(
      request.results, plat::Utf16ToCp949(prescription.HeaderText(PrscField::PrscClCode)), isTest,
      request.header.patient.PAT_PW_YN == "Y", kind, plat::Cp949ToUtf16(request.header.patient.PAT_JUMIN_NO),
      plat::Cp949ToUtf16(request.header.prescription.PRSC_DR_LCS_NO), false);
  m_reasons.RemoveAll();
  return confirmed ? WindowOutcome::Confirmed : WindowOutcome::Cancelled;
}

int CClient::ReportConfirmedReasons(C점검요청& request, CResultSet& resultSet) {
  FillResultSet(request, resultSet);  // with the reasons confirmed in the window
  core::C관리정보& marks = request.header.management;
  marks.LocalMark1 = "R";
  marks.LocalMark2 = "F";
  marks.REQ_EXM_TP_CD = "Y";
  const int reported = SendRequest(request, "N0300", false);
  return reported != 0 ? reported : core::rc::kReasonSent;
}

std::string CClient::ResendMark(const C점검요청& request, bool failed) {
  const C점검결과* first = request.results.list.GetCount() > 0 ? request.results.list.GetHead() : nullptr;
  if (first != nullptr && !first->PRSC_MGMT_NO.empty())
    return failed ? "F" : request.header.management.LocalMark2;
  return request.header.management.LocalMark1;
}

int CClient::ReachedService(C점검요청& request) {
  std::optional<core::OwedWord> before;
  if (request.DeletePending(before) != core::PrescriptionLife::Taken::Failed)
    return 0;
  core::g_durLogger.Log(
      "the word kept for the prescription could be neither withdrawn nor noted; the call answers a failure",
      nullptr, core::LOG_ERROR);
  return core::rc::kLocalDbError;
}

int CClient::SendRequest(C점검요청& request, const std::string& messageCode, bool force) {
  const auto cfg = core::g_cfgDur.Get();
  net::CDurItem item;
  item.m_strMsgCode = messageCode;
  item.m_bCrypt = cfg->IsCrypt();
  const int number = MessageNumber(messageCode);
  item.m_request.AddItem(request.HeaderToItem());
  item.m_request.AddItem(request.MedicinesToItem());
  item.m_request.AddItem(request.results.ToItem());
  if (cfg->m_bDebug) {
    LogDebug("***** SEND");
    net::DumpRequest(item);
  }

  if (net::g_bUnsentMode && !force) {
    const core::UnsentFailure failure{net::g_strUnsentErrCode.Get(), net::g_strUnsentFailTime.Get()};
    if (!request.SaveToPending(ResendMark(request, false), failure))
      return core::rc::kLocalDbError;
    net::svrError = 0;
    net::g_svrErrorMsg.clear();
    m_savedLocal = true;
    return 0;
  }

  // What the service takes now must be the last word about the prescription: nothing the resend sent
  // may still be on its way, and whatever the service answers must be able to change what is owed.
  core::WordsOnTheirWay::Telling telling;
  if (!force) {
    if (const int notNow =
            request.Life().BeforeTelling(core::SocketMs(core::ServiceTimeoutsOf(*cfg).answer), telling);
        notNow != 0)
      return notNow;
  }
  const int sent = item.Send(core::ServiceEndpointOf(*cfg));
  if (sent != 0) {
    if (!IsCheckPathMessage(number))
      return sent;
    // The server's own code counts only for a failure reply of this very request.
    int matched = 0;
    for (const int listed : kUnsentFailureCodes) {
      if (listed == sent || (sent == core::rc::kServerFailure && listed == net::svrError)) {
        matched = listed;
        break;
      }
    }
    if (matched == 0)
      return sent;
    if (const int stored = EnterUnsentMode(request, matched, force); stored != 0)
      return stored;
    return number == 300 ? core::rc::kReasonSent : 0;
  }

  if (number == 100 || number == 200) {
    if (item.m_nReplyStatus == net::kReplyWithFindings) {
      if (item.m_reply.GetItemCount() != 1)
        return core::rc::kItemCount;
      // The reply's findings replace the request's, the local ones included: a table whose rows are
      // not findings is as malformed as a wrong number of tables, and must not leave a check without
      // any finding that answers success.
      const core::CItemMsg& findings = *item.m_reply.Items().GetHead();
      if (findings.GetRowCount() > 0 && findings.GetColumnCount() != C점검결과::kWireFieldCount)
        return core::rc::kItemCount;
      request.results.FromItem(findings);
    }
  } else if (number != 300) {
    return core::rc::kNotSentMessage;
  }
  // The service has this version now: nothing kept before may follow it. A test tells it nothing.
  return force ? 0 : ReachedService(request);
}

int CClient::EnterUnsentMode(C점검요청& request, int matched, bool force) {
  // A forbidden finding must be seen by the user now: no store, no unsent mode.
  for (auto pos = request.results.list.GetHeadPosition(); pos;) {
    if (request.results.list.GetNext(pos)->check.EXM_RST_GRD == "C")
      return 0;
  }
  const int kept = matched;
  if (!force) {
    const plat::LocalTime now = m_clock.Now();
    const core::UnsentFailure failure{plat::FormatC("%5.5d", kept),
                                      plat::FormatC("%04d%02d%02d%02d%02d%02d", now.year, now.month, now.day,
                                                    now.hour, now.minute, now.second)};
    // Nothing is reported as kept that was not: without a stored copy the mode stays as it was.
    if (!request.SaveToPending(ResendMark(request, true), failure))
      return core::rc::kLocalDbError;
    net::g_strUnsentErrCode.Set(failure.code);
    net::g_strUnsentFailTime.Set(failure.time);
  }
  m_savedLocal = true;
  core::g_durLogger.Log(plat::FormatC("미전송 모드 설정, 사유(오류)코드:%d", kept), nullptr, core::LOG_INFO);
  net::g_bUnsentMode = true;
  net::Shell().SetResendTimer(core::g_cfgDur->m_sendDur.RetryCycle * 60000u);
  net::svrError = 0;
  net::g_svrErrorMsg.clear();
  return 0;
}

bool CClient::ResultWindowShown(bool wanted) {
  if (!wanted)
    return false;
  if (ResultWindows().CanShow())
    return true;
  core::g_durLogger.Log("no display: the result window was not shown", nullptr, core::LOG_INFO);
  return false;
}

bool CClient::ShowResultWindow(C점검결과모음& results, const std::string& classCode, bool isTest,
                               bool pregnant, const std::string& requestKind,
                               const std::u16string& residentNo, const std::u16string& licenseNo,
                               bool infectiousDisease) {
  ResultWindowRequest window;
  window.results = &results;
  window.olderWindow = core::g_cfgDur->m_bOldVio == 1;
  window.classCode = std::atoi(classCode.c_str());
  window.first = false;
  window.test = isTest;
  window.pregnant = pregnant;
  window.requestKind = requestKind;
  window.residentNo = residentNo;
  window.licenseNo = licenseNo;
  window.infectiousDisease = infectiousDisease;
  g_tickResultWindow = m_clock.TickCount();
  if (ResultWindows().ShowModal(window) == ResultWindowHost::kConfirmed)
    return true;
  // Closed without sending the reasons (a test's window sends none either way): the call answers 16025,
  // whose text names the window the user closed.
  if (!isTest) {
    if (window.olderWindow)
      net::SetLastErrorText(core::rc::kReasonsCancelled, net::kOlderWindowCancelledText);
    else
      net::SetLastErrorMsg(core::rc::kReasonsCancelled);
  }
  return false;
}

int CClient::InputReCheckReason(const core::C사유정보목록& reasons) {
  LogDebug("***** InputReCheckReason() start");
  const std::string path = core::g_cfgDur->m_strLocalDbPathUtf8;
  const core::CDurDb::CallWaitScope bounded;
  for (auto pos = reasons.GetHeadPosition(); pos;) {
    const core::C사유정보* r = reasons.GetNext(pos);
    if (r->m_strFlag == u"N")
      continue;
    // The table is created when it is missing and never dropped; what is already stored stays.
    const int inserted = core::InsertRstReason(r->m_strPatJumin, r->m_strLicenseNo, r->m_strMedCdA,
                                               r->m_strGnlCdA, r->m_strMedCdB, r->m_strGnlCdB, r->m_strExmKnd,
                                               r->m_strRsCd, r->m_strRsTxt, u"S", path, m_clock);
    if (inserted == 3) {
      net::Shell().ShowMessage("DB ERR - 테이블 정보를 확인하세요!");
      return core::rc::kUnknownFailure;
    }
  }
  net::SetLastErrorMsg(0);
  LogDebug(plat::FormatC("***** InputRstReason() end : %d", 0));
  return 0;
}

}  // namespace check
