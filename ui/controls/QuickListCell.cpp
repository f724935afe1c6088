/*
 * Lays out, colours and paints one list cell from its item-info record. LayoutQuickListCell splits
 * the cell left to right into check box, image and text rectangles. ResolveQuickListColors picks
 * text and background colours from the selection, hot and navigation state, using palette roles
 * wherever a colour is kDefaultColor. DrawQuickListCell needs a layout built from the same record
 * it draws, because it reads imageList and imageIndex again.
 */
#include "ui/controls/QuickListCell.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QWidget>

#include "ui/messages/QtText.h"

namespace ui {

namespace {

constexpr int kTextIndent = 2;

QColor Pick(COLORREF color, const QPalette& palette, QPalette::ColorRole fallback) {
  // kDefaultColor is tested before any conversion, and the fallback always comes from the Active
  // palette group.
  return color == kDefaultColor ? palette.color(QPalette::Active, fallback) : FromColorRef(color);
}

// Centre wins over right, and neither bit means left; VCenter wins over Bottom, and neither means
// top. E.g. kFormatRight (0x8026) gives AlignRight | AlignVCenter | TextSingleLine, and DrawText
// handles the ellipsis bit.
int QtTextFlags(int format) {
  int flags = 0;
  if (format & kDtCenter)
    flags |= Qt::AlignHCenter;
  else if (format & kDtRight)
    flags |= Qt::AlignRight;
  else
    flags |= Qt::AlignLeft;
  if (format & kDtVCenter)
    flags |= Qt::AlignVCenter;
  else if (format & kDtBottom)
    flags |= Qt::AlignBottom;
  else
    flags |= Qt::AlignTop;
  if (format & kDtWordBreak)
    flags |= Qt::TextWordWrap;
  if (format & kDtSingleLine)
    flags |= Qt::TextSingleLine;
  return flags;
}

// One text in `rect` with its own opaque background behind the glyphs, as a text drawn on a solid
// background; returns the width it took.
int DrawText(QPainter& painter, const QRect& rect, int format, QString text, const QColor& color,
             const QColor& back) {
  const QFontMetrics metrics = painter.fontMetrics();
  // Eliding applies only to unwrapped text, cut to the rectangle's width.
  if ((format & kDtEndEllipsis) && !(format & kDtWordBreak))
    text = metrics.elidedText(text, Qt::ElideRight, rect.width());
  const int flags = QtTextFlags(format);
  // The backing covers only the area the text occupies, clipped to the rectangle. The returned
  // width is how far two-part mode shifts its second part.
  const QRect bounds = metrics.boundingRect(rect, flags, text).intersected(rect);
  painter.fillRect(bounds, back);
  painter.setPen(color);
  painter.drawText(rect, flags, text);
  return bounds.width();
}

// Only an exact match counts as light: white or this one beige, and any near shade does not.
bool IsLightBack(const QColor& back) {
  return back == QColor(255, 255, 255) || back == QColor(236, 233, 216);
}

}  // namespace

QColor FromColorRef(COLORREF color) {
  // Red is in the low byte (0x00BBGGRR), so MakeColorRef(255, 128, 0) = 0x000080FF gives
  // QColor(255, 128, 0). The top byte is dropped, which is why Pick tests for kDefaultColor first.
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QuickListCellLayout LayoutQuickListCell(const QRect& cell, const QuickListItemInfo& info) {
  QuickListCellLayout layout;
  layout.cell = cell;
  int left = cell.left();
  if (info.hasCheckBox) {
    // The box is a square as tall as the cell. Centred in a 100-wide, 20-tall cell, it starts 40
    // pixels in.
    const int size = cell.height();
    const int x = info.checkBoxCentered ? cell.left() + (cell.width() - size) / 2 : cell.left();
    layout.checkBox = QRect(x, cell.top(), size, size).intersected(cell);
    left = std::max(left, layout.checkBox.right() + 1);
  }
  const QuickListImageList* images = info.imageList;
  // An out-of-range index draws no image and gives the rest of the cell to the text.
  if (images && info.imageIndex >= 0 && info.imageIndex < images->size()) {
    const QSize size = images->at(info.imageIndex).deviceIndependentSize().toSize();
    // Centring uses the space after the check box: with left 20, right edge 99 and an image 16
    // wide, x = 20 + (80 - 16) / 2 = 52. An image clipped to nothing does not move the text.
    const int x = info.imageCentered ? left + (cell.right() + 1 - left - size.width()) / 2 : left;
    const int y = cell.top() + (cell.height() - size.height()) / 2;
    layout.image = QRect(QPoint(x, y), size).intersected(cell);
    if (!layout.image.isEmpty())
      left = std::max(left, layout.image.right() + 1);
  }
  layout.text = QRect(QPoint(left, cell.top()), cell.bottomRight());
  return layout;
}

QColor ResolveUnselectedBack(const QuickListItemInfo& info, const QPalette& palette) {
  return Pick(info.backColor, palette, QPalette::Base);
}

QuickListCellColors ResolveQuickListColors(const QuickListItemInfo& info, const QPalette& palette,
                                           const QuickListCellState& state) {
  QuickListCellColors colors;
  // With noSelection set, a selected row keeps its unselected colours.
  if (!info.selected || info.noSelection) {
    colors.text = info.hot ? Pick(info.hotTextColor, palette, QPalette::Link)
                           : Pick(info.textColor, palette, QPalette::Text);
    colors.back = ResolveUnselectedBack(info, palette);
    return colors;
  }
  // The navigation cell gets its own colours only while navigation is on and the list has focus.
  if (state.navigationOn && state.navigationCell && state.listFocused) {
    colors.text = Pick(info.navigationTextColor, palette, QPalette::HighlightedText);
    colors.back = Pick(info.navigationBackColor, palette, QPalette::Link);
    return colors;
  }
  colors.text =
      Pick(info.selectedTextColor, palette, state.listFocused ? QPalette::HighlightedText : QPalette::Text);
  const COLORREF back = state.listFocused ? info.selectedBackFocused : info.selectedBackUnfocused;
  QPalette::ColorRole fallback = state.listFocused ? QPalette::Highlight : QPalette::Button;
  // When navigation is off, the hot selected row falls back to Link, though an explicit selected
  // colour still wins.
  if (info.hot && !state.navigationOn)
    fallback = QPalette::Link;
  colors.back = Pick(back, palette, fallback);
  return colors;
}

void DrawQuickListCell(QPainter& painter, const QWidget& widget, const QuickListCellLayout& layout,
                       const QuickListItemInfo& info, const QuickListCellState& state) {
  const QPalette& palette = widget.palette();
  const QuickListCellColors colors = ResolveQuickListColors(info, palette, state);
  const QColor unselectedBack = ResolveUnselectedBack(info, palette);
  painter.save();
  painter.setClipRect(layout.cell);
  // The whole cell starts in the unselected background, and the parts below paint selected colours
  // over it.
  painter.fillRect(layout.cell, unselectedBack);

  if (!layout.checkBox.isEmpty()) {
    // Check box and image keep the unselected background unless their no-selection fields, which
    // default to true, are cleared.
    const bool plain = info.checkBoxNoSelection || info.noSelection;
    painter.fillRect(layout.checkBox, plain ? unselectedBack : colors.back);
    QStyleOptionButton box;
    const int width = widget.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &widget);
    const int height = widget.style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, &widget);
    box.rect = QRect(0, 0, width, height);
    box.rect.moveCenter(layout.checkBox.center());
    box.state = QStyle::State_Enabled |
                ((info.checkState & kCheckStateChecked) ? QStyle::State_On : QStyle::State_Off);
    box.palette = palette;
    widget.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, &widget);
  }

  if (!layout.image.isEmpty()) {
    const bool plain = info.imageNoSelection || info.noSelection;
    painter.fillRect(layout.image, plain ? unselectedBack : colors.back);
    QPixmap image = info.imageList->at(info.imageIndex);
    const int blend = info.imageDrawStyle & (kImageBlend25 | kImageBlend50);
    // The tint is applied only to a selected image that is not kept plain. The 50% bit wins,
    // giving alpha 128 rather than 64, and SourceAtop limits the tint to the image's own pixels.
    if (info.selected && !plain && blend) {
      QPainter tint(&image);
      tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
      QColor highlight = palette.color(QPalette::Highlight);
      highlight.setAlpha((blend & kImageBlend50) ? 128 : 64);
      tint.fillRect(image.rect(), highlight);
    }
    painter.drawPixmap(layout.image.topLeft(), image);
  }

  QFont font = widget.font();
  font.setBold(info.bold);
  font.setItalic(info.italic);
  // The text area: the unselected background unless a full-row selection covers it, then each text
  // on the cell's own background; an empty text, or an unknown mode, leaves just the fill.
  painter.fillRect(layout.text, state.fullRowSelect && !info.noSelection ? colors.back : unselectedBack);
  if (!info.text.empty() && info.textMode == 0) {
    painter.setFont(font);
    // Mode 0 is indented by kTextIndent and uses the record's format. Two-part mode ignores
    // textFormat and starts at the text edge.
    DrawText(painter, layout.text.adjusted(kTextIndent, 0, 0, 0), info.textFormat, ToQString(info.text),
             colors.text, colors.back);
  } else if (!info.text.empty() && info.textMode == 1) {
    // The first part in bold, red on white or light beige, else white; the second part follows in
    // normal weight, black on those, else white.
    const bool light = IsLightBack(colors.back);
    const int partFormat = kDtLeft | kDtVCenter | kDtSingleLine | kDtEndEllipsis;
    QFont boldFont = font;
    boldFont.setBold(true);
    painter.setFont(boldFont);
    // The second part starts where the first part's backing ended and is elided to the width that
    // remains.
    const int used = DrawText(painter, layout.text, partFormat, ToQString(info.firstPart),
                              light ? QColor(Qt::red) : QColor(Qt::white), colors.back);
    painter.setFont(font);
    DrawText(painter, layout.text.adjusted(used, 0, 0, 0), partFormat, ToQString(info.secondPart),
             light ? QColor(Qt::black) : QColor(Qt::white), colors.back);
  }

  // The focus frame spans the whole cell and is drawn last, over the contents.
  if (state.focusRect) {
    QStyleOptionFocusRect focus;
    focus.rect = layout.cell;
    focus.palette = palette;
    focus.state = QStyle::State_Enabled | QStyle::State_HasFocus;
    focus.backgroundColor = colors.back;
    widget.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, &widget);
  }
  painter.restore();
}

}  // namespace ui
