#include "utilitylib/forms/TableGridAdapter.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "automation/AutomationObject.h"
#include "automation/ErrorInfo.h"
#include "automation/RuntimeError.h"
#include "platform/Text.h"
#include "utilitylib/basic/VbConversion.h"
#include "utilitylib/forms/GridContract.h"

namespace olvix {
namespace {

using automation::AutomationObject;
using automation::DispatchMap;
using automation::DispId;
using automation::ErrorInfo;
using automation::HRESULT;
using automation::VarType;

constexpr int kComboIndexRole = Qt::UserRole + 1;

// The most cells a table is given. QTableWidget keeps a slot for every cell and an entry for every row
// and column, and fails on a count past what memory holds (and on a cell index past int); a billing
// form's grid stays far below this.
constexpr int64_t kMaxCells = int64_t{1} << 24;

// A row or column count that would give the table more cells than that is refused before the table
// is touched (a line of the other direction counts as one cell when there is none).
void RequireHoldable(int64_t rows, int64_t cols) {
  if (std::max<int64_t>(rows, 1) * std::max<int64_t>(cols, 1) > kMaxCells)
    automation::RaiseRuntimeError(automation::RuntimeErrorNumber::kInvalidCall);
}

constexpr char kHeaderSort[] = "olvixHeaderSort";

// A table whose sorting is on sorts itself again at each write to its sort column and places each new
// cell by its value, so between two writes, within a call or across the client's events, the row a
// number names would change under the client and a record would be written into another. A table
// wrapped for a grid object therefore never sorts on a write: its own sorting is turned off, and a
// click on its header still sorts it, once, by that column, as the user asked. The form's own later
// choice is kept: once it turns sorting off the header sorts no more, and sorting it turns on again
// is taken over the same way at the grid's next call. The header's sort is a child of the table,
// shared by every grid object over it.
void TakeOverSorting(QTableWidget& table) {
  QHeaderView* header = table.horizontalHeader();
  QObject* headerSort = table.findChild<QObject*>(kHeaderSort, Qt::FindDirectChildrenOnly);
  if (headerSort && !header->isSortIndicatorShown()) {  // the form turned its sorting off
    delete headerSort;
    headerSort = nullptr;
  }
  if (!table.isSortingEnabled())
    return;
  table.setSortingEnabled(false);
  // As with the table's own sorting: the indicator shows, and a press on a section selects nothing.
  header->setSortIndicatorShown(true);
  QObject::disconnect(header, &QHeaderView::sectionPressed, &table, nullptr);
  QObject::disconnect(header, &QHeaderView::sectionEntered, &table, nullptr);
  if (headerSort)
    return;
  headerSort = new QObject(&table);
  headerSort->setObjectName(kHeaderSort);
  QObject::connect(
      header, &QHeaderView::sortIndicatorChanged, headerSort,
      [table = &table](int column, Qt::SortOrder order) {
        if (column >= 0 && !table->isSortingEnabled() && table->horizontalHeader()->isSortIndicatorShown())
          table->sortItems(column, order);
      });
}

bool SortsByHeader(const QTableWidget& table) {
  return table.findChild<QObject*>(kHeaderSort, Qt::FindDirectChildrenOnly) != nullptr;
}

QColor FromColorRef(int32_t bgr) {
  const auto value = static_cast<uint32_t>(bgr);
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

std::u16string FromQString(const QString& text) {
  return text.toStdU16String();
}

class TableGrid : public AutomationObject {
 public:
  explicit TableGrid(QTableWidget* table) : table_(table) {}
  std::u16string ClassName() const override { return u"TableGrid"; }

  HRESULT Invoke(DispId id, uint16_t flags, std::vector<Variant>& args, Variant& result,
                 ErrorInfo& error) override {
    if (!table_) {
      error.scode = automation::kDisconnected;
      error.description = u"the grid is gone";
      return automation::kException;
    }
    TakeOverSorting(*table_);
    return AutomationObject::Invoke(id, flags, args, result, error);
  }

 protected:
  const DispatchMap& GetDispatchMap() const override {
    static const DispatchMap map = [] {
      DispatchMap m;
      const auto property = [&m](DispId id, VarType type, std::vector<automation::ParamSpec> indexes = {}) {
        automation::DispatchEntry entry;
        entry.name = u"#" + plat::Utf8ToUtf16(std::to_string(id));
        entry.id = id;
        entry.kind = automation::DispatchEntry::Kind::Property;
        entry.params = std::move(indexes);
        entry.result = type;
        entry.call = [id](AutomationObject& o, automation::DispatchArgs& a) {
          return static_cast<TableGrid&>(o).Read(id, a);
        };
        entry.put = [id](AutomationObject& o, automation::DispatchArgs& a, const Variant& v) {
          static_cast<TableGrid&>(o).Write(id, a, v);
        };
        m.Add(std::move(entry));
      };
      for (DispId id :
           {grid::kAction, grid::kActiveCol, grid::kActiveRow, grid::kCellType, grid::kCol, grid::kCol2,
            grid::kMaxCols, grid::kMaxRows, grid::kOperationMode, grid::kRow, grid::kRow2, grid::kSortBy,
            grid::kMoneyAlign, grid::kColorChanged, grid::kSelBackColor, grid::kBackColor})
        property(id, VarType::I4);
      for (DispId id :
           {grid::kBlockMode, grid::kLock, grid::kSortPrepare, grid::kSelectBlock, grid::kEnabled})
        property(id, VarType::Bool);
      property(grid::kTypeComboBoxCurSel, VarType::I2);
      property(grid::kSelectBlockOption, VarType::I2);
      property(grid::kValue, VarType::BStr);
      property(grid::kText, VarType::BStr);
      property(grid::kColWidth, VarType::R8, {{VarType::I4}});
      property(grid::kRowHeight, VarType::R8, {{VarType::I4}});
      property(grid::kSortKey, VarType::I4, {{VarType::I4}});
      property(grid::kSortKeyOrder, VarType::I4, {{VarType::I4}});
      property(grid::kRefresh, VarType::Empty);
      property(grid::kSetFocus, VarType::Empty);
      return m;
    }();
    return map;
  }

 private:
  QTableWidgetItem* CurrentItem() {
    if (row_ < 1 || col_ < 1 || row_ > table_->rowCount() || col_ > table_->columnCount())
      return nullptr;
    QTableWidgetItem* item = table_->item(row_ - 1, col_ - 1);
    if (!item) {
      item = new QTableWidgetItem;
      table_->setItem(row_ - 1, col_ - 1, item);
    }
    return item;
  }

  QString CellText() {
    if (row_ == 0 && col_ >= 1 && col_ <= table_->columnCount()) {
      QTableWidgetItem* header = table_->horizontalHeaderItem(col_ - 1);
      return header ? header->text() : QString();
    }
    if (col_ == 0 && row_ >= 1 && row_ <= table_->rowCount()) {
      QTableWidgetItem* header = table_->verticalHeaderItem(row_ - 1);
      return header ? header->text() : QString();
    }
    QTableWidgetItem* item = CurrentItem();
    return item ? item->text() : QString();
  }

  void SetCellText(const QString& text) {
    if (row_ == 0 && col_ >= 1 && col_ <= table_->columnCount()) {
      table_->setHorizontalHeaderItem(col_ - 1, new QTableWidgetItem(text));
    } else if (col_ == 0 && row_ >= 1 && row_ <= table_->rowCount()) {
      table_->setVerticalHeaderItem(row_ - 1, new QTableWidgetItem(text));
    } else if (QTableWidgetItem* item = CurrentItem()) {
      item->setText(text);
    }
  }

  // The block's cells, clipped to the table.
  template <class F>
  void ForBlock(F f) {
    const int r1 = std::max(1, std::min(row_, row2_)),
              r2 = std::min(table_->rowCount(), std::max(row_, row2_));
    const int c1 = std::max(1, std::min(col_, col2_)),
              c2 = std::min(table_->columnCount(), std::max(col_, col2_));
    for (int r = r1; r <= r2; ++r) {
      for (int c = c1; c <= c2; ++c) {
        QTableWidgetItem* item = table_->item(r - 1, c - 1);
        if (!item) {
          item = new QTableWidgetItem;
          table_->setItem(r - 1, c - 1, item);
        }
        f(item);
      }
    }
  }

  void SortBlock() {
    const int first = std::max(1, row_), last = std::min(table_->rowCount(), row2_);
    if (sortKey_ < 1 || sortKey_ > table_->columnCount() || last <= first)
      return;
    std::vector<std::vector<QTableWidgetItem*>> rows;
    for (int r = first; r <= last; ++r) {
      std::vector<QTableWidgetItem*> cells;
      for (int c = 0; c < table_->columnCount(); ++c)
        cells.push_back(table_->takeItem(r - 1, c));
      rows.push_back(std::move(cells));
    }
    const int key = sortKey_ - 1;
    const bool ascending = sortOrder_ == 0;
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      const QString x = a[key] ? a[key]->text() : QString();
      const QString y = b[key] ? b[key]->text() : QString();
      const auto nx = ParseNumberText(x.toStdU16String()), ny = ParseNumberText(y.toStdU16String());
      const bool less = nx && ny ? *nx < *ny : x < y;
      const bool greater = nx && ny ? *ny < *nx : y < x;
      return ascending ? less : greater;
    });
    for (size_t i = 0; i < rows.size(); ++i)
      for (int c = 0; c < table_->columnCount(); ++c)
        table_->setItem(first - 1 + static_cast<int>(i), c, rows[i][c]);
    // The client's order is the table's now: the header shows no column until the user picks one.
    if (SortsByHeader(*table_))
      table_->horizontalHeader()->setSortIndicator(-1, table_->horizontalHeader()->sortIndicatorOrder());
  }

  // The row and column actions work the way the grid QorSp is written for: they move cells and keep
  // the number of rows and columns, which QorSp changes on its own before or after. Deleting shifts the
  // following rows up and leaves a blank last row; inserting shifts the rows from the current one down
  // and drops the last row (QorSp has just added a blank one). An action on a row or column that is not
  // in the grid fails and changes nothing.
  void Perform(int32_t action) {
    switch (action) {
      case grid::kActionActivateCell:
        if (row_ >= 1 && col_ >= 1)
          table_->setCurrentCell(row_ - 1, col_ - 1);
        break;
      case grid::kActionDeleteCol:
        RequireInGrid(col_, table_->columnCount(), u"column");
        table_->removeColumn(col_ - 1);
        table_->insertColumn(table_->columnCount());
        break;
      case grid::kActionDeleteRow:
        RequireInGrid(row_, table_->rowCount(), u"row");
        table_->removeRow(row_ - 1);
        table_->insertRow(table_->rowCount());
        break;
      case grid::kActionInsertCol:
        RequireInGrid(col_, table_->columnCount(), u"column");
        table_->insertColumn(col_ - 1);
        table_->removeColumn(table_->columnCount() - 1);
        break;
      case grid::kActionInsertRow:
        RequireInGrid(row_, table_->rowCount(), u"row");
        table_->insertRow(row_ - 1);
        table_->removeRow(table_->rowCount() - 1);
        break;
      case grid::kActionSort:
        SortBlock();
        break;
      default:
        break;
    }
  }

  static void RequireInGrid(int32_t index, int count, const char16_t* what) {
    if (index < 1 || index > count)
      throw automation::AutomationException(
          automation::kInvalidArg, u"the " + std::u16string(what) + u" " +
                                       plat::Utf8ToUtf16(std::to_string(index)) + u" is not in the grid");
  }

  // The active cell; as on the grid QorSp is written for, there always is one: the first cell until
  // the user or a program chooses another.
  int32_t ActiveRow() const { return table_->currentRow() >= 0 ? table_->currentRow() + 1 : 1; }
  int32_t ActiveCol() const { return table_->currentColumn() >= 0 ? table_->currentColumn() + 1 : 1; }

  Variant Read(DispId id, automation::DispatchArgs&) {
    switch (id) {
      case grid::kActiveCol:
        return ActiveCol();
      case grid::kActiveRow:
        return ActiveRow();
      case grid::kCol:
        return int32_t{col_};
      case grid::kCol2:
        return int32_t{col2_};
      case grid::kRow:
        return int32_t{row_};
      case grid::kRow2:
        return int32_t{row2_};
      case grid::kMaxCols:
        return int32_t{table_->columnCount()};
      case grid::kMaxRows:
        return int32_t{table_->rowCount()};
      case grid::kValue:
      case grid::kText:
        return FromQString(CellText());
      case grid::kTypeComboBoxCurSel: {
        QTableWidgetItem* item = CurrentItem();
        return int16_t(item ? item->data(kComboIndexRole).toInt() : 0);
      }
      case grid::kBlockMode:
        return blockMode_;
      case grid::kEnabled:
        return table_->isEnabled();
      case grid::kRefresh:
        table_->viewport()->update();
        return {};
      case grid::kSetFocus:
        table_->setFocus();
        return {};
      default:
        return {};
    }
  }

  void Write(DispId id, automation::DispatchArgs& a, const Variant& v) {
    switch (id) {
      case grid::kAction:
        Perform(v.I4());
        break;
      case grid::kCol:
        col_ = v.I4();
        break;
      case grid::kCol2:
        col2_ = v.I4();
        break;
      case grid::kRow:
        row_ = v.I4();
        break;
      case grid::kRow2:
        row2_ = v.I4();
        break;
      case grid::kMaxCols: {
        const int32_t cols = std::max(0, v.I4());
        RequireHoldable(table_->rowCount(), cols);
        table_->setColumnCount(cols);
        break;
      }
      case grid::kMaxRows: {
        const int32_t rows = std::max(0, v.I4());
        RequireHoldable(rows, table_->columnCount());
        table_->setRowCount(rows);
        break;
      }
      case grid::kValue:
      case grid::kText:
        SetCellText(QString::fromStdU16String(v.BStr()));
        break;
      case grid::kTypeComboBoxCurSel:
        if (QTableWidgetItem* item = CurrentItem())
          item->setData(kComboIndexRole, int{v.I2()});
        break;
      case grid::kMoneyAlign:
        if (QTableWidgetItem* item = CurrentItem())
          item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
      case grid::kBlockMode:
        blockMode_ = v.Bool();
        break;
      case grid::kLock: {
        const bool locked = v.Bool();
        ForBlock([locked](QTableWidgetItem* item) {
          item->setFlags(locked ? item->flags() & ~Qt::ItemIsEditable : item->flags() | Qt::ItemIsEditable);
        });
        break;
      }
      case grid::kOperationMode:
        SetOperationMode(v.I4());
        break;
      case grid::kSelBackColor: {
        const QColor color = FromColorRef(v.I4());
        ForBlock([&color](QTableWidgetItem* item) { item->setBackground(color); });
        break;
      }
      case grid::kBackColor:
        if (QTableWidgetItem* item = CurrentItem())
          item->setBackground(FromColorRef(v.I4()));
        break;
      case grid::kColWidth:
        if (a.I4(0) >= 1)
          table_->setColumnWidth(
              a.I4(0) - 1, static_cast<int>(std::lround(v.R8() * table_->fontMetrics().averageCharWidth())));
        break;
      case grid::kRowHeight:
        if (a.I4(0) >= 1)
          table_->setRowHeight(a.I4(0) - 1,
                               static_cast<int>(std::lround(v.R8() * table_->logicalDpiY() / 72.0)));
        break;
      case grid::kSortKey:
        if (a.I4(0) == 1)
          sortKey_ = v.I4();
        break;
      case grid::kSortKeyOrder:
        if (a.I4(0) == 1)
          sortOrder_ = v.I4();
        break;
      case grid::kEnabled:
        table_->setEnabled(v.Bool());
        break;
      default:
        break;  // cell type, sort preparation, block selection, colour refresh: nothing to do here
    }
  }

  void SetOperationMode(int32_t mode) {
    table_->setEditTriggers(mode == 1 ? QAbstractItemView::NoEditTriggers
                                      : QAbstractItemView::AllEditTriggers);
    table_->setSelectionBehavior(mode == 2 ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    switch (mode) {
      case 3:
        table_->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
      case 4:
        table_->setSelectionMode(QAbstractItemView::MultiSelection);
        break;
      default:
        table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
  }

  QPointer<QTableWidget> table_;
  int32_t row_ = 0, col_ = 0, row2_ = 0, col2_ = 0;
  int32_t sortKey_ = 1, sortOrder_ = 0;
  bool blockMode_ = false;
};

}  // namespace

automation::ObjectRef WrapTableWidget(QTableWidget* table) {
  if (!table)
    return {};
  TakeOverSorting(*table);
  return automation::MakeObject<TableGrid>(table);
}

}  // namespace olvix
