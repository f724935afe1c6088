#pragma once
// Dialog units: the layout unit of the pages, a quarter of the font's average character width across
// and an eighth of its height down, so a page scales with its font as the layouts expect.
#include <QFont>
#include <QRect>

namespace diag {

// The pages' font at `pointSize` points: NanumBarunGothic (fonts-nanum) when installed, else the
// application's font.
QFont DialogFont(int pointSize);

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  int X(int units) const;
  int Y(int units) const;
  QRect Rect(int x, int y, int width, int height) const;

 private:
  int baseX_;
  int baseY_;
};

// A child widget at a place in dialog units.
template <class W>
W* Place(W* widget, const DialogUnits& du, int x, int y, int width, int height) {
  widget->setGeometry(du.Rect(x, y, width, height));
  return widget;
}

}  // namespace diag
