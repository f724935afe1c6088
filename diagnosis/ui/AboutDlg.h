#pragma once
// The about box ("Wenlotrix 정보"): the program icon, its name and version, and "확인".
#include <QDialog>

namespace diag {

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent);
};

}  // namespace diag
