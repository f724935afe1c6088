/*
 * Shows message boxes through Qt while taking and answering Win32-style MB_ flags and ID answers.
 * Each button set is a list of buttons paired with their ids. The pressed button is mapped back to
 * its id by position in that list.
 */
#include "shell/QtMessageSink.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

#include "shell/CommonMessage.h"
#include "shell/controls/QtText.h"

namespace shell {

namespace {

// The buttons of a box's button set, left to right, with the ids they answer.
std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsOf(unsigned flags) {
  // Any button type not listed, including MB_OK, falls back to a single OK button.
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
      return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
      return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
      return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
      return {{QMessageBox::Ok, IDOK}};
  }
}

// An icon flag not listed gives a box with no icon.
QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

void QtMessageSink::ShowCommonMessage(const std::u16string& text) {
  CCommonMessage dialog;
  dialog.m_strMessage = text;
  dialog.DoModal();
}

int QtMessageSink::ShowMessageBox(const std::u16string& text, const std::u16string& caption, unsigned flags) {
  // Both topmost and system-modal flags are mapped to staying on top.
  Qt::WindowFlags windowFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
  if (flags & (MB_TOPMOST | MB_SYSTEMMODAL))
    windowFlags |= Qt::WindowStaysOnTopHint;
  QMessageBox box(IconOf(flags), ToQString(caption), ToQString(text), QMessageBox::NoButton, nullptr,
                  windowFlags);
  // Plain text, so markup-like characters in the message show as typed.
  box.setTextFormat(Qt::PlainText);

  const auto buttons = ButtonsOf(flags);
  std::vector<QAbstractButton*> made;
  for (const auto& [button, id] : buttons)
    made.push_back(box.addButton(button));
  // The default-button bits sit at bit 8: MB_DEFBUTTON2 (0x100) gives index 1. An index past the
  // set, such as button 3 on an OK/Cancel box, falls back to the first button.
  size_t defaultIndex = (flags & MB_DEFMASK) >> 8;
  if (defaultIndex >= made.size())
    defaultIndex = 0;
  // addButton with a standard button creates a push button, which makes this cast hold.
  box.setDefaultButton(static_cast<QPushButton*>(made[defaultIndex]));
  box.exec();

  // A box closed without a button (Escape, the close box) answers its cancel, or its only button.
  QAbstractButton* pressed = box.clickedButton();
  // made and buttons were filled in the same order, so index i gives the id of the pressed button.
  for (size_t i = 0; i < made.size(); ++i)
    if (made[i] == pressed)
      return buttons[i].second;
  for (const auto& [button, id] : buttons)
    if (id == IDCANCEL)
      return IDCANCEL;
  // Sets without a cancel button but with more than one button, such as Yes/No or
  // Abort/Retry/Ignore, also answer IDCANCEL when closed.
  return buttons.size() == 1 ? buttons.front().second : IDCANCEL;
}

}  // namespace shell
