#pragma once
// The automation object "QuvaDur.Client" (interface IQUVAClient): the claim software's front door.
// Every check, report, cancellation, service request and look-up enters through one of its 36 members;
// all of them run on the user-interface thread inside the caller's call, and a member that shows a
// modal window lets other calls in while the window is open.
//
// Members take the prescription and result-set objects as automation objects; an argument that is
// missing or not one of this server's objects answers 16013 (and the log line of a null argument).
// Codes are those of the error-code table; the members that record their outcome for LastErrorMsg say
// so.
#include <cstdint>
#include <string>
#include <string_view>

#include "automation/AutomationObject.h"
#include "automation/ClassRegistry.h"
#include "automation/Guid.h"
#include "automation/TypeLibrary.h"
#include "check/records/CheckRequest.h"
#include "core/codes/ResultCodes.h"
#include "core/reasons/ReasonInfo.h"
#include "platform/time/Clock.h"

namespace check {

class CPrescription;
class CResultSet;

class CClient : public automation::AutomationObject {
 public:
  // The 25 failures of a check, test or reason report that turn unsent mode on, in the order tried.
  // The numbers without a name are the server's own codes, which the program only passes on.
  static constexpr int kUnsentFailureCodes[25] = {core::rc::kConnectFailed,
                                                  core::rc::kServiceUnavailable,
                                                  core::rc::kTimeout,
                                                  32007,
                                                  33001,
                                                  33002,
                                                  33003,
                                                  33004,
                                                  33005,
                                                  33006,
                                                  39999,
                                                  59002,
                                                  59999,
                                                  core::rc::kMalformedFailure,
                                                  core::rc::kProtocolError,
                                                  core::rc::kNotSentMessage,
                                                  core::rc::kItemCount,
                                                  32003,
                                                  core::rc::kAliveRefused,
                                                  50001,
                                                  59001,
                                                  59003,
                                                  59004,
                                                  59997,
                                                  59998};

  explicit CClient(plat::Clock& clock = plat::SystemClock());
  ~CClient() override;

  static const char16_t* ProgId() { return u"QuvaDur.Client"; }
  static automation::Guid Clsid();
  static automation::Guid Iid();
  static const automation::DispatchMap& Map();
  // The interface as the type library describes it: help strings, parameter names, and I4 where the
  // map answers a Boolean.
  static automation::InterfaceDescription Describe();
  static void RegisterIn(automation::ClassRegistry& registry);

  std::u16string ClassName() const override { return u"CClient"; }

  // --- Checks and unsent mode -------------------------------------------------------------------
  // "N0100": the local checks, then the service; reasons reported at once when the result window is
  // in use. Recorded for LastErrorMsg.
  int Check(automation::AutomationObject* prescription, automation::AutomationObject* resultSet);
  // The local checks only; nothing is sent, nothing is shown. Recorded.
  int CheckOnlyFirstStep(automation::AutomationObject* prescription, automation::AutomationObject* resultSet);
  // "N0200": always sent, never stored, never reports reasons. Recorded.
  int Test(automation::AutomationObject* prescription, automation::AutomationObject* resultSet);
  // True when the last Check, Test or Report ended in unsent mode instead of being answered.
  bool SavedLocal() const;

  // The worker of the three checks.
  int DoCheck(const std::string& messageCode, CPrescription& prescription, CResultSet& resultSet, bool isTest,
              bool localOnly);
  // Sends one request of the check path ("N0100", "N0200", "N0300") and applies unsent mode: while
  // the mode is on (and not `force`) the request is stored instead; a listed failure stores it (unless
  // `force`) and turns the mode on. A check or report the service took withdraws the word kept for its
  // prescription (docs/prescription-life.md). 0, 16023 for a reason report that was stored, 11003
  // when a request could not be stored (or a kept word not withdrawn), or the send's code.
  int SendRequest(C점검요청& request, const std::string& messageCode, bool force);
  // Whether a check whose findings `wanted` the result window ([Option] Standard_Result_Window, or a
  // class that always shows it) shows it: not while no user can see a window, which the log then says;
  // the check answers as with the window switched off.
  static bool ResultWindowShown(bool wanted);
  // Shows the result window modally over the request's findings; true when the user confirmed. Closed
  // otherwise outside a test, it records 16025 with the text that names the window closed.
  bool ShowResultWindow(C점검결과모음& results, const std::string& classCode, bool isTest, bool pregnant,
                        const std::string& requestKind, const std::u16string& residentNo,
                        const std::u16string& licenseNo, bool infectiousDisease);
  // Stores the reasons not flagged "N" in the prescription reason table (INS_CD "S"). 0, or 10001
  // when the table cannot be written (after telling the user).
  int InputReCheckReason(const core::C사유정보목록& reasons);

  // --- Reporting, cancellation and service requests --------------------------------------------
  // "N0300": the reasons the claim software attached to the result set of a check it showed itself.
  // 16020 while the program shows its own result window. Recorded (a report kept for later is 0).
  int Report(automation::AutomationObject* prescription, automation::AutomationObject* resultSet);
  int DoReport(automation::AutomationObject* prescription, automation::AutomationObject* resultSet);
  // "N0500"; while unsent mode is on only a stored copy can be cancelled (else 16028). Recorded.
  int MprscCancel(std::u16string_view prscMake, std::u16string_view patJuminNo, std::u16string_view prscDate,
                  std::u16string_view yKiHo, std::u16string_view mprscGrantNo, std::u16string_view reasonCd,
                  std::u16string_view reasonText, std::u16string_view makerCode);
  // "N1200": a prescription's new grant number. Recorded.
  int MprscGrantNoUpdate(std::u16string_view patJuminNo, std::u16string_view prscData,
                         std::u16string_view prscIssueAdmin, std::u16string_view mprscGrantNo,
                         std::u16string_view newGrantNo);
  // "N0900": the service's help text of a code, its rows as "field field \n"; empty on any failure.
  std::u16string GetHelpMessage(int32_t code);
  // "N1600": the claim software's version, with the sequence value the service gave this institution.
  // Failures are shown to the user and recorded; success is not recorded.
  int CheckSWVersion(std::u16string_view yKiHo, std::u16string_view simVersion);
  // The sequence value kept in the volatile registry key; false (and empty) when there is none.
  static bool LoadSeq(std::string& seq);
  static bool SaveSeq(const std::string& seq);
  // "%04s%02s%02s" of the first three parts of a version text "a.b.c.d" (right-aligned, blank-padded).
  static std::string VersionDate(std::string_view versionText);
  // "N0130": the inpatient daily check; the result set is not involved.
  int CheckIoHspDaily(automation::AutomationObject* prescription);
  // "N1500": the infectious-disease check; its findings fill the result set and may be shown.
  int ParticularDiseaseCheck(automation::AutomationObject* prescription,
                             automation::AutomationObject* resultSet);
  // Members that do nothing: 9999 and 16020 (recorded, and logged), and 0.
  int Cancel();
  int MprscInformation();
  int SendGenericSubstitution() { return 0; }

  // --- Look-ups, help, certificate and reasons ---------------------------------------------------
  // The look-up windows for a patient; their own codes, not recorded.
  int CheckMediHistory(std::u16string_view patJuminNo, std::u16string_view issueAdmin,
                       std::u16string_view licenseNo);
  int CheckMediHistoryEmy(std::u16string_view patJuminNo, std::u16string_view issueAdmin,
                          std::u16string_view licenseNo);
  int CheckMediHistoryList(std::u16string_view patJuminNo, std::u16string_view issueAdmin,
                           std::u16string_view licenseNo);
  int CheckAllergySeft(std::u16string_view patJuminNo, std::u16string_view issueAdmin,
                       std::u16string_view licenseNo);
  // The drug-information page; true once it was shown.
  bool SearchMediInfo(std::u16string_view drugCode);
  // Pages of the service portal in the web browser: the fixed page, and the page of a menu id.
  bool GetBizStdInfoURL();
  bool SearchStandInfo(std::u16string_view standParam);
  // The help topic of a code: 0, or 16022 when it cannot be shown. Recorded.
  int ShowHelp(int32_t code);
  // A certificate login now (the window or the automatic login). Recorded.
  int LoginCert();
  // True while the certificate login is younger than [Option] Cert_Time minutes.
  bool CertLogined() const;
  // Remembers a recently used reason text: 0, 11000 for an empty text, 10001 when it cannot be stored.
  int SendReasonContent(std::u16string_view text);
  // With [Option] OldVio on: the stored texts that begin with the prefix (at most 10, newest first) as
  // an array of texts in `texts`; otherwise `texts` is left alone. Always 0.
  int GetReasonContent(std::u16string_view prefix, automation::Variant& texts);
  // Silences a drug's notices for today; true when written.
  bool InsertExMedi(std::u16string_view drugCode);
  // Stores a prescription reason given by the claim software (INS_CD as given). Recorded.
  int InputRstReason(std::u16string_view patJumin, std::u16string_view licenseNo, std::u16string_view medCdA,
                     std::u16string_view gnlCdA, std::u16string_view medCdB, std::u16string_view gnlCdB,
                     std::u16string_view exmKnd, std::u16string_view rsCd, std::u16string_view rsTxt,
                     std::u16string_view insCd);

  // --- Institution code, unsent mode, background requests ----------------------------------------
  std::u16string GetAdminCode() const;
  // Takes an institution code of 8 ASCII digits (trimmed); anything else is ignored (0). 11001 (its
  // text in LastErrorMsg, logged) when Sched.ini cannot keep it: the code then holds for this run only.
  int SetAdminCode(std::u16string_view code);
  // Stores the code and asks the shell for a reference-data sync. 13001, 11001 (Sched.ini cannot keep
  // the code: no sync), 16001 or the start's code.
  int SyncDB(std::u16string_view yKiHo);
  // The text of the last recorded outcome ("****" before the first), UTF-16.
  std::u16string LastErrorMsg() const;
  // The number of stored unsent checks (0 also when they cannot be counted).
  int GetUnreportedResultsCount();
  // Asks the shell to send the stored checks now. 16001, a login failure or the start's code.
  int SendUnreportedResults();
  int CancelUnrptResultsMode();  // always 1
  int GetUnrptResultsMode() const;
  // Asks the shell for the newest notice now.
  int RequestAlimi();

 protected:
  const automation::DispatchMap& GetDispatchMap() const override { return Map(); }
  void OnFinalRelease() override;

 private:
  // The objects behind the two arguments, or null when either is missing or not of this server.
  static bool FindObjects(automation::AutomationObject* prescription, automation::AutomationObject* resultSet,
                          CPrescription*& p, CResultSet*& r);
  // Shows a code and its text to the user ("오류코드:%d, %s").
  static void ShowCode(int code);
  // Turns unsent mode on after listed failure `matched` of a request; stores it unless `force`.
  // 0, or 11003 when it could not be stored.
  int EnterUnsentMode(C점검요청& request, int matched, bool force);
  // What the unsent store keeps as the request's resend mark (`failed`: the branch of a listed
  // failure, else the branch of a request stored while the mode is on).
  static std::string ResendMark(const C점검요청& request, bool failed);
  // Once a check or its reasons reached the service, the word kept for the prescription goes (the event
  // Reached of docs/prescription-life.md; noted when the store is held). 0, or 11003 when it could be
  // neither deleted nor noted: then the call answers that failure, and the kept word stays the
  // prescription's last word answered 0.
  static int ReachedService(C점검요청& request);

  // The steps of DoCheck, in their order.
  enum class WindowOutcome {
    NotShown,
    Cancelled,
    Confirmed
  };
  // Validates the prescription (filling in today as its date when it has none) and fills the request
  // from it. 0, or the code of the first fault.
  int BuildRequest(CPrescription& prescription, C점검요청& request) const;
  // Marks the request with the local findings' outcome.
  static void MarkLocalOutcome(C점검요청& request);
  // The request's findings, medicine count and match number into the result set.
  void FillResultSet(C점검요청& request, CResultSet& resultSet) const;
  // The result window over the findings when it is in use, the reasons of its findings offered.
  WindowOutcome ShowFindings(C점검요청& request, const CPrescription& prescription, bool isTest,
                             bool class84);
  // The findings with the reasons the user confirmed go to the result set and out as "N0300": 16023,
  // 11003, or the send's code.
  int ReportConfirmedReasons(C점검요청& request, CResultSet& resultSet);

  plat::Clock& m_clock;
  bool m_savedLocal = false;
  std::u16string m_matchNo;       // always empty; every check copies it to the result set
  core::C사유정보목록 m_reasons;  // the reasons of the current check, only while its window is built
};

}  // namespace check
