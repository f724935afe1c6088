#pragma once
// The standard result window's geometry as pure functions: its controls as laid out in its template,
// how they follow a resize, where the window goes on the screen and how it is fitted to it.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace results {

// The template is given in dialog units of its 9-point fixed-pitch font, whose character cell is 6 by
// 12 pixels: 1.5 pixels per unit both ways. Fixed, so that the grids' pixel widths fit the template as
// they were made for it, whatever font the desktop substitutes.
constexpr int DialogUnitsToPixels(int du) {
  return du * 3 / 2;
}
inline constexpr QRect DialogRect(int x, int y, int w, int h) {
  return QRect(DialogUnitsToPixels(x), DialogUnitsToPixels(y), DialogUnitsToPixels(w),
               DialogUnitsToPixels(h));
}

// The rectangles (client coordinates) of the controls that move or grow with the window.
struct ResultWindowRects {
  QRect client;
  QRect topGrid;       // 1135
  QRect detailGrid;    // 1136
  QRect status;        // 1140
  QRect updateButton;  // 1097
  QRect reasonButton;  // 1098
  QRect okButton;      // 1
  QRect cancelButton;  // 2
  QRect batchBox;      // 1120
  QRect codeRBox;      // 1138
  QRect previousBox;   // 1137
};

// The template's layout (dialog 361, 693 x 485 units).
ResultWindowRects TemplateRects();

// The resize rule: with dx, dy the growth of the client area since `opening`, the result grid grows by
// both; the detail grid moves down by dy and grows by dx; the four buttons move by both; the status
// line and the three check boxes move down by dy.
ResultWindowRects ResizeRects(const ResultWindowRects& opening, QSize clientNow);

// The limits of a resize by the user.
inline constexpr QSize kMinimumWindow(800, 600);
inline constexpr QSize kMaximumWindow(2400, 1200);

// Where a result window goes on its screen, before anything is shown over it: its client area as large
// as wanted where the screen's available area (without panels) holds it with its frame, smaller where it
// does not, and its frame centred on that area. `frame` is the window manager's frame around the window
// once it has framed it (null before, and where no window manager frames windows); `usual` the frame a
// window manager usually gives, assumed before the real one is known in a direction where the window,
// centred as it is, would leave less room than that frame needs (elsewhere it is centred as it is).
struct ScreenPlace {
  QSize client;
  QPoint frameTopLeft;
};
ScreenPlace PlaceOnScreen(QSize wanted, const QRect& available, const QMargins& frame, const QMargins& usual);

}  // namespace results
