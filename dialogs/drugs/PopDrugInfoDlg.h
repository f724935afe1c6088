#pragma once
// The drug search pop-up "DUR 약품조회" (dialog 393) of the standard result window, modeless and single:
// the upper grid lists the drug pairs of the current result (a click on a name makes it the search
// text), the lower grid the hits of the last search (the current hit's code goes into the code box),
// and "약품 조회" opens the drug-information page of the code in the code box.
//
// Closing it by "닫기" keeps the hits (g_drugItems) for the next opening; its close box empties them.
// Either way the window goes and g_pPopDrugInfoDlg is cleared, so the next opening builds a new one.
#include <QDialog>

#include <map>
#include <string>

#include "dialogs/drugs/DrugPageOpener.h"

class QLineEdit;

namespace dialogs {

class CDrugTopGrid;
class CDrugBottomGrid;

class CPopDrugInfoDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 393;
  static constexpr int kTopGridId = 1141;
  static constexpr int kBottomGridId = 1140;
  static constexpr int kSearchTextId = 1137;
  static constexpr int kSearchId = 1138;
  static constexpr int kCodeId = 1139;
  static constexpr int kOkId = 1;
  static constexpr int kCancelId = 2;

  // The opener's step: builds, initialises and shows a pop-up with `parent` as parent window while
  // none is open; returns the new pop-up, or null when one is open already (which then comes to the
  // front). A dialog of its parent's window, it stays above that window.
  static CPopDrugInfoDlg* Open(QWidget* parent, DrugPageOpener opener = {});

  explicit CPopDrugInfoDlg(QWidget* parent = nullptr, DrugPageOpener opener = {});
  ~CPopDrugInfoDlg() override;

  // Registers the pop-up in g_pPopDrugInfoDlg, sets up both grids and fills the upper one.
  bool OnInitDialog();
  // Button 1138 "약품코드 검색".
  void OnBnClickedSearch();

  // The upper grid's pick into search box 1137; the lower grid's code into code box 1139.
  void SetSearchText(const std::u16string& text);
  void SetDrugCode(const std::u16string& code);

  QWidget* Control(int id) const;
  CDrugTopGrid* TopGrid() const { return m_topGrid; }
  CDrugBottomGrid* BottomGrid() const { return m_bottomGrid; }

  // The code last chosen for the page; emptied by every search.
  std::u16string m_strDrugCode;
  // The search text, as last exchanged with 1137.
  std::u16string m_strSearch;

 public slots:
  // Button 1 "약품 조회" (and Enter): the page of the code in the code box; the pop-up stays open.
  void accept() override;
  // Button 2 "닫기" (and Escape): the pop-up goes; the hits stay.
  void reject() override;

 protected:
  // The close box: the hits go too.
  void closeEvent(QCloseEvent* event) override;

 private:
  DrugPageOpener m_openPage;
  QLineEdit* m_editSearch = nullptr;
  QLineEdit* m_editCode = nullptr;
  CDrugTopGrid* m_topGrid = nullptr;
  CDrugBottomGrid* m_bottomGrid = nullptr;
  std::map<int, QWidget*> m_controls;
};

// The open pop-up, or null. User-interface thread only.
extern CPopDrugInfoDlg* g_pPopDrugInfoDlg;

}  // namespace dialogs
