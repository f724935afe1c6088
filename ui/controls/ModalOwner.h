#pragma once
// Who owns a window that opens while a modal window runs. The result windows run modally and stay on
// top of every other window; a window manager stacks a window that none of them owns below them, where
// the user cannot see it, while the modal window refuses every click: the program looks hung. So a
// window or box that opens while a modal window is shown is owned (transient for, in X11's words) by
// the window the user works in: the active window when it is the topmost modal window or one of the
// windows it owns, else the topmost modal window. A window manager keeps an owned window above its
// owner and gives it the focus, and the modal window lets it take input.
//
// ModalOwnerRule applies this to every parentless window and box the program shows (the program
// installs it once); TakeModalOwner applies it to one window, also to one that is shown already and
// comes to the front again. A window manager stacks only dialog windows (Qt::Dialog) by their owner.
//
// User-interface thread only.
#include <QObject>

class QEvent;
class QWidget;

namespace ui {

// The window that a window opening now is to be owned by, or null when no modal window is shown.
QWidget* ModalOwnerNow();

// Makes ModalOwnerNow() the owner of `window`, a parentless top-level window, unless `window` is that
// owner or owns it itself. A window already shown is shown again, so that the window manager learns its
// owner, unless it runs modally itself.
void TakeModalOwner(QWidget* window);

// For its life, every parentless window or box that is shown takes its owner by TakeModalOwner before
// it appears.
class ModalOwnerRule : public QObject {
 public:
  ModalOwnerRule();
  ~ModalOwnerRule() override;
  ModalOwnerRule(const ModalOwnerRule&) = delete;
  ModalOwnerRule& operator=(const ModalOwnerRule&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ui
