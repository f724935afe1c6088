#pragma once
// The consent steps that come before a normal medication-history look-up ("N1400") and an allergy
// and side-effect look-up ("R0100"): the service is asked for the patient's consent state; without
// consent the patient may confirm by a five-digit code sent to the phone (the SMS step), or the user
// may be offered a temporary certification on a web page of the service, or the look-up is refused.
//
// ConsentFlow holds the steps and the five status values of the consent status row; the look-up that
// derives from it sends the requests. Everything it shows goes through ConsentUi (the code dialog and
// the web page) and the program's message boxes, so the steps run without windows in tests.
#include <string>

#include "core/records/ItemMsg.h"

namespace dialogs {

// The five values of a consent status row, in the look-up that asked.
struct ConsentStatus {
  std::u16string smsAllowed;      // row field 1: "Y" when the SMS step may be used
  std::u16string consent = u"N";  // field 2: "Y" when the patient has consented
  std::u16string param;           // field 3: sent back as the parameter of the next look-up
  std::u16string webAddress;      // field 4: the temporary certification's page
  std::u16string channel;         // field 5: "C" offers the temporary certification
};

// Copies every row of a status reply table into `status`, in turn (the last row stays). A row of fewer
// than five fields is a malformed reply: 16005, and nothing is copied.
int ReadConsentRows(const core::CItemMsg& item, ConsentStatus& status);

// What the code dialog (CInjectSMS) is opened with.
struct SmsCodeRequest {
  std::u16string title;
  std::u16string notice;
  // The six fields of the code request's row, and its message code.
  std::u16string juminNo, adminCode, licenseNo, requestType, code, sixth;
  std::string msgCode;
};

class ConsentUi {
 public:
  virtual ~ConsentUi() = default;
  // The code dialog, modal: true when the user confirmed a code, which is then in `code`.
  virtual bool AskSmsCode(const SmsCodeRequest& request, std::u16string& code) = 0;
  // The temporary certification's page (CMediHistNTmpCert), modal, on an https address: false when
  // the page could not be shown (the user has been told).
  virtual bool ShowWebPage(const std::u16string& address) = 0;
};

class ConsentFlow {
 public:
  enum class Kind {
    MediHistory,  // "N1400"
    Allergy       // "R0100"
  };

  ConsentFlow(Kind kind, ConsentUi& ui) : m_kind(kind), m_ui(ui) {}
  virtual ~ConsentFlow() = default;
  ConsentFlow(const ConsentFlow&) = delete;
  ConsentFlow& operator=(const ConsentFlow&) = delete;

  // 0 when the look-up may go on, -1 when it may not, or the code of a failed request.
  int CheckConsent();
  // 0 when the user entered a code and confirmed (it becomes the parameter), else -1.
  int RunSmsConfirm();
  // Temporary certification: 0, -1 when its request failed or its page could not be shown, or 16005
  // when the allergy look-up's page address is not an https address.
  int RunTempCert();

  // Sends one request of the look-up and keeps any consent status row it answers; 0 or a code.
  virtual int SendRequest(const std::string& type, const std::u16string& param) = 0;

  ConsentStatus& Status() { return m_status; }
  const ConsentStatus& Status() const { return m_status; }

 protected:
  // The three identifiers of the look-up's record (wire text).
  virtual void Identifiers(std::string& juminNo, std::string& adminCode, std::string& licenseNo) const = 0;
  // Shows the page at the status's web address: 0, 16005 (shown) when it is not an https address, or
  // -1 when the page could not be shown.
  int ShowWebPage();

  const Kind m_kind;
  ConsentUi& m_ui;
  ConsentStatus m_status;
};

}  // namespace dialogs
