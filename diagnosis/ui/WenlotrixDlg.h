#pragma once
// The main dialog ("Wenlotrix"): four tab pages over one installation, "닫기", and the about box from
// its context menu. It holds the installation settings; the diagnosis page reloads them at every run.
#include <QDialog>

#include <optional>

#include "diagnosis/DiagSettings.h"
#include "diagnosis/ui/UiServices.h"

class QTabWidget;

namespace diag {

class CDURCheckDlg;
class CPCConfDlg;
class CEtcDlg;
class CVuskDlg;

class CWenlotrixDlg : public QDialog {
 public:
  // The dialog's result when the installation vanished during the run: the program ends with 1.
  static constexpr int kNotInstalled = 2;

  CWenlotrixDlg(DiagServices& services, const CDiagSettings& settings, QWidget* parent = nullptr);
  ~CWenlotrixDlg() override;

  // Reloads the settings. When the installation is gone: the not-installed message, and the dialog ends
  // with kNotInstalled.
  std::optional<CDiagSettings> LoadSettings();
  const CDiagSettings& Settings() const { return m_settings; }

  // The tabs in order: 0 "진단", 1 "PC환경정보", 2 "기술지원요청", 3 "의약품안전성정보검색".
  QTabWidget* Tabs() const { return m_tabs; }
  CDURCheckDlg* DiagnosisPage() const { return m_check; }
  CPCConfDlg* EnvironmentPage() const { return m_pc; }
  CEtcDlg* SupportPage() const { return m_etc; }
  CVuskDlg* DrugInfoPage() const { return m_vusk; }

  void done(int result) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  DiagServices& m_services;
  CDiagSettings m_settings;
  QTabWidget* m_tabs;
  CPCConfDlg* m_pc;
  CDURCheckDlg* m_check;
  CEtcDlg* m_etc;
  CVuskDlg* m_vusk;
};

}  // namespace diag
