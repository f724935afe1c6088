#pragma once
// The PC environment page ("PC환경정보"): read-only fields of the machine and the installation beside
// the error lines of the seven newest logs, filled once when the page is made. Two buttons open the
// install folder and the server certificate; a double click on an error line opens that day's log.
#include <array>

#include "diagnosis/DiagSettings.h"
#include "diagnosis/PcEnvironment.h"
#include "diagnosis/ui/DialogPage.h"
#include "diagnosis/ui/ReportList.h"
#include "diagnosis/ui/UiServices.h"

class QLineEdit;
class QPushButton;

namespace diag {

class CPCConfDlg : public DialogPage {
 public:
  CPCConfDlg(Opener& opener, const CDiagSettings& settings, const PcEnvironment& environment,
             QWidget* parent);

  // Empties the error list and fills every field, then the list.
  void FillInfo(const PcEnvironment& environment);
  // Button 1017: the install folder.
  void OnBnClickedOpenFolder();
  // Button 1018: the server certificate file.
  void OnBnClickedOpenCert();
  // A double click on an error line (-1: no line).
  void OnNMDblclkLogList(int row);

  QLineEdit* Field(PcField field) const { return m_fields[field]; }
  ReportList* LogList() const { return m_listLog; }
  QPushButton* FolderButton() const { return m_folder; }
  QPushButton* CertButton() const { return m_cert; }

 private:
  Opener& m_opener;
  const CDiagSettings m_settings;
  std::array<QLineEdit*, kPcFieldCount> m_fields{};
  QPushButton* m_folder;
  QPushButton* m_cert;
  ReportList* m_listLog;
};

}  // namespace diag
