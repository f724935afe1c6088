#pragma once
// Whether the keyboard reaches a window's controls: Tab is pressed from the focused control until the
// focus comes back to it, and every shown, enabled control that takes the focus by Tab must have had
// it on the way. A grid counts as reached when the focus is on it or on an editor it opened in a cell.
// Works offscreen and on a real X server; the window must be shown.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace uitest {

// The controls of `window` a user can Tab to: shown, enabled, taking focus by Tab, not inside another
// such control (an item view's viewport and editors, a combo box's line edit).
inline std::vector<QWidget*> TabControls(const QWidget& window) {
  std::vector<QWidget*> controls;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window) || !w->isEnabled() || w->window() != &window ||
        !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() != nullptr)
      continue;
    bool inner = false;
    for (QWidget* p = w->parentWidget(); p != nullptr && p != &window; p = p->parentWidget())
      inner = inner || qobject_cast<QAbstractItemView*>(p) || qobject_cast<QComboBox*>(p) ||
              qobject_cast<QAbstractSpinBox*>(p);
    if (!inner)
      controls.push_back(w);
  }
  return controls;
}

// The control of `controls` that holds `focus` (itself, or one of its children), or null.
inline QWidget* ControlOf(const std::vector<QWidget*>& controls, QWidget* focus) {
  for (QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
    if (std::find(controls.begin(), controls.end(), w) != controls.end())
      return w;
  }
  return nullptr;
}

inline std::string NameOf(const QWidget* w) {
  if (w == nullptr)
    return "(none)";
  return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
      .toStdString();
}

struct TabWalk {
  std::vector<std::string> visited;  // the controls in the order Tab reached them
  std::vector<std::string> missed;   // controls Tab never reached
  bool cameBack = false;             // the focus returned to where it started
};

// Starting at `first` (given the focus first), presses Tab (or `key` with `modifiers`) until the focus
// is back on `first`'s control, at most `limit` times.
inline TabWalk WalkTab(QWidget& window, QWidget* first, Qt::Key key = Qt::Key_Tab,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier, int limit = 80) {
  TabWalk walk;
  const std::vector<QWidget*> controls = TabControls(window);
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  first->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // The window's own focus widget: a window that is not the active one keeps it all the same.
  QWidget* start = ControlOf(controls, window.focusWidget());
  std::vector<QWidget*> reached;
  bool left = false;
  for (int i = 0; i < limit; ++i) {
    QWidget* focus = window.focusWidget();
    if (focus == nullptr)
      break;
    QTest::keyClick(focus, key, modifiers);
    QApplication::processEvents();
    QWidget* now = ControlOf(controls, window.focusWidget());
    walk.visited.push_back(NameOf(now));
    if (now != nullptr && std::find(reached.begin(), reached.end(), now) == reached.end())
      reached.push_back(now);
    if (now != start)
      left = true;
    else if (left && start != nullptr) {
      walk.cameBack = true;
      break;
    }
  }
  for (QWidget* w : controls) {
    if (std::find(reached.begin(), reached.end(), w) == reached.end())
      walk.missed.push_back(NameOf(w));
  }
  return walk;
}

}  // namespace uitest
