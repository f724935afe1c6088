#pragma once
// "사용자 메뉴 선택창" (dialog 356): the user picks which tray commands his own menu holds. The caller
// puts the current user menu into m_arrIds before DoModal; after OK it holds the chosen ids in the
// order of the chosen list. OK with nothing chosen says so and keeps the dialog open.
#include <QDialog>

#include <vector>

class QListWidget;

namespace shell {

class CUserMenuSelectDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kAllList = 1099;
  static constexpr int kChosenList = 1142;
  static constexpr char16_t kNothingChosen[] = u"선택된 메뉴가 없습니다.";

  explicit CUserMenuSelectDlg(QWidget* parent = nullptr);
  int DoModal();
  bool OnInitDialog();

  void OnAdd();     // "▶"
  void OnRemove();  // "◀"
  void OnOK();

  QListWidget* AllList() const { return m_all; }
  QListWidget* ChosenList() const { return m_chosen; }

  std::vector<int> m_arrIds;

 private:
  QListWidget* m_all = nullptr;
  QListWidget* m_chosen = nullptr;
};

}  // namespace shell
