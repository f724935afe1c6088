#include "ui/messages/CommonMessage.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/display/DialogUnits.h"
#include "ui/messages/MessageSink.h"
#include "ui/messages/QtText.h"

namespace ui {

namespace {

// The text field shows line breaks; a carriage return before a line feed would show as a mark.
QString DisplayText(const std::u16string& message) {
  QString text = ToQString(message);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace

CCommonMessage::CCommonMessage()
    : QDialog(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("CCommonMessage"));
  setWindowTitle(ToQString(kCommonMessageCaption));
  setWindowModality(Qt::ApplicationModal);

  // Laid out in the dialog units of its own font.
  const auto du = plat::DialogUnits::Of(QFontMetrics(font()));
  setFixedSize(du.X(312), du.Y(57));

  m_text = new QLabel(this);
  m_text->setObjectName(QStringLiteral("1102"));
  m_text->setTextFormat(Qt::PlainText);
  m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_text->setWordWrap(true);
  m_text->setGeometry(du.Rect(0, 10, 311, 21));

  m_button = new QPushButton(ToQString(kOkButtonText), this);
  m_button->setObjectName(QStringLiteral("1099"));
  m_button->setGeometry(du.Rect(128, 37, 54, 15));
  // Enter goes to the dialog (its OK), not to the button.
  m_button->setAutoDefault(false);
  connect(m_button, &QPushButton::clicked, this, [this] { done(kButtonResult); });
}

bool CCommonMessage::OnInitDialog() {
  m_text->setText(DisplayText(m_strMessage));
  m_button->setFocus(Qt::OtherFocusReason);
  return true;
}

int CCommonMessage::DoModal() {
  OnInitDialog();
  return exec();
}

void CCommonMessage::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      done(kOkResult);
      return;
    case Qt::Key_Escape:
      done(kCancelResult);
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace ui
