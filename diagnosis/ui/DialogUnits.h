#pragma once
// The pages' font, and their dialog units: the one rule (platform/display/DialogUnits.h) at the base units of
// that font, so a page scales with its font as the layouts expect.
#include <QFont>

#include "platform/display/DialogUnits.h"

namespace diag {

// The pages' font at `pointSize` points: NanumBarunGothic (fonts-nanum) when installed, else the
// application's font.
QFont DialogFont(int pointSize);

// The dialog units of `font`.
plat::DialogUnits DialogUnitsOf(const QFont& font);

// A child widget at a place in dialog units.
template <class W>
W* Place(W* widget, const plat::DialogUnits& du, int x, int y, int width, int height) {
  widget->setGeometry(du.Rect(x, y, width, height));
  return widget;
}

}  // namespace diag
