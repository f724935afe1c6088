#pragma once
// The program's own message dialog: one text, one button "확   인", the caption "DUR 서비스". It has no
// parent, stays on top of every window and blocks the whole program while it runs. Its size is fixed
// (312 x 57 dialog units of the dialog font): the text is centred on two lines at most and cut at the
// edge of its field; the dialog never grows.
//
// Use: construct it on the stack, assign m_strMessage, call DoModal, ignore the result.
#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace ui {

class CCommonMessage : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 313;
  static constexpr int kTextId = 1102;
  static constexpr int kButtonId = 1099;
  // How DoModal ended: the button (0), Enter (the dialog's OK) or Escape (its cancel).
  static constexpr int kButtonResult = 0;
  static constexpr int kOkResult = 1;
  static constexpr int kCancelResult = 2;

  CCommonMessage();

  int DoModal();

  // Writes m_strMessage into the text field and gives the button the focus. DoModal calls it.
  bool OnInitDialog();

  QLabel* TextField() const { return m_text; }
  QPushButton* Button() const { return m_button; }

  std::u16string m_strMessage;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* m_text;
  QPushButton* m_button;
};

}  // namespace ui
