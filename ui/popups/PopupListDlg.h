#pragma once
// The body the two suggestion pop-ups share (template 329): a window without caption or border that
// stays on top, is hidden at creation and never takes the activation, so the focus stays in the
// owner's edit while the user types. It holds one list box (1098) whose rows stay in the order added.
//
// The owner fills, places, sizes, shows and hides it. Moving the mouse over the rows selects the row
// under the cursor and tells no one; moving it off the rows clears the selection. A click on a row, or
// a selection made with the arrow keys while the list has the focus, is a pick (OnLbnSelchangeList),
// which each pop-up reports to its owner in its own way.
#include <QWidget>

#include <string>
#include <vector>

class QListWidget;

namespace ui {

class CPopupListDlg : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 329;
  static constexpr int kListId = 1098;

  // Creation with `owner` as parent window; the pop-up starts hidden.
  explicit CPopupListDlg(QWidget* owner);

  // Appends every text in order; the list is not emptied first (the owner resets it before filling).
  void FillList(const std::vector<std::u16string>& texts);
  // Empties the list (list-box reset).
  void ResetContent();
  int GetCount() const;
  // The selected row, or -1.
  int GetCurSel() const;
  // Selects `row`; -1 (or a row outside the list) clears the selection. Never a pick.
  void SetCurSel(int row);
  std::u16string GetText(int row) const;
  // Shows the pop-up without activating it.
  void ShowNoActivate();

  QListWidget* List() const { return m_list; }

 protected:
  // A pick of the list's current selection.
  virtual void OnLbnSelchangeList() = 0;
  bool eventFilter(QObject* watched, QEvent* event) override;

  QListWidget* m_list;

 private:
  void HoverAt(const QPoint& globalPos);
};

}  // namespace ui
