#pragma once
// The error list ("최근 오류코드 발생이력"): the error lines of the three newest logs, and the help topic of
// the error code that ends a line.
#include <QDialog>

#include <string>

#include "diagnosis/ui/DialogUnits.h"
#include "diagnosis/ui/ReportList.h"
#include "diagnosis/ui/UiServices.h"

class QPushButton;

namespace diag {

class CErrorListDlg : public QDialog {
 public:
  CErrorListDlg(Opener& opener, std::string installFolder, QWidget* parent);

  // Opens the help topic of a row's error code when the row holds five digits after its last "(" and
  // the topic exists.
  void OpenErrorHelp(int row);

  ReportList* List() const { return m_listError; }
  QPushButton* HelpButton() const { return m_help; }
  int SelectedRow() const { return m_nSelRow; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Opener& m_opener;
  const std::string m_installFolder;
  plat::DialogUnits m_du;
  ReportList* m_listError;
  QPushButton* m_help;
  int m_nSelRow = -1;
};

}  // namespace diag
