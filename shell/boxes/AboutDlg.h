#pragma once
// The about box (tray menu "Tarvenix 정보"): the program component's version and the build date.
#include <QDialog>

#include <string>

class QLabel;

namespace shell {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 100;
  static constexpr int kVersionTextId = 1089;

  CAboutDlg();

  // Writes the version line from the current settings into its text field.
  bool OnInitDialog();
  int DoModal();

  QLabel* VersionText() const { return m_version; }

  // "버전: %06.6s (빌드:%.8s)": the first six characters of the program version, left-padded with '0'
  // to six, and the first eight of the build version.
  static std::u16string FormatVersion(const std::u16string& programVersion,
                                      const std::u16string& buildVersion);

 private:
  QLabel* m_version;
};

}  // namespace shell
