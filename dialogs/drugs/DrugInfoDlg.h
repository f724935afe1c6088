#pragma once
// The drug search "약품조회" (dialog 355) of the tray command "약품 조회", modal: the user searches the
// drug database by part of a name or the start of a code, picks a hit from the list (or types a code
// of 9 characters) and opens its drug-information page with "약품 조회"; the dialog stays open.
#include <QDialog>

#include <map>
#include <string>

#include "dialogs/drugs/DrugPageOpener.h"

class QLineEdit;

namespace ui {
class CExListCtrl;
}

namespace dialogs {

class CDrugInfoDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 355;
  static constexpr int kSearchTextId = 1087;
  static constexpr int kSearchId = 1139;
  static constexpr int kListId = 1141;
  static constexpr int kCodeId = 1088;
  static constexpr int kOkId = 1;
  static constexpr int kCancelId = 2;

  explicit CDrugInfoDlg(QWidget* parent = nullptr, DrugPageOpener opener = {});
  ~CDrugInfoDlg() override;

  int DoModal();
  bool OnInitDialog();

  // Button 1139 "약품코드 검색".
  void OnBnClickedSearch();
  // A click on a row of the list: its code goes into the code box.
  void OnNmClickList(int row);

  QWidget* Control(int id) const;
  ui::CExListCtrl* List() const { return m_list; }

  // The code last chosen for the page; emptied by every search.
  std::u16string m_strDrugCode;

 public slots:
  // Button 1 "약품 조회" (and Enter): the page of the code in the code box; the dialog stays open.
  void accept() override;

 private:
  DrugPageOpener m_openPage;
  QLineEdit* m_editSearch = nullptr;
  QLineEdit* m_editCode = nullptr;
  ui::CExListCtrl* m_list = nullptr;
  std::map<int, QWidget*> m_controls;
  bool m_bInitialized = false;
};

}  // namespace dialogs
