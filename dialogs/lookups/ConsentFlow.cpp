/*
 * Runs the consent steps that both look-ups share. CheckConsent sends request "5" through the
 * derived look-up's SendRequest, which leaves the reply in m_status, and then picks a step from
 * those values. Consent "Y" lets the look-up go on. An allowed SMS step opens the code dialog
 * through ConsentUi and keeps the confirmed code as the next parameter. Channel "C" offers a
 * temporary certification, which sends request "6" and, for the allergy look-up, shows the
 * service's page. ReadConsentRows copies a status reply table into a ConsentStatus.
 */
#include "dialogs/lookups/ConsentFlow.h"

#include <vector>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "dialogs/lookups/LookupTransport.h"
#include "platform/processes/ShellOpen.h"
#include "platform/text/Text.h"
#include "ui/messages/MessageSink.h"

namespace dialogs {

namespace {

constexpr int kStatusFields = 5;

constexpr char16_t kNotice[] =
    u"조회한 내역(개인정보)을 목적 외의 용도로 이용하거나 이를 제 3자에게\r\n"
    u"제공하여서는 안되며 개인정보보호법 제 71조에 의해 처벌 받을 수 있습니다.";
constexpr char16_t kOfferTempCert[] = u"제3자 정보제공 동의가 되어있지 않습니다.\n임시인증을 하시겠습니까?";
constexpr char16_t kRefused[] = u"제3자 정보제공 미 동의로 이력확인이 불가합니다.";

}  // namespace

// Every row is checked before any is copied, so a malformed reply leaves `status` as it was. An
// empty table returns 0 and changes nothing.
int ReadConsentRows(const core::CItemMsg& item, ConsentStatus& status) {
  for (int r = 0; r < item.GetRowCount(); ++r) {
    if (item.GetRow(r).GetSize() < kStatusFields)
      return core::rc::kProtocolError;
  }
  // Each row overwrites the previous one, so with rows r0 and r1 the values of r1 remain.
  for (int r = 0; r < item.GetRowCount(); ++r) {
    const core::CDataMsg& row = item.GetRow(r);
    status.smsAllowed = plat::Cp949ToUtf16(row.GetAt(0));
    status.consent = plat::Cp949ToUtf16(row.GetAt(1));
    status.param = plat::Cp949ToUtf16(row.GetAt(2));
    status.webAddress = plat::Cp949ToUtf16(row.GetAt(3));
    status.channel = plat::Cp949ToUtf16(row.GetAt(4));
  }
  return 0;
}

// The order of the checks decides the step. For example, consent "N", smsAllowed "Y" and channel
// "C" give the SMS step, and no certification is offered. Cancelling the offer returns -1 with no
// further message; only the refusal case shows kRefused.
int ConsentFlow::CheckConsent() {
  if (const int code = SendRequest("5", u"0"); code != 0)
    return code;
  if (m_status.consent == u"Y")
    return 0;
  if (m_status.smsAllowed == u"Y")
    return RunSmsConfirm();
  if (m_status.channel == u"C") {
    if (ui::ShowMessageBox(kOfferTempCert, ui::MB_OKCANCEL | ui::MB_TOPMOST) == ui::IDOK)
      return RunTempCert();
    return -1;
  }
  ui::ShowMessageBox(kRefused, ui::MB_OK | ui::MB_TOPMOST);
  return -1;
}

// m_kind picks the title, the request type ("7" or "0") and the message code. The code the user
// confirms replaces m_status.param, so the next request of the look-up carries it.
int ConsentFlow::RunSmsConfirm() {
  std::string juminNo, adminCode, licenseNo;
  Identifiers(juminNo, adminCode, licenseNo);
  SmsCodeRequest request;
  const bool history = m_kind == Kind::MediHistory;
  request.title = history ? u"세리반 서비스 활용 안내" : u"알러지/부작용 정보 서비스 활용 안내";
  request.notice = kNotice;
  request.juminNo = plat::Cp949ToUtf16(juminNo);
  request.adminCode = plat::Cp949ToUtf16(adminCode);
  request.licenseNo = plat::Cp949ToUtf16(licenseNo);
  request.requestType = history ? u"7" : u"0";
  request.sixth = u"0";
  request.msgCode = history ? "N1400" : "R0100";
  std::u16string code;
  if (!m_ui.AskSmsCode(request, code))
    return -1;
  m_status.param = code;
  return 0;
}

int ConsentFlow::RunTempCert() {
  // Any non-zero code from request "6" becomes -1 here.
  if (SendRequest("6", u"0") != 0)
    return -1;
  // The medication history shows the page later, in place of its own window.
  if (m_kind == Kind::MediHistory)
    return 0;
  return ShowWebPage();
}

int ConsentFlow::ShowWebPage() {
  // The service's pages load over https only: any other address is the service's fault.
  if (!plat::IsHttpsAddress(plat::Utf16ToUtf8(m_status.webAddress))) {
    core::g_durLogger.Log("the service's page is not an https address: not shown", nullptr, core::LOG_ERROR);
    // The error is shown before its code is returned, so the caller gets 16005 rather than -1.
    return ShowLookupError(core::rc::kProtocolError);
  }
  // A page that could not be shown gives -1, the same value as a declined step.
  return m_ui.ShowWebPage(m_status.webAddress) ? 0 : -1;
}

}  // namespace dialogs
