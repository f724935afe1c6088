#include "ui/controls/ModalOwner.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

// Whether `upper` is `lower` or owns it, directly or through windows it owns.
bool OwnsOrIs(const QWidget* upper, const QWidget* lower) {
  if (upper == nullptr || lower == nullptr)
    return false;
  if (upper == lower)
    return true;
  const QWindow* upperWindow = upper->windowHandle();
  const QWindow* lowerWindow = lower->windowHandle();
  return upperWindow != nullptr && lowerWindow != nullptr &&
         upperWindow->isAncestorOf(lowerWindow, QWindow::IncludeTransients);
}

// The windows a window manager stacks by their owner, and that a user works in (not pop-up menus,
// tool tips, the notifier or the suggestion lists).
bool TakesAnOwner(const QWidget* widget) {
  const Qt::WindowType type = widget->windowType();
  return widget->isWindow() && widget->parentWidget() == nullptr &&
         (type == Qt::Dialog || type == Qt::Window);
}

}  // namespace

QWidget* ModalOwnerNow() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible())
    return nullptr;
  QWidget* active = QApplication::activeWindow();
  return active != nullptr && OwnsOrIs(modal, active) ? active : modal;
}

void TakeModalOwner(QWidget* window) {
  if (window == nullptr || !TakesAnOwner(window))
    return;
  QWidget* owner = ModalOwnerNow();
  if (owner == nullptr || OwnsOrIs(window, owner))
    return;
  if (window->windowHandle() == nullptr)
    window->winId();
  QWindow* shown = window->windowHandle();
  QWindow* ownerWindow = owner->windowHandle();
  if (shown == nullptr || ownerWindow == nullptr || shown->transientParent() == ownerWindow)
    return;
  shown->setTransientParent(ownerWindow);
  // The window manager reads the owner when the window appears: one on the screen already appears
  // again. (At its show event a window is not on the screen yet.)
  if (shown->isVisible() && !window->isModal()) {
    window->hide();
    window->show();
  }
}

ModalOwnerRule::ModalOwnerRule() {
  qApp->installEventFilter(this);
}

ModalOwnerRule::~ModalOwnerRule() {
  qApp->removeEventFilter(this);
}

bool ModalOwnerRule::eventFilter(QObject* watched, QEvent* event) {
  // A window's show event comes before the window appears on the screen.
  if (event->type() == QEvent::Show && watched->isWidgetType())
    TakeModalOwner(static_cast<QWidget*>(watched));
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
