#pragma once
// The allergy and side-effect window "알러지/부작용 정보 내역" (dialog 339): the patient's entries in a
// multi-line list (text, registration date, registrant, and the hidden key and permission), with
// "등록", "수정", "삭제" and "닫기". It owns the look-up's session: Inquire asks the service (consent
// first), then shows the window; the buttons register, modify and delete through the session and the
// edit window CAllergySeftModDlg.
#include <QDialog>

#include <string>

#include "dialogs/lookups/AllergySession.h"

class QLabel;

namespace ui {
class CMultilineList;
}

namespace dialogs {

class CAllergySeftDlg : public QDialog, public AllergyUi {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 339;
  static constexpr int kClose = 1;
  static constexpr int kList = 1098;
  static constexpr int kSupportLine = 1115;
  static constexpr int kRegister = 1129;
  static constexpr int kModify = 1130;
  static constexpr int kDelete = 1131;
  static constexpr int kBirthDate = 1121;
  static constexpr int kLicence = 1125;
  static constexpr int kInstitution = 1126;
  static constexpr int kColumns = 5;

  CAllergySeftDlg(const std::string& juminNo, const std::string& adminCode, const std::string& licenseNo,
                  QWidget* parent = nullptr, const plat::Clock& clock = plat::SystemClock());

  // The look-up: 0 after the window closed, -1 when the user declined, or a code of the error table.
  int Inquire() { return m_session.Inquire(); }

  bool OnInitDialog();
  void SetupFonts();
  void SetupColumns();
  void FillList();
  void OnBnClickedRegister();
  void OnBnClickedModify();
  void OnBnClickedDelete();
  void OnBnClickedClose();

  AllergySession& Session() { return m_session; }
  ui::CMultilineList* List() const { return m_pList; }

  // AllergyUi
  void ShowEntries() override;
  int EditEntry(const std::string& type, std::u16string& text) override;
  bool AskSmsCode(const SmsCodeRequest& request, std::u16string& code) override;
  bool ShowWebPage(const std::u16string& address) override;

 private:
  void Edit(const std::string& type);

  AllergySession m_session;
  ui::CMultilineList* m_pList;
  QLabel* m_pSupport;
  QLabel* m_pValues[3];  // birth date, licence, institution
};

}  // namespace dialogs
