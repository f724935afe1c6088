#pragma once
// Dialog units of a dialog's font, in which the program's dialog layouts are given: a quarter of the
// font's average character width across, an eighth of its height down.
#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace shell {

struct DialogUnits {
  explicit DialogUnits(const QFont& font) : metrics(font) {}
  int X(int du) const { return du * metrics.averageCharWidth() / 4; }
  int Y(int du) const { return du * metrics.height() / 8; }
  QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }
  QFontMetrics metrics;
};

}  // namespace shell
