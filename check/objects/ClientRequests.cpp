// The client's service requests besides the check: the reason report, the cancellation, the grant
// number change, the help text, the version report, the inpatient daily check and the
// infectious-disease check; and the members that do nothing.
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "check/hosts/ResultWindowHost.h"
#include "check/objects/Client.h"
#include "check/objects/DebugLog.h"
#include "check/objects/Prescription.h"
#include "check/objects/ResultSet.h"
#include "check/objects/ResultSetFindings.h"
#include "check/records/DailyCheckValidation.h"
#include "check/records/ServiceRequests.h"
#include "check/records/WireChecks.h"
#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/records/Convert.h"
#include "core/records/DailyCheckRecords.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceEndpoint.h"
#include "core/store/PrescriptionLife.h"
#include "core/text/WhiteSpace.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/program/ShellServices.h"
#include "net/transport/DurItem.h"
#include "net/transport/DurItemDump.h"
#include "net/transport/UnsentMode.h"
#include "platform/files/VersionNote.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"

namespace check {

namespace {

using core::PrscField;

// Registry key and value name under which CheckSWVersion keeps its sequence value, read by LoadSeq
// and written by SaveSeq in the volatile store.
constexpr char kInstallKey[] = "SOFTWARE\\Quva\\TARVENIX";
constexpr char kSeqValue[] = "Seq";

// A code with its text at the error level under "Finish", as the members that give up log it.
void LogFinish(int code) {
  // Report, Cancel and MprscInformation call this when they return without contacting the service.
  core::g_durLogger.Log(net::GetErrorText(code), "Finish", core::LOG_ERROR, code);
}

// A request object of the service requests: its crypt flag follows the broker setting.
void Prepare(net::CDurItem& item, const char* messageCode) {
  item.m_strMsgCode = messageCode;
  // The setting is read for every request, so a change to it applies to the next request sent.
  item.m_bCrypt = core::g_cfgDur->IsCrypt();
}

// Callers run this after the request items are added and before Send, so the dump shows what is
// sent.
void DumpRequestWhenDebugging(const net::CDurItem& item) {
  if (core::g_cfgDur->m_bDebug)
    net::DumpRequest(item);
}

// The text is converted to CP949 first and trimmed afterwards, so u" 123 " goes on the wire as
// "123".
std::string WireTrimmed(std::u16string_view text) {
  return core::TrimNarrow(plat::Utf16ToCp949(text));
}

// Both the exact length and all digits are required: a 13-digit resident number passes, while 12
// digits or 13 characters with a dash fail.
bool IsDigits(std::u16string_view text, size_t length) {
  return text.size() == length && core::IsAllDigits(text);
}

}  // namespace

// m_savedLocal is cleared at the start of every call, before the early return. A kReasonSent
// result from DoReport becomes 0, so the caller sees success, and the final code goes through
// SetLastErrorMsg.
int CClient::Report(automation::AutomationObject* prescription, automation::AutomationObject* resultSet) {
  LogDebug("***** Report() start");
  m_savedLocal = false;
  // The program reports the reasons of its own result window itself (when it can show one).
  if (core::g_cfgDur->m_bStandardResultWindow && ResultWindows().CanShow()) {
    LogDebug("Report() - 1", core::rc::kNotProvided);
    net::SetLastErrorMsg(core::rc::kNotProvided);
    LogFinish(core::rc::kNotProvided);
    return core::rc::kNotProvided;
  }
  int code = DoReport(prescription, resultSet);
  if (code == core::rc::kReasonSent)  // kept for later in unsent mode
    code = 0;
  code = net::SetLastErrorMsg(code);
  LogDebug(plat::FormatC("***** Report() end : %d", code));
  return code;
}

// The checks run in a fixed order and the first failure is the result. The objects must be found,
// the prescription must validate, and the result set must have no forbidden finding and at least
// one finding. It must also cover as many medicines as the request carries and hold a reason for
// every checked finding. Only then is the request sent as N0300.
int CClient::DoReport(automation::AutomationObject* prescriptionObject,
                      automation::AutomationObject* resultSetObject) {
  CPrescription* prescription = nullptr;
  CResultSet* resultSet = nullptr;
  if (!FindObjects(prescriptionObject, resultSetObject, prescription, resultSet))
    return core::rc::kMissingObject;
  // PrscYN is set before Validate and before the request copies the prescription, so both see "Y".
  prescription->SetHeaderText(PrscField::PrscYN, u"Y");
  if (const int invalid = prescription->Validate(); invalid != 0)
    return invalid;

  C점검요청 request;
  request.FromPrescription(*prescription);
  FromResultSet(request.results, *resultSet);
  // The result set's counts are read after FromResultSet has filled request.results. A single
  // forbidden finding stops the report before anything is sent.
  if (resultSet->Forbiddencnt() != 0)
    return core::rc::kForbiddenFinding;
  if (resultSet->Totalcnt() == 0)
    return core::rc::kNotProvided;
  // The result set must describe the same medicine list. For example, a set for 4 medicines
  // against a prescription that now has 3 logs both counts and gives kMedicineCount.
  if (resultSet->Medicnt() != request.medicines.GetCount()) {
    core::g_durLogger.Log("[ERR]- first prescription cnt", "Finish", core::LOG_ERROR, resultSet->Medicnt());
    core::g_durLogger.Log("[ERR]- return prescription cnt", "Finish", core::LOG_ERROR,
                          request.medicines.GetCount());
    return core::rc::kMedicineCount;
  }
  // Each checked finding needs a reason: with Checkcnt 3 and Reportcnt 2 the report is refused
  // with kMissingReason, while 2 and 3 passes.
  if (resultSet->Checkcnt() > resultSet->Reportcnt()) {
    core::g_durLogger.Log("[ERR]- Report reason cnt", "Finish", core::LOG_ERROR, resultSet->Reportcnt());
    core::g_durLogger.Log("[ERR]- Resultcnt cnt", "Finish", core::LOG_ERROR, resultSet->Checkcnt());
    return core::rc::kMissingReason;
  }
  // Both marks are set on the request's management header just before the send.
  request.header.management.LocalMark1 = "R";
  request.header.management.LocalMark2 = "F";
  return SendRequest(request, "N0300", false);
}

// Each argument is trimmed to CP949 before Validate. In unsent mode the cancellation only touches
// what is kept locally. Otherwise it is sent as N0500 and the local record is updated after a send
// that succeeds or that reports the prescription as not stored.
int CClient::MprscCancel(std::u16string_view prscMake, std::u16string_view patJuminNo,
                         std::u16string_view prscDate, std::u16string_view yKiHo,
                         std::u16string_view mprscGrantNo, std::u16string_view reasonCd,
                         std::u16string_view reasonText, std::u16string_view makerCode) {
  LogDebug("***** MprscCancel() - start");
  C취소요청 cancel;
  cancel.prscMake = WireTrimmed(prscMake);
  cancel.patJuminNo = WireTrimmed(patJuminNo);
  cancel.prscDate = WireTrimmed(prscDate);
  cancel.yKiHo = WireTrimmed(yKiHo);
  cancel.mprscGrantNo = WireTrimmed(mprscGrantNo);
  cancel.reasonCd = WireTrimmed(reasonCd);
  cancel.reasonText = WireTrimmed(reasonText);
  cancel.MakerCode = WireTrimmed(makerCode);
  if (const int invalid = cancel.Validate(); invalid != 0) {
    const int code = net::SetLastErrorMsg(invalid);
    LogDebug(plat::FormatC("***** MprscCancel() - 1 : %d", code));
    return code;
  }

  // The local record is keyed by the trimmed resident number and grant number, the same values the
  // request carries.
  core::PrescriptionLife life(cancel.patJuminNo, cancel.mprscGrantNo);
  net::CDurItem item;
  Prepare(item, "N0500");
  item.m_request.AddItem(cancel.ToItem());
  DumpRequestWhenDebugging(item);

  // Only CancelKept fills this. On the online path it stays empty, and an empty value compares
  // unequal to Settled in the test after the send.
  std::optional<core::OwedWord> before;
  if (net::g_bUnsentMode) {
    // The service may hold a version sent before this one was kept: the cancellation is kept to be
    // sent in place of the kept word. Without a kept word there is nothing here to cancel now.
    if (life.CancelKept(cancel, before) == core::PrescriptionLife::Taken::Failed) {
      const int code = net::SetLastErrorMsg(core::rc::kLocalDbError);
      LogDebug(plat::FormatC("***** MprscCancel() - 4 : %d", code));
      return code;
    }
    // Any state other than Settled, including none, ends with 0 and nothing sent. Settled gives
    // kCannotCancel, since this path never sends.
    if (before != core::OwedWord::Settled) {
      net::SetLastErrorMsg(0);
      LogDebug(plat::FormatC("***** MprscCancel() - 2 : %d", 0));
      return 0;
    }
    LogDebug("MprscCancel() - 3", core::rc::kCannotCancel);
    return net::SetLastErrorMsg(core::rc::kCannotCancel);
  }
  // The endpoint is read once, so the timeout given to BeforeTelling and the Send use the same
  // settings. telling stays in scope until the member returns, across Send and Reached.
  const core::ServiceEndpoint endpoint = core::CurrentServiceEndpoint();
  core::WordsOnTheirWay::Telling telling;
  // A nonzero result means the cancellation is not sent now, and that code is returned as it is.
  if (const int notNow = life.BeforeTelling(core::SocketMs(endpoint.timeouts.answer), telling); notNow != 0) {
    const int code = net::SetLastErrorMsg(notNow);
    LogDebug(plat::FormatC("***** MprscCancel() - 5 : %d", code));
    return code;
  }
  int code = item.Send(endpoint);
  // A server failure whose service error is kNotStoredAtServer is handled like a success for the
  // local record.
  const bool notHeld = code == core::rc::kServerFailure && net::svrError == core::rc::kNotStoredAtServer;
  // If Reached fails, a sent cancellation (code 0) becomes kLocalDbError, while the not-stored
  // server code stays. If Reached succeeds, a not-stored reply becomes 0 unless before is Settled.
  if (code == 0 || notHeld) {
    // Nothing kept here may go after the cancellation. The service never saw a prescription that was
    // only kept here: that cancellation is done too, once the kept word is gone.
    if (life.Reached(before) == core::PrescriptionLife::Taken::Failed)
      code = code == 0 ? core::rc::kLocalDbError : code;
    else if (notHeld && before != core::OwedWord::Settled)
      code = 0;
  }
  code = net::SetLastErrorMsg(code);
  LogDebug(plat::FormatC("***** MprscCancel() - end : %d", code));
  return code;
}

// The checks run in order and the first failure wins. A 7-digit prescription date gives
// kBadPrescriptionDate even when the admin code is also bad. Both grant numbers must be exactly 13
// characters with no wire control character, but they need not be digits.
int CClient::MprscGrantNoUpdate(std::u16string_view patJuminNo, std::u16string_view prscData,
                                std::u16string_view prscIssueAdmin, std::u16string_view mprscGrantNo,
                                std::u16string_view newGrantNo) {
  LogDebug("CClient::MprscGrantNoUpdate() : start");
  int invalid = 0;
  if (!IsDigits(patJuminNo, 13))
    invalid = core::rc::kBadResidentNo;
  else if (!IsDigits(prscData, 8))
    invalid = core::rc::kBadPrescriptionDate;
  else if (!IsDigits(prscIssueAdmin, 8))
    invalid = core::rc::kBadAdminCode;
  else if (mprscGrantNo.size() != 13 || newGrantNo.size() != 13 || HasWireControlChar(mprscGrantNo) ||
           HasWireControlChar(newGrantNo))
    invalid = core::rc::kBadGrantNo;
  if (invalid != 0)
    return net::SetLastErrorMsg(invalid);

  C교부번호변경요청 change;
  // The values are converted without trimming: their lengths were already fixed by the checks
  // above.
  change.patJuminNo = plat::Utf16ToCp949(patJuminNo);
  change.prscData = plat::Utf16ToCp949(prscData);
  change.prscIssueAdmin = plat::Utf16ToCp949(prscIssueAdmin);
  change.mprscGrantNo = plat::Utf16ToCp949(mprscGrantNo);
  change.MprscGrantNoUpdate = plat::Utf16ToCp949(newGrantNo);
  net::CDurItem item;
  Prepare(item, "N1200");
  item.m_request.AddItem(change.ToItem());
  DumpRequestWhenDebugging(item);
  // The local record is keyed by the old grant number. BeforeTelling also receives the new number.
  core::PrescriptionLife life(change.patJuminNo, change.mprscGrantNo);
  const core::ServiceEndpoint endpoint = core::CurrentServiceEndpoint();
  core::WordsOnTheirWay::Telling telling;
  int code = life.BeforeTelling(core::SocketMs(endpoint.timeouts.answer), telling, change.MprscGrantNoUpdate);
  // Send runs only if BeforeTelling allowed it. Renumbered runs only after a successful send, so a
  // failed send leaves local records under the old number.
  if (code == 0)
    code = item.Send(endpoint);
  // What the old number owes is owed under the new one, which the service now uses.
  if (code == 0 && life.Renumbered(change.MprscGrantNoUpdate) == core::PrescriptionLife::Taken::Failed)
    code = core::rc::kLocalDbError;
  code = net::SetLastErrorMsg(code);
  LogDebug(plat::FormatC("CClient::MprscGrantNoUpdate() : end : %d", code));
  return code;
}

// The code is sent as decimal text. Any send failure, or a reply with other than one item, gives
// an empty string. Each field is followed by a space and each row by a newline, so a row of "A"
// and "B" becomes "A B \n".
std::u16string CClient::GetHelpMessage(int32_t code) {
  C도움말요청 help;
  help.code = plat::FormatC("%d", static_cast<int>(code));
  net::CDurItem item;
  Prepare(item, "N0900");
  item.m_request.AddItem(help.ToItem());
  if (item.Send(core::CurrentServiceEndpoint()) != 0 || item.m_reply.GetItemCount() != 1)
    return {};
  std::string text;
  const core::CItemMsg& rows = *item.m_reply.Items().GetHead();
  for (int r = 0; r < rows.GetRowCount(); ++r) {
    const core::CDataMsg& row = rows.GetRow(r);
    for (int c = 0; c < row.GetSize(); ++c)  // a field the reply lacks reads as empty
      text += row.GetAt(c) + " ";
    text += "\n";
  }
  return plat::Cp949ToUtf16(text);
}

// When nothing is stored, seq becomes empty and false is returned.
bool CClient::LoadSeq(std::string& seq) {
  const std::optional<std::string> stored =
      plat::Registry(plat::RegistryStore::Volatile).GetString(kInstallKey, kSeqValue);
  seq = stored.value_or(std::string());
  return stored.has_value();
}

// The result of SetString is returned, and CheckSWVersion ignores it.
bool CClient::SaveSeq(const std::string& seq) {
  return plat::Registry(plat::RegistryStore::Volatile).SetString(kInstallKey, kSeqValue, seq);
}

// Only the first three dot-separated parts are used, and missing ones become empty. Each part is
// right-aligned with spaces, never zeros, and never cut: "1.2.3" gives "   1 2 3", "12345.6.7"
// gives "12345 6 7", and empty text gives 8 spaces.
std::string CClient::VersionDate(std::string_view versionText) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in{std::string(versionText)};
  while (parts.size() < 3 && std::getline(in, part, '.'))
    parts.push_back(part);
  parts.resize(3);
  return plat::FormatC("%4s%2s%2s", parts[0].c_str(), parts[1].c_str(), parts[2].c_str());
}

// The message shows net::g_lastErrorMsg, so each caller calls SetLastErrorMsg just before this.
void CClient::ShowCode(int code) {
  net::Shell().ShowMessage(plat::FormatC("오류코드:%d, %s", code, net::g_lastErrorMsg.c_str()));
}

// Unlike the other requests, its failures are also shown to the user through ShowCode. A reply
// that succeeds returns 0 whether or not a new sequence value was saved.
int CClient::CheckSWVersion(std::u16string_view yKiHo, std::u16string_view simVersion) {
  LogDebug("***** CheckSWVersion() - start");
  std::string seq;
  LoadSeq(seq);
  // The sequence value belongs to the institution whose code it begins with.
  const std::u16string stored = plat::Utf8ToUtf16(seq);
  // substr on a value shorter than 8 takes all of it, so an empty stored value is sent only when
  // yKiHo is empty. A value saved for another institution code is dropped, not sent.
  if (core::TrimWide(std::u16string_view(stored).substr(0, 8)) != yKiHo)
    seq.clear();

  C버전정보 version;
  version.yKiHo = WireTrimmed(yKiHo);
  // The version the running program's file carried when it started (the value the self-update compared
  // it with), also after a self-update has put a newer file under its name.
  const std::optional<plat::VersionNote> note = plat::RunningProgramVersionNote();
  version.VersionDate = VersionDate(note ? note->DottedText() : std::string());
  version.SimVersion = plat::Utf16ToCp949(simVersion);
  version.Seq = plat::Utf8ToCp949(seq);
  version.Flag1 = "0";
  version.Flag2 = "0";
  int invalid = 0;
  // The 8-digit test applies to the trimmed narrow code. A control byte in SimVersion or Seq is
  // reported as kUnknownFailure.
  if (!IsDigitsOfLength(version.yKiHo, 8))
    invalid = core::rc::kBadAdminCode;
  else if (HasWireControlByte(version.SimVersion) || HasWireControlByte(version.Seq))
    invalid = core::rc::kUnknownFailure;
  if (invalid != 0) {
    net::SetLastErrorMsg(invalid);
    ShowCode(invalid);
    return invalid;
  }

  net::CDurItem item;
  Prepare(item, "N1600");
  item.m_request.AddItem(version.ToItem());
  DumpRequestWhenDebugging(item);
  if (const int sent = item.Send(core::CurrentServiceEndpoint()); sent != 0) {
    const int code = net::SetLastErrorMsg(sent);
    ShowCode(code);
    return code;
  }
  // The first field of the first row becomes the new sequence value, stored as UTF-8. Any other
  // reply shape leaves the stored value as it was.
  if (item.m_reply.GetItemCount() == 1) {
    const core::CItemMsg& rows = *item.m_reply.Items().GetHead();
    if (rows.GetRowCount() > 0 && rows.GetRow(0).GetSize() > 0)
      SaveSeq(plat::Cp949ToUtf8(rows.GetRow(0).GetAt(0)));
  }
  return 0;
}

// The early returns here do not call SetLastErrorMsg; only the final send result goes through it.
int CClient::CheckIoHspDaily(automation::AutomationObject* prescriptionObject) {
  LogDebug("***** CheckIoHspDaily() start");
  auto* prescription = dynamic_cast<CPrescription*>(prescriptionObject);
  if (prescription == nullptr) {
    core::g_durLogger.Log("[ERR]- pPrescription is null", nullptr, core::LOG_ERROR);
    return core::rc::kMissingObject;
  }
  if (prescription->CountMedicine() == 0)
    return core::rc::kNoMedicine;
  if (prescription->HeaderText(PrscField::PrscPresDt).empty()) {
    // An empty prescription date is filled in the caller's object with the clock's date as
    // YYYYMMDD, with month 3 written as 03. The request therefore carries it, and so does any
    // later use of the same object.
    const plat::LocalTime today = m_clock.Now();
    prescription->SetHeaderText(
        PrscField::PrscPresDt,
        plat::Utf8ToUtf16(plat::FormatC("%04d%02d%02d", today.year, today.month, today.day)));
  }
  core::C점검요청2 request;
  if (const int code = request.FromPrescription(*prescription); code != 0)
    return code;
  if (const int invalid = ValidateIoHspDaily(request.header); invalid != 0)
    return invalid;

  net::CDurItem item;
  Prepare(item, "N0130");
  item.m_request.AddItem(request.HeaderToItem());
  // Both items are sent in one N0130 request, the header first and the medicines second.
  item.m_request.AddItem(request.MedicinesToItem());
  DumpRequestWhenDebugging(item);
  const int code = net::SetLastErrorMsg(item.Send(core::CurrentServiceEndpoint()));
  LogDebug(plat::FormatC("***** CheckIoHspDaily() end : %d", code));
  return code;
}

// The caller's class code "84" is written back as "04" and remembered, so the result window is
// offered even when the standard window setting is off. The class code passed to the window is
// then "04".
int CClient::ParticularDiseaseCheck(automation::AutomationObject* prescriptionObject,
                                    automation::AutomationObject* resultSetObject) {
  LogDebug("***** ParticularDiseaseCheck() start");
  CPrescription* prescription = nullptr;
  CResultSet* resultSet = nullptr;
  if (!FindObjects(prescriptionObject, resultSetObject, prescription, resultSet))
    return core::rc::kMissingObject;
  const bool class84 = prescription->HeaderText(PrscField::PrscClCode) == u"84";
  if (class84)
    prescription->SetHeaderText(PrscField::PrscClCode, u"04");

  C특정질병 disease;
  disease.JuminNo = plat::Utf16ToCp949(prescription->HeaderText(PrscField::JuminNo));
  disease.AdminCode = plat::Utf16ToCp949(prescription->HeaderText(PrscField::MprscIssueAdmin));
  const std::u16string licence = prescription->HeaderText(PrscField::DrLicNo);
  // A licence number that is empty or longer than 6 characters is sent as "000000": "1234567"
  // becomes "000000", while "12345" is kept.
  disease.LicenseNo = licence.empty() || licence.size() > 6 ? "000000" : plat::Utf16ToCp949(licence);
  disease.Code = "0";
  int invalid = disease.Validate();
  if (invalid == 0 && HasWireControlByte(disease.LicenseNo))
    invalid = core::rc::kBadLicenseNo;
  if (invalid != 0) {
    const int code = net::SetLastErrorMsg(invalid);
    LogDebug(plat::FormatC("***** ParticularDiseaseCheck() - Validation: %d", code));
    return code;
  }

  net::CDurItem item;
  Prepare(item, "N1500");
  item.m_request.AddItem(disease.ToItem());
  DumpRequestWhenDebugging(item);
  if (const int sent = item.Send(core::CurrentServiceEndpoint()); sent != 0) {
    const int code = net::SetLastErrorMsg(sent);
    LogDebug(plat::FormatC("***** ParticularDiseaseCheck() Send : %d", code));
    return code;
  }

  C점검요청 request;
  // Findings are read only from a reply with status '2' and exactly one item. A findings reply
  // with any other item count gives kItemCount before the result set is touched.
  if (item.m_nReplyStatus == net::kReplyWithFindings) {
    if (item.m_reply.GetItemCount() != 1)
      return core::rc::kItemCount;
    request.results.FromItem(*item.m_reply.Items().GetHead());
  }
  // ToResultSet runs even when no findings arrived, and the member returns 0 right after it when
  // the list is empty.
  ToResultSet(request.results, *resultSet);
  if (request.results.list.GetCount() == 0)
    return 0;
  // The result set's cursor is rewound before the window is shown. Cancelling the window's reasons
  // gives kReasonsCancelled.
  resultSet->RewindResult();
  if (ResultWindowShown(core::g_cfgDur->m_bStandardResultWindow || class84)) {
    const bool confirmed =
        ShowResultWindow(request.results, plat::Utf16ToCp949(prescription->HeaderText(PrscField::PrscClCode)),
                         false, false, "", u"", u"", true);
    if (!confirmed)
      return core::rc::kReasonsCancelled;
  }
  net::SetLastErrorMsg(0);
  LogDebug(plat::FormatC("***** ParticularDiseaseCheck() end : %d", 0));
  return 0;
}

// Both members below return a fixed code without contacting the service, after recording and
// logging it.
int CClient::Cancel() {
  net::SetLastErrorMsg(core::rc::kUndefinedCancel);
  LogFinish(core::rc::kUndefinedCancel);
  return core::rc::kUndefinedCancel;
}

int CClient::MprscInformation() {
  net::SetLastErrorMsg(core::rc::kNotProvided);
  LogFinish(core::rc::kNotProvided);
  return core::rc::kNotProvided;
}

}  // namespace check
