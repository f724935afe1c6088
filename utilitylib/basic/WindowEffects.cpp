/*
 * Applies visual effects to a window found by its native id: the text color of locked controls,
 * opacity, a rounded mask and menu bar repaints. Each effect starts with WidgetOfWindow. It
 * returns nullptr, so nothing happens, without a QApplication, off the application's thread, for
 * id 0, or for an unknown id.
 */
#include "utilitylib/basic/WindowEffects.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegion>
#include <QTextEdit>
#include <QThread>
#include <QWidget>
#include <cmath>
#include <optional>

namespace olvix {
namespace {

QColor FromColorRef(uint32_t bgr) {
  // Red comes from the low byte, so 0x0000FF is pure red and 0xFF0000 is pure blue.
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// Locked state of a text or combo box; nullopt for other controls.
std::optional<bool> LockedState(const QWidget* control) {
  if (auto* line = qobject_cast<const QLineEdit*>(control))
    return line->isReadOnly();
  if (auto* text = qobject_cast<const QTextEdit*>(control))
    return text->isReadOnly();
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
    return plain->isReadOnly();
  // A combo box's lock is read from its dynamic property "locked".
  if (qobject_cast<const QComboBox*>(control))
    return control->property("locked").toBool();
  return std::nullopt;
}

// Pixels of a twips measure (1440 twips an inch), rounded half to even.
int PixelsOf(int32_t twips, int dpi) {
  if (dpi <= 0)
    return 0;
  // At 96 dpi a pixel is 15 twips, so 4800 twips give 320 pixels.
  return static_cast<int>(std::nearbyint(twips / (1440.0 / dpi)));
}

}  // namespace

QWidget* WidgetOfWindow(int32_t windowId) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || QThread::currentThread() != app->thread() || windowId == 0)
    return nullptr;
  // The id passes through uint32, so a negative value maps to its 32-bit pattern instead of being
  // sign-extended.
  return QWidget::find(static_cast<WId>(static_cast<uint32_t>(windowId)));
}

void MarkLockedControls(int32_t windowId) {
  QWidget* window = WidgetOfWindow(windowId);
  if (!window)
    return;
  const QColor locked = FromColorRef(kLockedForeColor);
  for (QWidget* control : window->findChildren<QWidget*>()) {
    const std::optional<bool> state = LockedState(control);
    if (!state)
      continue;
    QPalette palette = control->palette();
    if (*state)
      palette.setColor(QPalette::Text, locked);
    else if (palette.color(QPalette::Text) == locked)
      palette.setColor(QPalette::Text, Qt::black);
    else
      continue;
    control->setPalette(palette);
  }
}

void MakeTranslucent(int32_t windowId) {
  if (QWidget* window = WidgetOfWindow(windowId))
    window->setWindowOpacity(kTranslucentAlpha / 255.0);
}

void RoundCorners(int32_t windowId, int32_t widthTwips, int32_t heightTwips, int32_t corner) {
  QWidget* window = WidgetOfWindow(windowId);
  if (!window)
    return;
  const int width = PixelsOf(widthTwips, window->logicalDpiX());
  const int height = PixelsOf(heightTwips, window->logicalDpiY());
  QPainterPath path;
  // corner is used as the corner's diameter. The mask is a polygon approximating the rounded
  // rectangle, anchored at the widget's top-left.
  path.addRoundedRect(QRectF(0, 0, width, height), corner / 2.0, corner / 2.0);
  window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void RedrawMenuBar(int32_t windowId) {
  QWidget* window = WidgetOfWindow(windowId);
  if (!window)
    return;
  // For a main window only its menu widget is repainted. Any other window repaints every
  // descendant QMenuBar.
  if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuWidget()) {
    main->menuWidget()->update();
    return;
  }
  for (QMenuBar* bar : window->findChildren<QMenuBar*>())
    bar->update();
}

}  // namespace olvix
