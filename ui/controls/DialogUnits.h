#pragma once
// Dialog units of the dialog templates (font 8 "MS Shell Dlg"), turned into pixels at the fixed base
// units of that font at 96 dots per inch: 6 pixels per 4 units across, 13 pixels per 8 units down,
// rounded to the nearest pixel. The windows that give other sizes in pixels (row heights, minimum
// sizes, pop-up heights) are laid out on the same pixel grid, so both keep their proportions.
#include <QRect>

namespace ui {

inline constexpr int kDialogBaseUnitX = 6;
inline constexpr int kDialogBaseUnitY = 13;

constexpr int DialogUnitsX(int units) {
  return (units * kDialogBaseUnitX + 2) / 4;
}

constexpr int DialogUnitsY(int units) {
  return (units * kDialogBaseUnitY + 4) / 8;
}

// A template rectangle (left, top, width, height in dialog units) in pixels.
inline QRect DialogRect(int x, int y, int width, int height) {
  const int left = DialogUnitsX(x);
  const int top = DialogUnitsY(y);
  return QRect(left, top, DialogUnitsX(x + width) - left, DialogUnitsY(y + height) - top);
}

}  // namespace ui
