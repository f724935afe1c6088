#pragma once
// The medication-history window "세리반" (dialog 343): three tab pages with the patient's medication
// history, allergy and side-effect entries and herbal-medicine use, each in a multi-line list. It owns
// the look-up's session for one Run: the session asks the service (consent first, or the legal ground
// of an emergency look-up) and then shows this window, or the service's own page when the service
// says so.
#include <QDialog>

#include <string>

#include "dialogs/lookups/MediHistorySession.h"

class QLabel;
class QTabWidget;

namespace ui {
class CMultilineList;
}

namespace dialogs {

// A page of the window (dialogs 344, 345, 346): one multi-line list, control 1098.
class CInjectSeftSubDlg : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kList = 1098;
  CInjectSeftSubDlg(int templateId, QWidget* parent);
  ui::CMultilineList* List() const { return m_pList; }
  int TemplateId() const { return m_nTemplateId; }

 private:
  int m_nTemplateId;
  ui::CMultilineList* m_pList;
};

class CInjectSeftSub1Dlg : public CInjectSeftSubDlg {
 public:
  explicit CInjectSeftSub1Dlg(QWidget* parent) : CInjectSeftSubDlg(344, parent) {}
};
class CInjectSeftSub2Dlg : public CInjectSeftSubDlg {
 public:
  explicit CInjectSeftSub2Dlg(QWidget* parent) : CInjectSeftSubDlg(345, parent) {}
};
class CInjectSeftSub3Dlg : public CInjectSeftSubDlg {
 public:
  explicit CInjectSeftSub3Dlg(QWidget* parent) : CInjectSeftSubDlg(346, parent) {}
};

class CInjectSeftDlg : public QDialog, public MediHistoryUi {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 343;
  static constexpr int kClose = 1;
  static constexpr int kBirthLabel = 1112;
  static constexpr int kBirthDate = 1113;
  static constexpr int kHeading = 1114;
  static constexpr int kSupportLine = 1115;
  static constexpr int kTabs = 1128;
  static constexpr int kMedicationColumns = 9;
  static constexpr int kEntryColumns = 3;

  // The patient, institution and prescriber as wire text (CP949), as the claim software gave them.
  CInjectSeftDlg(const std::string& juminNo, const std::string& adminCode, const std::string& licenseNo,
                 QWidget* parent = nullptr);

  // "Y" for an emergency look-up; set before Run with the same flag.
  void SetEmergency(const std::u16string& flag) { m_session.SetEmergency(flag); }
  // The look-up: 0, -1 when the user declined, or a code of the error table.
  int Run(const std::u16string& flag) { return m_session.Run(flag); }

  bool OnInitDialog();
  void SetupTabs();
  void SetupFonts();
  void SetupColumns();
  void FillPages();
  void OnTcnSelchangeTab(int tab);

  MediHistorySession& Session() { return m_session; }
  CInjectSeftSubDlg* Page(int index) const { return m_pages[index]; }
  CInjectSeftSubDlg* CurrentPage() const { return m_pCurrent; }

  // MediHistoryUi
  void ShowHistory() override;
  bool AskSmsCode(const SmsCodeRequest& request, std::u16string& code) override;
  bool ShowWebPage(const std::u16string& address) override;

 private:
  MediHistorySession m_session;
  QTabWidget* m_pTabs;
  QLabel* m_pHeading;
  QLabel* m_pBirthDate;
  QLabel* m_pSupport;
  CInjectSeftSubDlg* m_pages[3] = {};
  CInjectSeftSubDlg* m_pCurrent = nullptr;
};

}  // namespace dialogs
