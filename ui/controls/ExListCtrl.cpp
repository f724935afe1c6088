/*
 * Keeps rows in an ExListModel, alongside per-column sort settings and width weights indexed by
 * column. FitColumns shares the widths out by weight at set-up, and again on each resize when
 * fitted. Alternatively, columns fit their contents and the last one stretches to the right edge
 * on each viewport resize. A header click flips the column's direction and has the model
 * stable-sort its rows, using either the owner's comparison of item data or CompareRows.
 */
#include "ui/controls/ExListCtrl.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>
#include <climits>

namespace ui {

namespace {

// The leading integer of a text: blanks, an optional sign and decimal digits; 0 without digits,
// saturated at the limits of long long.
long long LeadingInteger(const std::u16string& text) {
  size_t i = 0;
  // The blanks are space and the characters from tab through carriage return.
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
    negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    const int digit = text[i] - u'0';
    // Checked before multiplying. For example, value 922337203685477580 with digit 8 exceeds
    // (LLONG_MAX-8)/10 = ...579 and saturates, so "-9223372036854775808" yields LLONG_MIN; with
    // digit 7 it reaches exactly LLONG_MAX.
    if (value > (LLONG_MAX - digit) / 10)
      return negative ? LLONG_MIN : LLONG_MAX;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

const std::u16string& TextOf(const ExListModel::Row& row, int column) {
  static const std::u16string kEmpty;
  // A column the row never got text for reads as empty.
  return column >= 0 && static_cast<size_t>(column) < row.texts.size() ? row.texts[column] : kEmpty;
}

}  // namespace

CExListCtrl::CExListCtrl(QWidget* parent) : QTableView(parent) {
  setModel(&m_model);
  setSortingEnabled(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  verticalHeader()->hide();
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(0);  // the owner's widths hold, however narrow
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CExListCtrl::OnColumnClick);
}

void CExListCtrl::SetColumns(std::span<const ExListColumnSetup> columns, bool checkBoxes) {
  m_sorts.clear();
  std::vector<ExListModel::Header> headers;
  m_weights.clear();
  for (const ExListColumnSetup& column : columns) {
    // The direction starts at 1, so the first click negates it to -1, descending.
    m_sorts.push_back(ColumnSort{1, column.sortType, column.compare});
    headers.push_back({column.heading, column.alignment});
    m_weights.push_back(column.relativeWidth);
  }
  m_model.SetColumns(std::move(headers));
  m_model.SetCheckBoxes(checkBoxes);
  m_bCheckBoxes = checkBoxes;
  // New columns end contents fitting, so viewport resizes stop stretching the last column.
  m_bContentsFitted = false;
  FitColumns();

  setSelectionBehavior(QAbstractItemView::SelectRows);
  setShowGrid(true);
}

void CExListCtrl::FitColumns() {
  long long total = 0;
  for (int weight : m_weights)
    total += weight;
  // The scroll bar's width is reserved whether or not one is shown.
  const int available = viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int count = static_cast<int>(m_weights.size());
  int used = 0;
  for (int i = 0; i < count; ++i) {
    int width = 0;
    // The last column takes the remainder, so rounding down leaves no gap. For example, weights 1
    // and 2 over 301 pixels give 100, then 201.
    if (i == count - 1)
      width = available - used;
    else if (i == 0 && m_bCheckBoxes)
      width = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + kCheckColumnExtra;
    else if (total > 0)
      width = static_cast<int>(available * static_cast<long long>(m_weights[i]) / total);
    setColumnWidth(i, width);
    used += width;
  }
}

void CExListCtrl::FitColumnsToContents() {
  resizeColumnsToContents();
  const int count = m_model.columnCount();
  for (int column = 0; column < count; ++column) {
    const QString heading = m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // Adds 16 pixels of padding beyond the heading text.
    const int headingWidth = horizontalHeader()->fontMetrics().horizontalAdvance(heading) + 16;
    setColumnWidth(column, std::max(columnWidth(column), headingWidth));
  }
  if (count == 0)
    return;
  // Kept as the last column's floor, so shrinking the list never cuts it below its contents.
  m_nLastContentsWidth = columnWidth(count - 1);
  m_bContentsFitted = true;
  FillWithLastColumn();
}

void CExListCtrl::FillWithLastColumn() {
  const int last = m_model.columnCount() - 1;
  if (last < 0)
    return;
  int others = 0;
  for (int column = 0; column < last; ++column)
    others += columnWidth(column);
  // For example, with a 500-pixel viewport and 350 pixels of other columns, a contents width of
  // 120 becomes 150, while 200 stays 200.
  setColumnWidth(last, std::max(m_nLastContentsWidth, viewport()->width() - others));
}

bool CExListCtrl::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Resize && m_bContentsFitted)
    FillWithLastColumn();
  return QTableView::viewportEvent(event);
}

void CExListCtrl::SetColumnsFitted(bool on) {
  m_bFitted = on;
  if (on)
    FitColumns();
}

void CExListCtrl::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  if (m_bFitted)
    FitColumns();
}

int CExListCtrl::AddRow(const std::u16string& text) {
  return m_model.AddRow(text);
}

bool CExListCtrl::SetItemText(int row, int column, const std::u16string& text) {
  return m_model.SetItemText(row, column, text);
}

std::intptr_t CExListCtrl::GetItemData(int row) const {
  // An out-of-range row gives 0, not kError.
  return row >= 0 && row < m_model.RowCount() ? m_model.GetRow(row).data : 0;
}

bool CExListCtrl::GetCheck(int row) const {
  return row >= 0 && row < m_model.RowCount() && m_model.GetRow(row).checked;
}

int CExListCtrl::CompareRows(const ExListModel::Row& a, const ExListModel::Row& b, int column, int sortType) {
  // Rows sharing item data compare equal whatever their texts, so the stable sort keeps their
  // order.
  if (a.data == b.data)
    return 0;
  if (sortType == kSortText)
    return TextOf(a, column).compare(TextOf(b, column));
  if (sortType == kSortNumeric) {
    const long long left = LeadingInteger(TextOf(a, column));
    const long long right = LeadingInteger(TextOf(b, column));
    return left < right ? -1 : left > right ? 1 : 0;
  }
  // kSortOwn never reaches here from OnColumnClick; it is handled with the owner's comparison.
  return 0;
}

void CExListCtrl::OnColumnClick(int column) {
  // Columns beyond those set up are ignored and leave the sort column unchanged.
  if (m_bSortingOff || column < 0 || column >= static_cast<int>(m_sorts.size()))
    return;
  m_nSortColumn = column;
  ColumnSort& sort = m_sorts[column];
  sort.direction = -sort.direction;
  const int direction = sort.direction;
  if (sort.type == kSortOwn) {
    // Without a comparison, the direction is still flipped and the column recorded, but the rows
    // are not reordered.
    if (!sort.compare)
      return;
    const ExListCompare compare = sort.compare;
    m_model.SortRows([&](const ExListModel::Row& a, const ExListModel::Row& b) {
      // Multiplying by the direction reverses the order. On the first click (-1), a positive
      // comparison becomes negative, so the row the owner ranks higher goes first.
      return compare(a.data, b.data) * direction < 0;
    });
    return;
  }
  const int type = sort.type;
  // Captures column and type by reference; they outlive the call because the sort runs
  // synchronously.
  m_model.SortRows([&](const ExListModel::Row& a, const ExListModel::Row& b) {
    return CompareRows(a, b, column, type) * direction < 0;
  });
}

}  // namespace ui
