/*
 * Stores the sparse grid: m_columns and m_cells hold only entries that were set, and missing keys
 * read as Column's defaults or the one blank string. Setters report whether anything changed, so
 * the list can skip re-measuring, and only cells and headings inside the current size send change
 * signals.
 */
#include "ui/controls/MultilineListModel.h"

#include "ui/messages/QtText.h"

namespace ui {

namespace {
// GetCellText returns a reference, so the blank for a missing cell has to outlive every call.
const std::u16string kBlank = u" ";
}  // namespace

void MultilineListModel::SetSize(int columns, int rows) {
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  if (columns == m_nCols && rows == m_nRows)
    return;
  // Keys are (column, row); shrinking to 2 columns and 3 rows erases (2,0) and (0,3).
  std::erase_if(m_cells,
                [&](const auto& cell) { return cell.first.first >= columns || cell.first.second >= rows; });
  std::erase_if(m_columns, [&](const auto& column) { return column.first >= columns; });

  // Removals run before insertions, each wrapped in its begin and end calls: shrinking rows while
  // adding columns signals a row removal, then a column insertion.
  if (rows < m_nRows) {
    beginRemoveRows({}, rows, m_nRows - 1);
    m_nRows = rows;
    endRemoveRows();
  }
  if (columns < m_nCols) {
    beginRemoveColumns({}, columns, m_nCols - 1);
    m_nCols = columns;
    endRemoveColumns();
  }
  if (columns > m_nCols) {
    beginInsertColumns({}, m_nCols, columns - 1);
    m_nCols = columns;
    endInsertColumns();
  }
  if (rows > m_nRows) {
    beginInsertRows({}, m_nRows, rows - 1);
    m_nRows = rows;
    endInsertRows();
  }
}

MultilineListModel::Column MultilineListModel::GetColumn(int column) const {
  auto it = m_columns.find(column);
  return it == m_columns.end() ? Column{} : it->second;
}

bool MultilineListModel::SetColHeading(int column, const std::u16string& text) {
  // A column not yet set gets a fresh record, so a first heading always counts as a change, even
  // one equal to the default " ".
  auto [it, added] = m_columns.try_emplace(column);
  if (!added && it->second.heading == text)
    return false;
  it->second.heading = text;
  // A heading beyond the column count is stored without a signal.
  if (column < m_nCols)
    emit headerDataChanged(Qt::Horizontal, column, column);
  return true;
}

bool MultilineListModel::SetColWidth(int column, int width) {
  auto [it, added] = m_columns.try_emplace(column);
  if (!added && it->second.width == width)
    return false;
  // No signal here: the list reads widths itself in ApplyColumns.
  it->second.width = width;
  return true;
}

const std::u16string& MultilineListModel::GetCellText(int column, int row) const {
  auto it = m_cells.find({column, row});
  return it == m_cells.end() ? kBlank : it->second;
}

bool MultilineListModel::SetCellText(int column, int row, const std::u16string& text) {
  auto [it, added] = m_cells.try_emplace({column, row});
  if (!added && it->second == text)
    return false;
  it->second = text;
  if (column < m_nCols && row < m_nRows) {
    QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole});
  }
  return true;
}

int MultilineListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_nRows;
}

int MultilineListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_nCols;
}

QVariant MultilineListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid())
    return {};
  return ToQString(GetCellText(index.column(), index.row()));
}

QVariant MultilineListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal)
    return {};
  if (role == Qt::DisplayRole)
    return ToQString(GetColumn(section).heading);
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  return {};
}

}  // namespace ui
