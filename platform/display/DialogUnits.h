#pragma once
// Dialog units, in which the windows' layouts are given: a quarter of the dialog font's mean character
// width across and an eighth of its height down (the font's base units), as the original's dialog
// templates were measured. Pixels are rounded to the nearest, and a rectangle is placed by its edges,
// so controls that meet in the layout meet on the screen. The one rule for every window of both
// programs; each window says whose base units it takes (its own font's, or fixed ones).
#include <QLatin1String>
#include <QRect>

namespace plat {

class DialogUnits {
 public:
  // The letters whose mean width is a font's base unit across.
  static constexpr char kBaseLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

  // The units of base units `baseX` across and `baseY` down, in pixels.
  constexpr DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

  // A font's units from its measures: the width of kBaseLetters and the font's height, in pixels.
  static constexpr DialogUnits FromFontMeasures(int lettersWidth, int height) {
    return DialogUnits((lettersWidth / 26 + 1) / 2, height);
  }
  // A font's units from its metrics (a QFontMetrics: this layer has no GUI module to name it).
  template <class FontMetrics>
  static DialogUnits Of(const FontMetrics& metrics) {
    return FromFontMeasures(metrics.horizontalAdvance(QLatin1String(kBaseLetters)), metrics.height());
  }

  constexpr int X(int units) const { return Scaled(units, m_baseX, 4); }
  constexpr int Y(int units) const { return Scaled(units, m_baseY, 8); }
  // A layout rectangle (left, top, width, height in dialog units) in pixels.
  constexpr QRect Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(x + width) - X(x), Y(y + height) - Y(y));
  }

  constexpr int BaseX() const { return m_baseX; }
  constexpr int BaseY() const { return m_baseY; }

 private:
  // units * base / divisor, rounded to the nearest (halves away from zero).
  static constexpr int Scaled(int units, int base, int divisor) {
    const long long twice = 2LL * units * base;
    return static_cast<int>(twice >= 0 ? (twice + divisor) / (2LL * divisor)
                                       : (twice - divisor) / (2LL * divisor));
  }

  int m_baseX;
  int m_baseY;
};

}  // namespace plat
