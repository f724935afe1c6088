#pragma once
// The licence drop-down of the two forms that take a patient by hand: a CDataListDlg with the licence
// numbers the caller knows, placed directly under the form's licence edit (its left edge and width, 13
// pixels a row and 4 more) and shown without activation while the edit has the focus. The form hides
// it when another of its edits gets the focus or when it is clicked outside the licence edit, places
// it again when it moves, and takes its pick: the picked text goes into the licence edit.
//
// Without licence numbers there is no drop-down and nothing is ever shown.
#include <string>
#include <vector>

class QLineEdit;
class QWidget;

namespace ui {
class CDataListDlg;
}

namespace dialogs {

class LicenceDropDown {
 public:
  static constexpr int kRowHeight = 13;

  // `notify` is the pop-up's notify flag: it chooses the message number the pick carries.
  LicenceDropDown(QWidget& owner, QLineEdit& licence, const std::vector<std::u16string>& licences,
                  int notify);

  // The pop-up (a child window of the owner), or null without licence numbers.
  ui::CDataListDlg* Popup() const { return m_pPopup; }
  bool IsVisible() const;

  // The licence edit got the focus: the drop-down shows under it.
  void OnLicenceFocus();
  // The owner moved: a visible drop-down follows the edit.
  void OnOwnerMoved();
  // Hides a visible drop-down; true when it was visible.
  bool Hide();
  // A pick of `message`: the row's text into the licence edit, the drop-down hidden. False (nothing
  // done) for another message number.
  bool OnPick(unsigned message, int row, unsigned expected);

 private:
  void Place();

  QLineEdit& m_licence;
  ui::CDataListDlg* m_pPopup = nullptr;
};

}  // namespace dialogs
