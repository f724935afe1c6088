/*
 * Pure geometry for the standard result window. TemplateRects converts the template's dialog units
 * to pixels, and ResizeRects derives every later layout from that opening layout plus the client
 * area's growth. PlaceOnScreen applies the same one-direction rule, PlaceSpan, across and then
 * down.
 */
#include "results/window/ResultWindowLayout.h"

#include <algorithm>

namespace results {

ResultWindowRects TemplateRects() {
  ResultWindowRects r;
  // 693 x 485 units make 1039 x 727 pixels, because the integer halving drops the half pixel.
  r.client = DialogRect(0, 0, 693, 485);
  r.topGrid = DialogRect(8, 23, 675, 122);
  r.detailGrid = DialogRect(8, 218, 675, 221);
  r.status = DialogRect(7, 468, 326, 8);
  r.updateButton = DialogRect(344, 464, 80, 18);
  r.reasonButton = DialogRect(598, 150, 80, 18);
  r.okButton = DialogRect(598, 464, 80, 18);
  r.cancelButton = DialogRect(507, 464, 80, 18);
  r.batchBox = DialogRect(10, 154, 126, 10);
  r.codeRBox = DialogRect(323, 154, 118, 10);
  r.previousBox = DialogRect(156, 154, 147, 10);
  return r;
}

ResultWindowRects ResizeRects(const ResultWindowRects& opening, QSize clientNow) {
  // These are negative when the window has shrunk, so the controls then move up or left.
  const int dx = clientNow.width() - opening.client.width();
  const int dy = clientNow.height() - opening.client.height();
  ResultWindowRects r = opening;
  r.client = QRect(QPoint(0, 0), clientNow);
  // The top grid keeps its top-left corner and takes all the growth, while the detail grid below
  // it only moves down, so the two never overlap.
  r.topGrid.setSize(opening.topGrid.size() + QSize(dx, dy));
  r.detailGrid =
      QRect(opening.detailGrid.topLeft() + QPoint(0, dy), opening.detailGrid.size() + QSize(dx, 0));
  for (QRect* button : {&r.reasonButton, &r.updateButton, &r.okButton, &r.cancelButton})
    button->translate(dx, dy);
  for (QRect* below : {&r.status, &r.codeRBox, &r.batchBox, &r.previousBox})
    below->translate(0, dy);
  return r;
}

namespace {

// One direction of PlaceOnScreen: the window's extent there and where its frame begins.
struct Span {
  int extent;
  int frameStart;
};
Span PlaceSpan(int wanted, int start, int available, int frameBefore, int frameAfter, int usualBefore,
               int usualAfter, bool frameKnown) {
  // Before the frame is known, room for a usual one where the window centred as it is would leave less.
  if (!frameKnown && (available - wanted) / 2 < std::max(usualBefore, usualAfter)) {
    frameBefore = usualBefore;
    frameAfter = usualAfter;
  }
  // Continuing: min(680, 700 - 34) gives 666, and the frame starts at 0 + 350 - (666 + 34) / 2 =
  // 0.
  const int extent = std::min(wanted, available - frameBefore - frameAfter);
  // Integer halves, as both result windows have always centred themselves.
  return {extent, start + available / 2 - (extent + frameBefore + frameAfter) / 2};
}

}  // namespace

ScreenPlace PlaceOnScreen(QSize wanted, const QRect& available, const QMargins& frame,
                          const QMargins& usual) {
  // QMargins is null only when all four sides are zero, so a manager reporting a zero frame is
  // treated as unknown.
  const bool known = !frame.isNull();
  const Span across = PlaceSpan(wanted.width(), available.left(), available.width(), frame.left(),
                                frame.right(), usual.left(), usual.right(), known);
  const Span down = PlaceSpan(wanted.height(), available.top(), available.height(), frame.top(),
                              frame.bottom(), usual.top(), usual.bottom(), known);
  return {QSize(across.extent, down.extent), QPoint(across.frameStart, down.frameStart)};
}

}  // namespace results
