/*
 * A dialog that collects the five-digit SMS code. The send button posts one request row, built
 * from the public request fields, to the service endpoint and enables the code box and "확인". OK
 * checks the typed text and, if it is valid, closes with IDOK and stores it in m_strCode.
 * RunSmsCodeDialog copies a SmsCodeRequest into those fields before DoModal and reads m_strCode
 * afterwards. The injected clock keeps two requests at least kRequestSpacingMs apart.
 */
#include "dialogs/lookups/InjectSMS.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/records/Convert.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceEndpoint.h"
#include "core/text/WhiteSpace.h"
#include "dialogs/lookups/LookupRequests.h"
#include "dialogs/lookups/LookupTransport.h"
#include "dialogs/lookups/LookupWidgets.h"
#include "net/transport/DurItem.h"
#include "platform/text/Text.h"
#include "ui/messages/MessageSink.h"
#include "ui/messages/QtText.h"

namespace dialogs {

namespace {

constexpr size_t kCodeLength = 5;

// Only trailing blanks are dropped. Leading ones stay and count toward the length, so " 12345" has
// six characters and is refused.
std::u16string TrimRight(std::u16string text) {
  while (!text.empty() && core::IsWideSpace(text.back()))
    text.pop_back();
  return text;
}

}  // namespace

// The clock is a parameter so that the five-second spacing can be driven by something other than
// the system clock.
CInjectSMS::CInjectSMS(const plat::Clock& clock, QWidget* parent) : QDialog(parent), m_clock(clock) {
  setObjectName(QStringLiteral("CInjectSMS"));
  setWindowTitle(QStringLiteral("세리반"));
  // Wide enough for each line of the notice.
  setMinimumWidth(520);

  m_pTitle = Numbered(new QLabel(this), kTitle);
  m_pNotice = Numbered(new QLabel(this), kNotice);
  m_pNotice->setWordWrap(true);
  auto* label = new QLabel(QStringLiteral("인증번호"), this);
  m_pCode = Numbered(new QLineEdit(this), kCodeBox);
  m_pSend = Numbered(new QPushButton(QStringLiteral("인증번호 전송"), this), kSendCode);
  // Without auto-default, Enter does not fall to the send button and start a request.
  m_pSend->setAutoDefault(false);
  auto* blocked = new QLabel(
      QStringLiteral("※ 스팸 차단이나 착신 전환을 설정한 휴대전화로는 인증번호가 전달되지 않을 수 있습니다."),
      this);
  auto* changed =
      new QLabel(QStringLiteral("※ 휴대전화 번호가 바뀐 경우에는 인증번호를 받을 수 없습니다."), this);
  blocked->setWordWrap(true);
  changed->setWordWrap(true);
  m_pOk = Numbered(new QPushButton(QStringLiteral("확인"), this), kOk);
  auto* cancel = Numbered(new QPushButton(QStringLiteral("취소"), this), kCancel);
  // Cancel is not auto-default either, so Enter reaches accept(), which only acts while "확인" is
  // enabled.
  cancel->setAutoDefault(false);

  auto* codeRow = new QHBoxLayout;
  codeRow->addWidget(label);
  codeRow->addWidget(m_pCode, 1);
  codeRow->addWidget(m_pSend);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_pOk);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pTitle);
  layout->addWidget(m_pNotice);
  layout->addLayout(codeRow);
  layout->addWidget(blocked);
  layout->addWidget(changed);
  layout->addLayout(buttons);

  connect(m_pSend, &QPushButton::clicked, this, &CInjectSMS::OnBnClickedSendCode);
  connect(m_pOk, &QPushButton::clicked, this, &CInjectSMS::OnOK);
  connect(cancel, &QPushButton::clicked, this, &CInjectSMS::reject);
}

// OnInitDialog runs before exec so that the title and notice set after construction are shown.
int CInjectSMS::DoModal() {
  OnInitDialog();
  return exec();
}

bool CInjectSMS::OnInitDialog() {
  // The code box and "확인" stay disabled until the first code request.
  m_pCode->setEnabled(false);
  m_pOk->setEnabled(false);
  m_pTitle->setFont(LookupFont(14, 700));
  m_pTitle->setText(ui::ToQString(m_strTitle));
  // The notice carries "\r\n" breaks; the label is given plain "\n".
  m_pNotice->setText(ui::ToQString(m_strNotice).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  return true;
}

void CInjectSMS::OnBnClickedSendCode() {
  // The first press has no tick and always passes. Otherwise, with the last request ending at tick
  // 10000, a press at 14000 (4000 < 5000) is refused and a press at 15000 goes through.
  if (m_lastRequestTick && m_clock.TickCount() - *m_lastRequestTick < kRequestSpacingMs) {
    ui::ShowMessageBox(u"인증번호는 5초 간격으로 요청 가능합니다. 잠시 후 다시 눌러주세요.", ui::MB_OK);
    return;
  }
  // The controls are switched before the request. Send stays disabled while Send blocks and is
  // re-enabled afterwards.
  m_pOk->setEnabled(true);
  m_pSend->setEnabled(false);
  m_pSend->setText(QStringLiteral("인증번호 재전송"));
  m_pCode->setEnabled(true);
  m_pCode->setFocus(Qt::OtherFocusReason);

  C투약이력 row;
  row.JuminNo = plat::Utf16ToCp949(m_strJuminNo);
  row.AdminCode = plat::Utf16ToCp949(m_strAdminCode);
  row.LicenseNo = plat::Utf16ToCp949(m_strLicenseNo);
  row.RequestType = plat::Utf16ToCp949(m_strRequestType);
  // Param takes m_strCode as the dialog was opened with it; OnOK writes m_strCode only on a valid
  // confirm.
  row.Param = plat::Utf16ToCp949(m_strCode);
  row.ConnType = plat::Utf16ToCp949(m_strSixth);
  net::CDurItem item;
  item.m_strMsgCode = m_strMsgCode;
  item.m_bCrypt = core::g_cfgDur->IsCrypt();
  item.m_request.AddItem(row.MakeItemMsg());
  // Only the returned code is used; the reply's content is never read.
  const int code = item.Send(core::CurrentServiceEndpoint());

  // The tick is taken after the request returns, so the spacing runs from the end of the last
  // request.
  m_lastRequestTick = m_clock.TickCount();
  m_pSend->setEnabled(true);
  // A failed request shows its error and closes the dialog with IDCANCEL, so RunSmsCodeDialog
  // returns false.
  if (code != 0) {
    ShowLookupError(code);
    done(ui::IDCANCEL);
  }
}

void CInjectSMS::OnOK() {
  const std::u16string code = TrimRight(ui::FromQString(m_pCode->text()));
  const char16_t* refusal = nullptr;
  if (code.size() != kCodeLength)
    refusal = u"인증번호 5자리를 입력해주세요. ";
  else if (!core::IsAllDigits(code))
    refusal = u"인증번호가 숫자가 아닙니다. ";
  // A refused entry keeps the dialog open with the text selected, so the user can retype it
  // straight away.
  if (refusal != nullptr) {
    ui::ShowMessageBox(refusal, ui::MB_OK);
    m_pCode->selectAll();
    m_pCode->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The trimmed text is stored, so a confirmed code is exactly five digits.
  m_strCode = code;
  done(ui::IDOK);
}

void CInjectSMS::accept() {
  // Enter presses "확인" only while it can be pressed.
  if (m_pOk->isEnabled())
    OnOK();
}

// Escape and the close box end with IDCANCEL, the same result as "취소".
void CInjectSMS::reject() {
  done(ui::IDCANCEL);
}

// The dialog uses the default system clock. The function returns true only on IDOK, and `code` is
// written only then.
bool RunSmsCodeDialog(const SmsCodeRequest& request, std::u16string& code) {
  CInjectSMS dialog;
  dialog.m_strTitle = request.title;
  dialog.m_strNotice = request.notice;
  dialog.m_strJuminNo = request.juminNo;
  dialog.m_strAdminCode = request.adminCode;
  dialog.m_strLicenseNo = request.licenseNo;
  dialog.m_strRequestType = request.requestType;
  dialog.m_strCode = request.code;
  dialog.m_strSixth = request.sixth;
  dialog.m_strMsgCode = request.msgCode;
  if (dialog.DoModal() != ui::IDOK)
    return false;
  code = dialog.m_strCode;
  return true;
}

}  // namespace dialogs
