#pragma once
// The medication-history chooser "세리반" (dialog 347): a normal look-up of the medication history with
// allergies ("세리반 / 알러지"), an emergency look-up ("세리반(응급)"), the allergy and side-effect
// entries ("알러지/부작용 관리"), and "닫기". Each button runs a fresh look-up for the patient given at
// construction; its result is not shown and the chooser stays open.
#include <QDialog>

#include <string>

namespace dialogs {

class CInjectSelectDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 347;
  static constexpr int kClose = 1;
  static constexpr int kHistory = 1133;
  static constexpr int kEmergency = 1134;
  static constexpr int kAllergy = 1135;

  // The patient, institution and prescriber as wire text (CP949).
  CInjectSelectDlg(std::string juminNo, std::string adminCode, std::string licenseNo,
                   QWidget* parent = nullptr);

  // 0 after "닫기", IDCANCEL after the close box or Escape.
  int DoModal();
  bool OnInitDialog();
  void OnBnClickedHistory();
  void OnBnClickedEmergency();
  void OnBnClickedAllergy();

 public slots:
  void reject() override;

 private:
  std::string m_strJuminNo;
  std::string m_strAdminCode;
  std::string m_strLicenseNo;
};

}  // namespace dialogs
