#pragma once
// Dialog units of the dialog templates (font 8 "MS Shell Dlg"), at the fixed base units of that font at
// 96 dots per inch: 6 pixels per 4 units across, 13 pixels per 8 units down (the rule itself is
// platform/display/DialogUnits.h). The windows that give other sizes in pixels (row heights, minimum sizes,
// pop-up heights) are laid out on the same pixel grid, so both keep their proportions.
#include <QRect>

#include "platform/display/DialogUnits.h"

namespace ui {

inline constexpr plat::DialogUnits kTemplateUnits(6, 13);

constexpr int DialogUnitsX(int units) {
  return kTemplateUnits.X(units);
}

constexpr int DialogUnitsY(int units) {
  return kTemplateUnits.Y(units);
}

// A template rectangle (left, top, width, height in dialog units) in pixels.
constexpr QRect DialogRect(int x, int y, int width, int height) {
  return kTemplateUnits.Rect(x, y, width, height);
}

}  // namespace ui
