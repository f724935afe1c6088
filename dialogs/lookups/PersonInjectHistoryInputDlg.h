#pragma once
// The input form "개인 투약 이력 조회" (dialog 354) of the tray's personal medication-history command:
// resident number, institution code and doctor's licence (with the licence drop-down), "조회" and
// "취소". "조회" checks the three and ends with IDOK; the tray then opens the chooser for them.
//
// Use: construct, set m_strAdminCode and m_arrLicences, DoModal; after IDOK m_strJuminNo (without
// hyphens), m_strAdminCode and m_strLicenseNo (padded to 6 with '0's) hold what was entered.
#include "dialogs/lookups/LicenceForm.h"

namespace dialogs {

class CPersonInjectHistoryInputDlg : public LicenceForm {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 354;
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;

  explicit CPersonInjectHistoryInputDlg(QWidget* parent = nullptr);

  // "조회": the checks, then IDOK; a failed check keeps the form open.
  void OnOK();

  std::u16string m_strJuminNo;
  std::u16string m_strLicenseNo;

 public slots:
  void accept() override { OnOK(); }
  void reject() override;
};

}  // namespace dialogs
