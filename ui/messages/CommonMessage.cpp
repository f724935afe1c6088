#include "ui/messages/CommonMessage.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/DialogUnits.h"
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

  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("1102"));
  text_->setTextFormat(Qt::PlainText);
  text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  text_->setWordWrap(true);
  text_->setGeometry(du.Rect(0, 10, 311, 21));

  button_ = new QPushButton(ToQString(kOkButtonText), this);
  button_->setObjectName(QStringLiteral("1099"));
  button_->setGeometry(du.Rect(128, 37, 54, 15));
  // Enter goes to the dialog (its OK), not to the button.
  button_->setAutoDefault(false);
  connect(button_, &QPushButton::clicked, this, [this] { done(kButtonResult); });
}

bool CCommonMessage::OnInitDialog() {
  text_->setText(DisplayText(m_strMessage));
  button_->setFocus(Qt::OtherFocusReason);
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
