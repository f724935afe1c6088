/*
 * A flat table model over a vector of rows, each holding texts by column, item data and a check
 * flag. The header list alone sets the column count. Every change is announced through resets,
 * insert notifications or dataChanged, so attached views stay in step. SortRows reorders the rows
 * in place and remaps persistent indexes so that selection and the current cell follow their rows.
 */
#include "ui/controls/ExListModel.h"

#include <algorithm>
#include <numeric>

#include "ui/messages/QtText.h"

namespace ui {

void ExListModel::SetColumns(std::vector<Header> headers) {
  // A reset is needed because the column count can change.
  beginResetModel();
  m_headers = std::move(headers);
  endResetModel();
}

void ExListModel::SetCheckBoxes(bool on) {
  beginResetModel();
  m_bCheckBoxes = on;
  endResetModel();
}

int ExListModel::AddRow(const std::u16string& text) {
  const int at = RowCount();
  beginInsertRows({}, at, at);
  // A new row starts with only its column 0 text, item data 0 and unchecked.
  m_rows.push_back(Row{{text}, 0, false});
  endInsertRows();
  return at;
}

bool ExListModel::SetItemText(int row, int column, const std::u16string& text) {
  if (!ValidRow(row) || column < 0)
    return false;
  std::vector<std::u16string>& texts = m_rows[row].texts;
  // Texts grow on demand; a column beyond the headers is stored silently and shows once the
  // headers cover it.
  if (static_cast<size_t>(column) >= texts.size())
    texts.resize(column + 1);
  texts[column] = text;
  if (column < columnCount())
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
  return true;
}

std::u16string ExListModel::GetItemText(int row, int column) const {
  if (!ValidRow(row) || column < 0 || static_cast<size_t>(column) >= m_rows[row].texts.size())
    return {};
  return m_rows[row].texts[column];
}

bool ExListModel::SetItemData(int row, std::intptr_t data) {
  if (!ValidRow(row))
    return false;
  m_rows[row].data = data;
  return true;
}

bool ExListModel::SetCheck(int row, bool checked) {
  if (!ValidRow(row))
    return false;
  m_rows[row].checked = checked;
  // Only the check changed, so the signal covers column 0 and the CheckStateRole alone.
  emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
  return true;
}

void ExListModel::DeleteAllItems() {
  beginResetModel();
  m_rows.clear();
  endResetModel();
}

void ExListModel::SortRows(const std::function<bool(const Row&, const Row&)>& less) {
  std::vector<int> order(m_rows.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorting indexes leaves the rows untouched during comparison, and stable_sort keeps rows that
  // compare equal in their order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(m_rows[a], m_rows[b]); });

  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newRowOf(order.size());
  std::vector<Row> sorted;
  sorted.reserve(order.size());
  for (size_t to = 0; to < order.size(); ++to) {
    // Maps each old row to its new one: order {2,0,1} gives newRowOf {1,2,0}.
    newRowOf[order[to]] = static_cast<int>(to);
    sorted.push_back(std::move(m_rows[order[to]]));
  }
  m_rows = std::move(sorted);
  // The persistent indexes still carry old row numbers, which are translated through newRowOf.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& old : before)
    after.append(index(newRowOf[old.row()], old.column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ExListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RowCount();
}

int ExListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant ExListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid())
    return {};
  switch (role) {
    case Qt::DisplayRole:
      return ToQString(GetItemText(index.row(), index.column()));
    case Qt::CheckStateRole:
      if (m_bCheckBoxes && index.column() == 0)
        return m_rows[index.row()].checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      // Each cell takes its column header's alignment, vertically centred.
      return QVariant::fromValue(m_headers[index.column()].alignment | Qt::AlignVCenter);
    default:
      return {};
  }
}

bool ExListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || !m_bCheckBoxes || index.column() != 0)
    return false;
  // The only path by which a view toggles a check, and only in column 0 with check boxes on.
  return SetCheck(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
}

QVariant ExListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_headers.size()))
    return {};
  if (role == Qt::DisplayRole)
    return ToQString(m_headers[section].text);
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(m_headers[section].alignment | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags ExListModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (m_bCheckBoxes && index.column() == 0)
    flags |= Qt::ItemIsUserCheckable;
  return flags;
}

}  // namespace ui
