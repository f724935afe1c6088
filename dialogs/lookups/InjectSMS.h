#pragma once
// The SMS code dialog "세리반" (dialog 338): the user asks the service to send a five-digit code to the
// patient's phone ("인증번호 전송", at most once in five seconds), types it and confirms. The code
// request is one C투약이력 row of the dialog's six request fields under its message code; its reply is
// not read.
//
// Use: construct it on the stack, set the texts, the request fields and the message code, DoModal;
// after IDOK m_strCode holds the five digits.
#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/lookups/ConsentFlow.h"
#include "platform/time/Clock.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace dialogs {

class CInjectSMS : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 338;
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr int kCodeBox = 1096;
  static constexpr int kSendCode = 1097;
  static constexpr int kTitle = 1117;
  static constexpr int kNotice = 1118;
  // The least time between two code requests.
  static constexpr uint64_t kRequestSpacingMs = 5000;

  explicit CInjectSMS(const plat::Clock& clock = plat::SystemClock(), QWidget* parent = nullptr);

  // IDOK with a confirmed code, IDCANCEL otherwise.
  int DoModal();
  bool OnInitDialog();
  // "인증번호 전송" / "인증번호 재전송".
  void OnBnClickedSendCode();
  // "확인": accepts exactly five digits (trailing blanks dropped).
  void OnOK();

  std::u16string m_strTitle;
  std::u16string m_strNotice;
  std::u16string m_strJuminNo;
  std::u16string m_strAdminCode;
  std::u16string m_strLicenseNo;
  std::u16string m_strRequestType;
  std::u16string m_strCode;
  std::u16string m_strSixth;
  std::string m_strMsgCode = "N1400";

 public slots:
  void accept() override;
  void reject() override;

 private:
  const plat::Clock& m_clock;
  // When the last code request ended; none before the first.
  std::optional<uint64_t> m_lastRequestTick;
  QLabel* m_pTitle;
  QLabel* m_pNotice;
  QLineEdit* m_pCode;
  QPushButton* m_pSend;
  QPushButton* m_pOk;
};

// Opens the code dialog for `request`; true with the confirmed code in `code`.
bool RunSmsCodeDialog(const SmsCodeRequest& request, std::u16string& code);

}  // namespace dialogs
