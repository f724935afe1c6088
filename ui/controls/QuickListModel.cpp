/*
 * Supplies a table model that holds only the row count and header columns. It asks the list for
 * each cell's text and check state, and it sends prefix searches to the list's own type-ahead.
 */
#include "ui/controls/QuickListModel.h"

#include "ui/controls/QuickList.h"
#include "ui/messages/QtText.h"

namespace ui {

QuickListModel::QuickListModel(CQuickList& list) : QAbstractTableModel(&list), m_list(list) {}

void QuickListModel::SetItemCount(int count) {
  beginResetModel();
  // A negative count becomes 0, and the reset makes attached views drop their rows, selection and
  // indexes.
  m_nItems = std::max(count, 0);
  endResetModel();
}

int QuickListModel::InsertColumn(int column, const std::u16string& heading, Qt::Alignment alignment) {
  // With 3 columns, -1 inserts first and 9 appends at position 3.
  const int at = std::clamp(column, 0, static_cast<int>(m_columns.size()));
  beginInsertColumns({}, at, at);
  m_columns.insert(m_columns.begin() + at, Column{heading, alignment});
  endInsertColumns();
  return at;
}

Qt::Alignment QuickListModel::ColumnAlignment(int column) const {
  if (column < 0 || column >= static_cast<int>(m_columns.size()))
    return Qt::AlignLeft;
  return m_columns[column].alignment;
}

int QuickListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_nItems;
}

int QuickListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant QuickListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid())
    return {};
  if (role == Qt::DisplayRole)
    return ToQString(m_list.GetItemInfo(index.row(), index.column()).text);
  // Each role makes its own item-info request, so the provider may be asked several times per
  // cell. A record without a check box yields an empty value.
  if (role == Qt::CheckStateRole) {
    const QuickListItemInfo& info = m_list.GetItemInfo(index.row(), index.column());
    if (!info.hasCheckBox)
      return {};
    return (info.checkState & kCheckStateChecked) ? Qt::Checked : Qt::Unchecked;
  }
  return {};
}

QVariant QuickListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_columns.size()))
    return {};
  if (role == Qt::DisplayRole)
    return ToQString(m_columns[section].heading);
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(m_columns[section].alignment | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags QuickListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QModelIndexList QuickListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                      Qt::MatchFlags flags) const {
  // Only prefix searches on display text go to the list; other roles or match types use the base
  // search.
  if (role != Qt::DisplayRole || (flags & Qt::MatchTypeMask) != Qt::MatchStartsWith)
    return QAbstractTableModel::match(start, role, value, hits, flags);
  const int item = m_list.FindItem(FromQString(value.toString()), start.isValid() ? start.row() : 0);
  if (item < 0)
    return {};
  // The result holds at most one hit whatever `hits` asks. An invalid start searches from row 0,
  // column 0.
  return {index(item, std::max(start.column(), 0))};
}

}  // namespace ui
