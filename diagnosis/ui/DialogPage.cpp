/*
 * Provides the tab-page base, which fixes its font and the dialog units derived from it at
 * construction, plus the key filter that swallows bare Enter and Escape.
 */
#include "diagnosis/ui/DialogPage.h"

#include <QKeyEvent>

namespace diag {

bool IsSwallowedKey(const QKeyEvent& event) {
  // The keypad modifier is masked off, so keypad Enter counts as an unmodified key.
  const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::NoModifier)
    return false;
  return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter || event.key() == Qt::Key_Escape;
}

DialogPage::DialogPage(int pointSize, QWidget* parent)
    : QWidget(parent), m_du(DialogUnitsOf(DialogFont(pointSize))) {
  setFont(DialogFont(pointSize));
}

void DialogPage::keyPressEvent(QKeyEvent* event) {
  if (IsSwallowedKey(*event)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace diag
