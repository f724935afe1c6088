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
#include "check/CheckRequest.h"
#include "core/ReasonInfo.h"
#include "platform/Clock.h"

namespace check {

class CPrescription;
class CResultSet;

class CClient : public automation::AutomationObject {
 public:
  // The 25 failures of a check, test or reason report that turn unsent mode on, in the order tried.
  static constexpr int kUnsentFailureCodes[25] = {
      12001, 16004, 16006, 32007, 33001, 33002, 33003, 33004, 33005, 33006, 39999, 59002, 59999,
      12011, 16005, 16011, 16012, 32003, 32006, 50001, 59001, 59003, 59004, 59997, 59998};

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
  // `force`) and turns the mode on. 0, 16023 for a reason report that was stored, 11003 when a request
  // could not be stored, or the send's code.
  int SendRequest(C점검요청& request, const std::string& messageCode, bool force);
  // Shows the result window modally over the request's findings; true when the user confirmed.
  bool ShowResultWindow(C점검결과모음& results, const std::string& classCode, bool isTest, bool pregnant,
                        const std::string& requestKind, const std::u16string& residentNo,
                        const std::u16string& licenseNo, bool infectiousDisease);
  // Stores the reasons not flagged "N" in the prescription reason table (INS_CD "S"). 0, or 10001
  // when the table cannot be written (after telling the user).
  int InputReCheckReason(const core::C사유정보목록& reasons);

  // --- Last outcome ------------------------------------------------------------------------------
  // The text of the last recorded outcome ("****" before the first), UTF-16.
  std::u16string LastErrorMsg() const;

 protected:
  const automation::DispatchMap& GetDispatchMap() const override { return Map(); }
  void OnFinalRelease() override;

 private:
  // The objects behind the two arguments, or null when either is missing or not of this server.
  static bool FindObjects(automation::AutomationObject* prescription, automation::AutomationObject* resultSet,
                          CPrescription*& p, CResultSet*& r);
  // Turns unsent mode on after listed failure `matched` of a request; stores it unless `force`.
  // 0, or 11003 when it could not be stored.
  int EnterUnsentMode(C점검요청& request, int matched, bool force);
  // What the unsent store keeps as the request's resend mark (`failed`: the branch of a listed
  // failure, else the branch of a request stored while the mode is on).
  static std::string ResendMark(const C점검요청& request, bool failed);

  plat::Clock& clock_;
  bool savedLocal_ = false;
  std::u16string matchNo_;       // always empty; every check copies it to the result set
  core::C사유정보목록 reasons_;  // the reasons of the current check, only while its window is built
};

}  // namespace check
