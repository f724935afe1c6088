#include "ui/messages/QtMessageSink.h"

#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "ui/messages/CommonMessage.h"
#include "ui/messages/QtText.h"

namespace ui {

namespace {

QMessageBox::StandardButton StandardButtonOf(int id) {
  switch (id) {
    case IDCANCEL:
      return QMessageBox::Cancel;
    case IDABORT:
      return QMessageBox::Abort;
    case IDRETRY:
      return QMessageBox::Retry;
    case IDIGNORE:
      return QMessageBox::Ignore;
    case IDYES:
      return QMessageBox::Yes;
    case IDNO:
      return QMessageBox::No;
    default:
      return QMessageBox::Ok;
  }
}

// Qt's own Korean texts (each program installs them) name the buttons, except where the program's
// boxes have always read otherwise: OK as the button of the program's message dialog, Yes and No
// without the mnemonic that Qt's texts add ("예(&Y)"). Empty: Qt's text.
QString CaptionOf(int id) {
  switch (id) {
    case IDOK:
      return ToQString(kOkButtonText);
    case IDYES:
      return QStringLiteral("예");
    case IDNO:
      return QStringLiteral("아니요");
    default:
      return {};
  }
}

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
  Qt::WindowFlags windowFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
  if (flags & (MB_TOPMOST | MB_SYSTEMMODAL))
    windowFlags |= Qt::WindowStaysOnTopHint;
  QMessageBox box(IconOf(flags), ToQString(caption), ToQString(text), QMessageBox::NoButton, nullptr,
                  windowFlags);
  box.setTextFormat(Qt::PlainText);

  const std::vector<int> ids = ButtonIdsOf(flags);
  std::vector<QAbstractButton*> made;
  for (const int id : ids) {
    made.push_back(box.addButton(StandardButtonOf(id)));
    if (const QString own = CaptionOf(id); !own.isEmpty())
      made.back()->setText(own);
    if (id == DefaultButtonOf(flags))
      box.setDefaultButton(static_cast<QPushButton*>(made.back()));
  }
  box.exec();

  // A box closed without a button (Escape, the close box) answers its cancel, or its only button.
  QAbstractButton* pressed = box.clickedButton();
  for (size_t i = 0; i < made.size(); ++i)
    if (made[i] == pressed)
      return ids[i];
  for (const int id : ids)
    if (id == IDCANCEL)
      return IDCANCEL;
  return ids.size() == 1 ? ids.front() : IDCANCEL;
}

}  // namespace ui
