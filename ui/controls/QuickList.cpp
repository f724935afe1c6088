/*
 * A list whose cells are drawn from records the owner fills on request: the model keeps the
 * columns and the item count, and GetItemInfo asks the owner's provider for a cell's text, image
 * and state each time it is painted, laid out, searched or asked for a tool tip. The delegate
 * combines that record with the list's focus and navigation state to lay out and draw the cell.
 * Clicks, navigation-column changes and header menus go out as signals, and a qlNavigate receiver
 * can refuse or redirect a column change.
 */
#include "ui/controls/QuickList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "ui/controls/QuickListCell.h"
#include "ui/controls/QuickListModel.h"
#include "ui/messages/QtText.h"

namespace ui {

namespace {
constexpr int kEmptyTextTop = 10;  // below the header

// Horizontal centre wins over right; any other alignment draws left.
int FormatOfAlignment(Qt::Alignment alignment) {
  if (alignment & Qt::AlignHCenter)
    return kFormatCenter;
  if (alignment & Qt::AlignRight)
    return kFormatRight;
  return kFormatLeft;
}
}  // namespace

// Draws every cell from a copy of the item-info record; the view's own drawing is skipped.
class QuickListDelegate : public QStyledItemDelegate {
 public:
  explicit QuickListDelegate(CQuickList& list) : QStyledItemDelegate(&list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int item = index.row();
    const int column = index.column();
    // A copy, because GetItemInfo hands back the list's one shared record, which the next request
    // overwrites.
    const QuickListItemInfo info = m_list.GetItemInfo(item, column);
    QuickListCellState state;
    state.listFocused = m_list.hasFocus();
    state.navigationOn = m_list.m_bNavigation;
    state.navigationCell = column == m_list.m_nNavColumn;
    state.fullRowSelect = m_list.FullRowSelect();
    // Only the current row's navigation cell gets the focus rectangle, and only while navigation
    // is on and the list has focus.
    state.focusRect = state.navigationOn && state.navigationCell && state.listFocused &&
                      m_list.currentIndex().row() == item;
    DrawQuickListCell(*painter, m_list, LayoutQuickListCell(option.rect, info), info, state);
  }

 private:
  CQuickList& m_list;
};

CQuickList::CQuickList(QWidget* parent) : QTableView(parent), m_model(new QuickListModel(*this)) {
  setModel(m_model);
  setItemDelegate(new QuickListDelegate(*this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setShowGrid(false);
  setCornerButtonEnabled(false);
  setMouseTracking(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(0);  // the owner's widths hold, however narrow
  horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, &CQuickList::OnHeaderMenu);
}

CQuickList::~CQuickList() = default;

int CQuickList::InsertColumn(int column, const std::u16string& heading, Qt::Alignment alignment, int width) {
  // The width goes to the index the model reports for the new column.
  const int at = m_model->InsertColumn(column, heading, alignment);
  setColumnWidth(at, width);
  return at;
}

int CQuickList::GetColumnCount() const {
  return m_model->columnCount();
}

void CQuickList::SetItemCount(int count) {
  m_model->SetItemCount(count);
}

int CQuickList::GetItemCount() const {
  return m_model->ItemCount();
}

void CQuickList::SetExtendedStyle(unsigned style) {
  m_exStyle = style;
  setShowGrid((style & kExGridLines) != 0);
  viewport()->update();
}

void CQuickList::SetShowSelectionAlways(bool on) {
  m_bShowSelAlways = on;
  viewport()->update();
}

void CQuickList::SetHotItem(int item) {
  m_nHotItem = item;
  viewport()->update();
}

void CQuickList::SetEmptyListText(const std::u16string& text) {
  m_strEmptyText = text;
  viewport()->update();
}

// Fills the one shared m_info, so the returned reference holds only until the next call. The list
// presets position, selection, hot state, images and text format; the provider runs last and may
// change any of it.
const QuickListItemInfo& CQuickList::GetItemInfo(int item, int subitem) {
  m_info.ResetForRequest();
  m_info.item = item;
  m_info.subItem = subitem;
  const bool rowSelected = selectionModel()->isRowSelected(item, {});
  // A cell looks selected only when its row is selected, the list has focus or always shows its
  // selection, and the cell is column 0 or full-row select is on.
  m_info.selected = rowSelected && (hasFocus() || m_bShowSelAlways) && (subitem == 0 || FullRowSelect());
  m_info.hot = item == m_nHotItem;
  m_info.imageList = m_pSmallImages;
  m_info.textFormat = FormatOfAlignment(m_model->ColumnAlignment(subitem));
  if (m_provider)
    m_provider(m_info);
  return m_info;
}

QRect CQuickList::CellRect(int item, int column) const {
  return visualRect(m_model->index(item, column));
}

// Any part other than the whole cell comes from the cell's layout, which asks the provider again;
// an unknown part gives an empty rectangle.
QRect CQuickList::CellPartRect(int part, int item, int column) {
  const QRect cell = CellRect(item, column);
  if (part == kPartCell)
    return cell;
  const QuickListCellLayout layout = LayoutQuickListCell(cell, GetItemInfo(item, column));
  switch (part) {
    case kPartCheckBox:
      return layout.checkBox;
    case kPartImage:
      return layout.image;
    case kPartText:
      return layout.text;
    default:
      return {};
  }
}

// Clips the rows to those on screen and unites the part's rectangles in the first and last of
// them; with no items, or none of the rows visible, the region is empty.
QRect CQuickList::CellPartRegion(int part, int firstRow, int lastRow, int column) {
  const int count = GetItemCount();
  if (count == 0)
    return {};
  const int top = std::max(rowAt(0), 0);
  // rowAt gives -1 when the viewport reaches below the last row; then the last item is the bottom.
  int bottom = rowAt(viewport()->height() - 1);
  if (bottom < 0)
    bottom = count - 1;
  if (lastRow < top || firstRow > bottom)
    return {};
  const QRect first = CellPartRect(part, std::max(firstRow, top), column);
  const QRect last = CellPartRect(part, std::min(lastRow, bottom), column);
  if (first.isEmpty())
    return last.isEmpty() ? QRect() : last;
  return last.isEmpty() ? first : first.united(last);
}

void CQuickList::RedrawCellPart(int part, int firstRow, int lastRow, int column) {
  const QRect region = CellPartRegion(part, firstRow, lastRow, column);
  if (!region.isEmpty())
    viewport()->update(region);
}

void CQuickList::RedrawImages(int firstRow, int lastRow, int column) {
  RedrawCellPart(kPartImage, firstRow, lastRow, column);
}

// The request carries the current column, the wanted one and allow set; after the signal, a
// refused request or a column out of range changes nothing.
void CQuickList::SetNavigationColumn(int column) {
  if (!m_bNavigation || column < 0 || column >= GetColumnCount())
    return;
  QlNavigate request{m_nNavColumn, column, true};
  emit qlNavigate(request);
  if (!request.allow || request.requestedColumn < 0 || request.requestedColumn >= GetColumnCount())
    return;
  const int old = m_nNavColumn;
  m_nNavColumn = request.requestedColumn;
  ScrollColumnIntoView(m_nNavColumn);
  // Both navigation cells change look in every visible selected row.
  for (int col : {old, m_nNavColumn}) {
    const int left = columnViewportPosition(col);
    viewport()->update(QRect(left, 0, columnWidth(col), viewport()->height()));
  }
}

// As for rows, but a column wider than the view aligns its left edge; e.g. left 300, width 80,
// view 200 at offset 0: 380 > 200, so the offset becomes 180.
void CQuickList::ScrollColumnIntoView(int column) {
  QScrollBar* bar = horizontalScrollBar();
  const int left = columnViewportPosition(column) + bar->value();
  const int width = columnWidth(column);
  const int view = viewport()->width();
  int offset = bar->value();
  if (left < offset || width > view)
    offset = left;
  else if (left + width > offset + view)
    offset = left + width - view;
  bar->setValue(offset);
}

// Looks for a case-insensitive prefix in the search column, starting at `start` and wrapping
// round: with 5 items and start 3 it tries 3, 4, 0, 1, 2. A start out of range begins at 0; search
// off, no items or no match give -1.
int CQuickList::FindItem(std::u16string_view prefix, int start) {
  if (m_nSearchColumn == kSearchOff)
    return -1;
  const int column = m_nSearchColumn == kSearchNavigationColumn ? m_nNavColumn : m_nSearchColumn;
  const int count = GetItemCount();
  if (count == 0)
    return -1;
  if (start < 0 || start >= count)
    start = 0;
  const QString wanted = ToQString(prefix);
  for (int i = 0; i < count; ++i) {
    const int item = (start + i) % count;
    if (ToQString(GetItemInfo(item, column).text).startsWith(wanted, Qt::CaseInsensitive))
      return item;
  }
  return -1;
}

// Cuts a tip to kMaxToolTip UTF-16 units and drops a high surrogate left at the end, so no half
// character remains.
std::u16string CQuickList::ToolTipText(int item, int subitem) {
  std::u16string text = GetItemInfo(item, subitem).tooltip;
  if (text.size() > kMaxToolTip) {
    text.resize(kMaxToolTip);
    if (QChar::isHighSurrogate(text.back()))
      text.pop_back();
  }
  return text;
}

void CQuickList::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // With navigation on, Left and Right move the navigation column instead of the view's own
  // handling.
  if (m_bNavigation && (key == Qt::Key_Left || key == Qt::Key_Right)) {
    SetNavigationColumn(m_nNavColumn + (key == Qt::Key_Left ? -1 : 1));
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
  // Enter belongs to the list, not to the dialog's default button.
  if (key == Qt::Key_Return || key == Qt::Key_Enter)
    event->accept();
}

// Mouse moves are the list's own: no hot tracking, no drag selection.
void CQuickList::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
}

void CQuickList::mouseReleaseEvent(QMouseEvent* event) {
  // The release that ends a double click is no click; every release clears the flag.
  const bool click = event->button() == Qt::LeftButton && !m_bAfterDoubleClick;
  m_bAfterDoubleClick = false;
  if (click) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
      const QPoint at = event->position().toPoint();
      QlClick report;
      report.item = index.row();
      report.subItem = index.column();
      // The parts hit are taken at the release point, and the navigation column follows the
      // clicked column before qlClick goes out.
      report.onImage = CellPartRect(kPartImage, report.item, report.subItem).contains(at);
      report.onCheckBox = CellPartRect(kPartCheckBox, report.item, report.subItem).contains(at);
      SetNavigationColumn(report.subItem);
      emit qlClick(report);
    }
  }
  QTableView::mouseReleaseEvent(event);  // the view's own clicked() still follows
}

void CQuickList::mouseDoubleClickEvent(QMouseEvent* event) {
  m_bAfterDoubleClick = true;
  QTableView::mouseDoubleClickEvent(event);
}

void CQuickList::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  // With no items and a text set, that text is drawn over the view's painting, centred, wrapped
  // and kEmptyTextTop pixels down.
  if (GetItemCount() != 0 || m_strEmptyText.empty())
    return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(viewport()->rect().adjusted(0, kEmptyTextTop, 0, 0),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, ToQString(m_strEmptyText));
}

// An empty tip hides any tip shown, and the event counts as handled either way; a tip is tied to
// its cell's rectangle.
bool CQuickList::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip)
    return QTableView::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  const std::u16string text = index.isValid() ? ToolTipText(index.row(), index.column()) : std::u16string();
  if (text.empty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), ToQString(text), viewport(), visualRect(index));
  return true;
}

void CQuickList::OnHeaderMenu(const QPoint& pos) {
  QlHeaderMenu menu;
  // -1 for a press beyond the last column.
  menu.column = horizontalHeader()->logicalIndexAt(pos);
  menu.screenPos = horizontalHeader()->viewport()->mapToGlobal(pos);
  emit qlHeaderMenu(menu);
}

}  // namespace ui
