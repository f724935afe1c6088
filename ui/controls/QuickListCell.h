#pragma once
// How CQuickList lays out, colours and draws one cell from its item-info record: check box at the
// left edge, then the image, then the text. Colours left at kDefaultColor resolve to palette roles:
// window text -> Text, window -> Base, highlight -> Highlight / HighlightedText, button face ->
// Button, hot light -> Link.
#include <QColor>
#include <QPalette>
#include <QRect>

#include "ui/controls/QuickListItemInfo.h"

class QPainter;
class QStyle;
class QWidget;

namespace ui {

QColor FromColorRef(COLORREF color);

struct QuickListCellLayout {
  QRect cell;
  QRect checkBox;  // empty when the record has no check box
  QRect image;     // empty when the record has no image
  QRect text;
};

QuickListCellLayout LayoutQuickListCell(const QRect& cell, const QuickListItemInfo& info);

// What besides the record decides a cell's colours and decorations.
struct QuickListCellState {
  bool listFocused = false;
  bool navigationOn = true;
  bool navigationCell = false;  // the cell lies in the navigation column
  bool fullRowSelect = false;
  bool focusRect = false;  // navigation cell of the focused row in the focused list
};

struct QuickListCellColors {
  QColor text;
  QColor back;
};

QuickListCellColors ResolveQuickListColors(const QuickListItemInfo& info, const QPalette& palette,
                                           const QuickListCellState& state);
// The background of the cell as if its row were not selected.
QColor ResolveUnselectedBack(const QuickListItemInfo& info, const QPalette& palette);

// Draws the cell; `widget` gives the style and font. Text is drawn literally ("&" is an ampersand).
void DrawQuickListCell(QPainter& painter, const QWidget& widget, const QuickListCellLayout& layout,
                       const QuickListItemInfo& info, const QuickListCellState& state);

}  // namespace ui
