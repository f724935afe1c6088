/*
 * A table view that draws wrapped cell text and makes each row as tall as its tallest visible
 * cell, over a MultilineListModel it owns as a member. Setters change the model, drop the cached
 * heights the change can affect, push widths to the view through ApplyColumns, and let
 * RecalcRowHeights measure only rows missing from m_rowHeights. The one selected row lives in
 * m_nSelRow, not in the view's selection model, and the wheel scrolls through the same line
 * actions that OnVerticalAction turns into whole-row steps.
 */
#include "ui/controls/MultilineList.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "ui/messages/QtText.h"

namespace ui {

namespace {

const QColor kGridColor(240, 240, 240);
constexpr int kCellMargin = 2;    // on each side of the text
constexpr int kRowExtra = 4 + 1;  // padding and the grid line below the tallest cell

// A cell's text wraps at word boundaries, and a word longer than the cell's width (a drug name written
// without blanks) breaks where the line ends instead of running out of the cell.
QTextOption CellTextOption(int column) {
  // Drawing and measuring share this option, so a measured height matches the drawn text: column 0
  // is left-aligned, every other column centred.
  QTextOption option(column == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return option;
}

// Sums the heights of the wrapped lines and rounds up; e.g. three lines of 15.4 pixels give
// ceil(46.2) = 47.
int CellTextHeight(const QFont& font, int width, QString text, int column) {
  // A line feed starts a new line, as drawing the text does.
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(text, font);
  layout.setTextOption(CellTextOption(column));
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    height += line.height();
  }
  layout.endLayout();
  return static_cast<int>(std::ceil(height));
}

// Draws a cell: selection fill, wrapped text, and the grid lines on its right and bottom edges.
class MultilineDelegate : public QStyledItemDelegate {
 public:
  explicit MultilineDelegate(CMultilineList& list) : QStyledItemDelegate(&list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect cell = option.rect;
    // Selection comes from m_nSelRow, since the view's own selection is off.
    const bool selected = index.row() == m_list.GetSelectedRow();
    const QPalette& palette = m_list.palette();
    painter->save();
    if (selected)
      painter->fillRect(cell, palette.color(QPalette::Highlight));
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(m_list.font());
    painter->drawText(QRectF(cell.adjusted(kCellMargin, 0, -kCellMargin, 0)),
                      index.data(Qt::DisplayRole).toString(), CellTextOption(index.column()));
    // The view's grid is off, so each cell draws its own right and bottom edges and neighbours
    // share those lines.
    painter->setPen(kGridColor);
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
  }

 private:
  CMultilineList& m_list;
};

}  // namespace

CMultilineList::CMultilineList(QWidget* parent) : QTableView(parent) {
  setModel(&m_model);
  setItemDelegate(new MultilineDelegate(*this));
  setShowGrid(false);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  horizontalScrollBar()->setSingleStep(kLineWidth);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(0);  // the owner's widths hold, however narrow
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  UpdateHeaderFont();
  // Line steps of the vertical bar become whole-row steps, and header drags write the new width
  // back to the model.
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &CMultilineList::OnVerticalAction);
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, &CMultilineList::OnSectionResized);
}

void CMultilineList::SetSize(int columns, int rows) {
  const int oldColumns = m_model.ColumnCount();
  const int oldRows = m_model.RowCount();
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  if (columns == oldColumns && rows == oldRows)
    return;
  m_model.SetSize(columns, rows);
  // Fewer columns can change any row's wrapping, so every cached height goes; fewer rows only drop
  // the heights past the new count, e.g. 10 rows to 4 erases rows 4 to 9.
  if (columns < oldColumns)
    ClearRowHeights();
  else if (rows < oldRows)
    m_rowHeights.erase(m_rowHeights.lower_bound(rows), m_rowHeights.end());
  if (m_nSelRow >= rows)
    m_nSelRow = -1;
  ApplyColumns();
  RecalcRowHeights();
  viewport()->update();
}

void CMultilineList::SetColHeading(int column, const std::u16string& text) {
  m_model.SetColHeading(column, text);
}

// An unchanged width skips the re-measuring; a new one changes the wrapping of every row.
void CMultilineList::SetColWidth(int column, int width) {
  if (!m_model.SetColWidth(column, width))
    return;
  ClearRowHeights();
  ApplyColumns();
  RecalcRowHeights();
  viewport()->update();
}

int CMultilineList::WidthForText(const std::u16string& text) const {
  // One pixel more for the grid line on the cell's right edge.
  return QFontMetrics(font()).horizontalAdvance(ToQString(text)) + 2 * kCellMargin + 1;
}

int CMultilineList::WidthForHeading(const std::u16string& text) const {
  const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
  return QFontMetrics(horizontalHeader()->font()).horizontalAdvance(ToQString(text)) + 2 * margin + 1;
}

void CMultilineList::SetCellText(int column, int row, const std::u16string& text) {
  if (!m_model.SetCellText(column, row, text))
    return;
  // Only this row can change height, so only its cache entry goes and is measured again.
  m_rowHeights.erase(row);
  RecalcRowHeights();
  viewport()->update();
}

std::u16string CMultilineList::GetCellText(int column, int row) const {
  return m_model.GetCellText(column, row);
}

void CMultilineList::ApplyColumns() {
  // The header emits sectionResized for these calls too; the flag stops OnSectionResized from
  // writing them back to the model.
  m_bApplyingColumns = true;
  for (int column = 0; column < m_model.ColumnCount(); ++column) {
    const int width = m_model.GetColumn(column).width;
    // A width of zero or less hides the column; the model keeps the stored width.
    setColumnHidden(column, width <= 0);
    if (width > 0 && columnWidth(column) != width)
      setColumnWidth(column, width);
  }
  m_bApplyingColumns = false;
}

void CMultilineList::ClearRowHeights() {
  m_rowHeights.clear();
}

// A row's height is its tallest cell plus kRowExtra, e.g. cells of 16 and 48 pixels give 53; a row
// whose columns are all hidden gets 5.
int CMultilineList::MeasureRow(int row) const {
  int tallest = 0;
  for (int column = 0; column < m_model.ColumnCount(); ++column) {
    const int width = m_model.GetColumn(column).width;
    // A hidden column does not make its rows taller.
    if (width <= 0)
      continue;
    const QString text = ToQString(m_model.GetCellText(column, row));
    // The text width leaves out both margins and is at least 1 pixel.
    tallest = std::max(tallest, CellTextHeight(font(), std::max(width - 2 * kCellMargin, 1), text, column));
  }
  return tallest + kRowExtra;
}

void CMultilineList::RecalcRowHeights() {
  for (int row = 0; row < m_model.RowCount(); ++row) {
    auto [it, added] = m_rowHeights.try_emplace(row, 0);
    if (added)
      it->second = MeasureRow(row);
    if (rowHeight(row) != it->second)
      setRowHeight(row, it->second);
  }
  updateGeometries();  // scroll bars and header follow at once
}

// Offsets are content pixels: a row above the view goes to the top, a row below goes to the
// bottom, and a row taller than the view shows its top. E.g. view 100, offset 150, row top 250 and
// height 30: 280 > 250, so the offset becomes 180.
void CMultilineList::ScrollRowIntoView(int row) {
  QScrollBar* bar = verticalScrollBar();
  const int top = rowViewportPosition(row) + bar->value();
  const int height = rowHeight(row);
  const int view = viewport()->height();
  int offset = bar->value();
  if (top < offset)
    offset = top;
  else if (top + height > offset + view)
    offset = height > view ? top : top + height - view;
  bar->setValue(offset);
}

// When actionTriggered fires, the slider position already holds the bar's own step but the value
// does not, so setting the slider position here replaces that step; page steps and drags keep
// their own movement.
void CMultilineList::OnVerticalAction(int action) {
  if (action != QAbstractSlider::SliderSingleStepAdd && action != QAbstractSlider::SliderSingleStepSub)
    return;
  QScrollBar* bar = verticalScrollBar();
  const int offset = bar->value();  // not yet moved by the action
  const int first = rowAt(0);
  // With no row at the top, e.g. an empty list, the position is put back and a line step does
  // nothing.
  if (first < 0) {
    bar->setSliderPosition(offset);
    return;
  }
  if (action == QAbstractSlider::SliderSingleStepAdd) {
    const int firstTop = rowViewportPosition(first) + offset;
    // When everything from the first visible row's top down fits in the view, the end is reached
    // and the view stays; otherwise it moves down by that row's height.
    const int rest = verticalHeader()->length() - firstTop;
    bar->setSliderPosition(rest <= viewport()->height() ? offset : offset + rowHeight(first));
  } else {
    // Going up moves by the height of the row above the first visible one; from row 0 it goes to
    // the top.
    const int step = first > 0 ? rowHeight(first - 1) : offset;
    bar->setSliderPosition(std::max(offset - step, 0));
  }
}

// Drags on hidden columns are ignored, as are the resizes ApplyColumns makes itself.
void CMultilineList::OnSectionResized(int column, int, int newWidth) {
  if (m_bApplyingColumns || isColumnHidden(column))
    return;
  if (!m_model.SetColWidth(column, newWidth))
    return;
  ClearRowHeights();
  RecalcRowHeights();
}

// Every press is accepted and the view's own press handling is skipped; a left press below the
// last row gets -1 from rowAt and clears the selection.
void CMultilineList::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton)
    return;
  const QPoint at = event->position().toPoint();
  m_nSelRow = viewport()->rect().contains(at) ? rowAt(at.y()) : -1;
  viewport()->update();
  if (m_nSelRow >= 0)
    ScrollRowIntoView(m_nSelRow);
  // Posted, as the owner's window message was: the owner reacts after the press is handled.
  const int id = m_nID;
  // The id is read at the press, so the queued notice carries it even if SetDlgCtrlID runs before
  // the notice does.
  QMetaObject::invokeMethod(
      this, [this, id] { emit command(id, kNotifyPress); }, Qt::QueuedConnection);
}

// A second press within the double-click time selects nothing and notifies nobody.
void CMultilineList::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
}

void CMultilineList::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
}

void CMultilineList::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
}

void CMultilineList::wheelEvent(QWheelEvent* event) {
  // Only the sign counts: each wheel event is one row step, whatever its size.
  const int delta = event->angleDelta().y();
  if (delta < 0)
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  else if (delta > 0)
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  event->accept();
}

void CMultilineList::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  // A new font changes every wrapped height and the header font, which is derived from the list
  // font.
  if (event->type() == QEvent::FontChange) {
    UpdateHeaderFont();
    ClearRowHeights();
    RecalcRowHeights();
  }
}

void CMultilineList::UpdateHeaderFont() {
  QFont header = font();
  header.setWeight(QFont::Normal);
  horizontalHeader()->setFont(header);
}

}  // namespace ui
