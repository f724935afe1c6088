#pragma once
// Whether a window shows every control whole: each shown label, button, edit box and group box lies
// inside the window and has at least the room its text needs. Returns one line per control that does
// not, empty when all fit.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace shelltest {

inline std::vector<std::string> ControlsCutOff(const QWidget& window) {
  std::vector<std::string> problems;
  const QRect area = window.rect();
  for (QWidget* w : window.findChildren<QWidget*>()) {
    const bool text = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                      qobject_cast<QLineEdit*>(w) || qobject_cast<QGroupBox*>(w);
    if (!text || !w->isVisibleTo(&window))
      continue;
    const QRect at(w->mapTo(&window, QPoint(0, 0)), w->size());
    const QSize need = qobject_cast<QLineEdit*>(w) ? w->minimumSizeHint() : w->sizeHint();
    const QString what =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QString label = qobject_cast<QLabel*>(w)            ? qobject_cast<QLabel*>(w)->text()
                          : qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                                                              : QString();
    if (!area.contains(at) || w->width() < need.width() ||
        w->height() < std::min(need.height(), w->maximumHeight()))
      problems.push_back((what + QStringLiteral(" \"") + label + QStringLiteral("\" at ") +
                          QString::number(at.x()) + QLatin1Char(',') + QString::number(at.y()) +
                          QStringLiteral(" size ") + QString::number(at.width()) + QLatin1Char('x') +
                          QString::number(at.height()) + QStringLiteral(" needs ") +
                          QString::number(need.width()) + QLatin1Char('x') + QString::number(need.height()))
                             .toStdString());
  }
  return problems;
}

}  // namespace shelltest
