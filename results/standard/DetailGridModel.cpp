/*
 * Serves the detail grid's eighty cells to a Qt table view. Each cell's fields map to the display,
 * colour, font and alignment roles and to the window's own roles. Callers change a cell through At
 * and then call Changed or ChangedAll, because writing through At does not notify the view.
 */
#include "results/standard/DetailGridModel.h"

#include "ui/controls/QuickListCell.h"

namespace results {

namespace {

constexpr int kFontSize = 12;
constexpr int kValueWeight = 500;
constexpr int kLabelWeight = 900;

}  // namespace

DetailGridModel::DetailGridModel(QObject* parent) : QAbstractTableModel(parent) {}

DetailGridModel::Cell& DetailGridModel::At(int row, int column) {
  // Cells are stored row by row, so cell (2, 3) is index 2 * 8 + 3 = 19. The index is not checked,
  // so the row must lie in 0 to 9 and the column in 0 to 7.
  return m_cells[static_cast<size_t>(row) * kColumns + static_cast<size_t>(column)];
}

const DetailGridModel::Cell& DetailGridModel::At(int row, int column) const {
  return m_cells[static_cast<size_t>(row) * kColumns + static_cast<size_t>(column)];
}

void DetailGridModel::Changed(int row, int column) {
  emit dataChanged(index(row, column), index(row, column));
}

void DetailGridModel::ChangedAll() {
  // One range from the top-left cell to the bottom-right cell covers the whole grid.
  emit dataChanged(index(0, 0), index(kRows - 1, kColumns - 1));
}

int DetailGridModel::rowCount(const QModelIndex& parent) const {
  // The model is a flat table: a valid parent has no child rows.
  return parent.isValid() ? 0 : kRows;
}

int DetailGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant DetailGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid())
    return {};
  const Cell& cell = At(index.row(), index.column());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return cell.text;
    case Qt::BackgroundRole:
      return ui::FromColorRef(cell.back);
    case Qt::ForegroundRole:
      return ui::FromColorRef(cell.fore);
    case Qt::FontRole:
      // Labels, bold values and buttons share the heavy weight 900; every other cell uses 500.
      return GridFont(kFontSize, cell.label || cell.boldValue || cell.button ? kLabelWeight : kValueWeight);
    case Qt::TextAlignmentRole:
      // Alignment is chosen in this order: a label or button is centred, then wrapping text goes
      // to the top left, and anything else is centred vertically, left or right.
      if (cell.label || cell.button)
        return int(Qt::AlignCenter);
      if (cell.wrap)
        return int(Qt::AlignLeft | Qt::AlignTop);
      return int((cell.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case kTagRole:
      return cell.tag;
    case kDropListRole:
      return cell.dropList;
    case kDropItemsRole:
      // A cell whose drop list is off returns an empty list, even when it still holds items.
      return cell.dropList ? cell.items : QStringList();
    case kRunsRole:
      // An empty run list returns no value at all rather than an empty list.
      return cell.runs.isEmpty() ? QVariant() : QVariant::fromValue(cell.runs);
    case kLabelRole:
      return cell.label;
    case kButtonRole:
      return cell.button;
    default:
      return {};
  }
}

Qt::ItemFlags DetailGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  const Cell& cell = At(index.row(), index.column());
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // This grants editing from the tag or the drop list alone; CStdPopupBottomGrid::edit narrows it
  // further for each trigger.
  if (cell.tag == kTagReasonText || cell.dropList)
    flags |= Qt::ItemIsEditable;
  return flags;
}

}  // namespace results
