/*
 * Wraps a QTableWidget as the automation grid object that QorSp drives, answering the grid's
 * dispatch ids. Each call into a TableGrid first takes over the table's sorting and reports itself
 * to the table's HeaderSort, then goes through a dispatch map whose entries each route to Read or
 * Write with their id. The object keeps its own cursor (row, column and a second corner for
 * blocks) set by writes, and the cell, block, sort and action operations all act at that cursor.
 * Row 0 and column 0 address the headers. WrapTableWidget creates these objects and supplies the
 * system clock when none is given.
 */
#include "utilitylib/forms/TableGridAdapter.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "automation/AutomationObject.h"
#include "automation/ErrorInfo.h"
#include "automation/RuntimeError.h"
#include "platform/text/Text.h"
#include "utilitylib/basic/VbConversion.h"
#include "utilitylib/forms/GridContract.h"
#include "utilitylib/forms/HeaderSort.h"

namespace olvix {
namespace {

using automation::AutomationObject;
using automation::DispatchMap;
using automation::DispId;
using automation::ErrorInfo;
using automation::HRESULT;
using automation::VarType;

// Item data role that holds a cell's combo-box selection index.
constexpr int kComboIndexRole = Qt::UserRole + 1;

// The most cells a table is given. QTableWidget keeps a slot for every cell and an entry for every row
// and column, and fails on a count past what memory holds (and on a cell index past int); a billing
// form's grid stays far below this.
constexpr int64_t kMaxCells = int64_t{1} << 24;

// A row or column count that would give the table more cells than that is refused before the table
// is touched (a line of the other direction counts as one cell when there is none).
void RequireHoldable(int64_t rows, int64_t cols) {
  // A zero count is taken as one, so an empty direction does not let the other through unchecked.
  // For example, 5000 rows by 4000 columns gives 20,000,000, which is over 2^24 (16,777,216) and
  // is refused; 0 rows by 5 columns counts as 5.
  if (std::max<int64_t>(rows, 1) * std::max<int64_t>(cols, 1) > kMaxCells)
    automation::RaiseRuntimeError(automation::RuntimeErrorNumber::kInvalidCall);
}

// The low byte is red, the next is green and the third is blue; the top byte is ignored. For
// example, 0x00FF0000 gives blue 255.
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
  // The clock is kept so that each call can pass it on to TakeOverSorting.
  TableGrid(QTableWidget* table, std::shared_ptr<const plat::Clock> clock)
      : m_table(table), m_clock(std::move(clock)) {}
  std::u16string ClassName() const override { return u"TableGrid"; }

  HRESULT Invoke(DispId id, uint16_t flags, std::vector<Variant>& args, Variant& result,
                 ErrorInfo& error) override {
    // m_table is a QPointer, so it reads as null once the form destroys the table; calls then fail
    // with a disconnected error instead of touching freed memory.
    if (!m_table) {
      error.scode = automation::kDisconnected;
      error.description = u"the grid is gone";
      return automation::kException;
    }
    // This runs before the call is dispatched, so a form that has turned its sorting back on is
    // taken over again, and a pending header click keeps waiting while the client's calls go on.
    if (HeaderSort* sort = TakeOverSorting(*m_table, m_clock))
      sort->ClientCalls();
    return AutomationObject::Invoke(id, flags, args, result, error);
  }

 protected:
  const DispatchMap& GetDispatchMap() const override {
    // Built once, on first use, and shared by every TableGrid. Each entry is named "#" plus its id
    // and can be both read and written; its call and put route to Read and Write with the id
    // captured.
    static const DispatchMap map = [] {
      DispatchMap m;
      // indexes are the property's index parameters; ColWidth, for example, takes one I4 column
      // number.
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
      // Properties whose value is a 32-bit integer.
      for (DispId id :
           {grid::kAction, grid::kActiveCol, grid::kActiveRow, grid::kCellType, grid::kCol, grid::kCol2,
            grid::kMaxCols, grid::kMaxRows, grid::kOperationMode, grid::kRow, grid::kRow2, grid::kSortBy,
            grid::kMoneyAlign, grid::kColorChanged, grid::kSelBackColor, grid::kBackColor})
        property(id, VarType::I4);
      // Properties whose value is a boolean.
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
      // Reading Refresh or SetFocus performs an action in Read and yields Empty.
      property(grid::kRefresh, VarType::Empty);
      property(grid::kSetFocus, VarType::Empty);
      return m;
    }();
    return map;
  }

 private:
  // Returns null outside the cells, including row 0 and column 0. An empty cell is given a new
  // item, so even a read creates one; for example, row 2, column 3 returns item(1, 2).
  QTableWidgetItem* CurrentItem() {
    if (m_row < 1 || m_col < 1 || m_row > m_table->rowCount() || m_col > m_table->columnCount())
      return nullptr;
    QTableWidgetItem* item = m_table->item(m_row - 1, m_col - 1);
    if (!item) {
      item = new QTableWidgetItem;
      m_table->setItem(m_row - 1, m_col - 1, item);
    }
    return item;
  }

  // Row 0 with a column in range reads the column header, and column 0 with a row in range reads
  // the row header. The corner (0, 0) falls through to CurrentItem, which returns null, so it
  // reads as an empty string.
  QString CellText() {
    if (m_row == 0 && m_col >= 1 && m_col <= m_table->columnCount()) {
      QTableWidgetItem* header = m_table->horizontalHeaderItem(m_col - 1);
      return header ? header->text() : QString();
    }
    if (m_col == 0 && m_row >= 1 && m_row <= m_table->rowCount()) {
      QTableWidgetItem* header = m_table->verticalHeaderItem(m_row - 1);
      return header ? header->text() : QString();
    }
    QTableWidgetItem* item = CurrentItem();
    return item ? item->text() : QString();
  }

  // A header write replaces the header item with a new one. A write outside the table does
  // nothing.
  void SetCellText(const QString& text) {
    if (m_row == 0 && m_col >= 1 && m_col <= m_table->columnCount()) {
      m_table->setHorizontalHeaderItem(m_col - 1, new QTableWidgetItem(text));
    } else if (m_col == 0 && m_row >= 1 && m_row <= m_table->rowCount()) {
      m_table->setVerticalHeaderItem(m_row - 1, new QTableWidgetItem(text));
    } else if (QTableWidgetItem* item = CurrentItem()) {
      item->setText(text);
    }
  }

  // The block's cells, clipped to the table.
  template <class F>
  void ForBlock(F f) {
    // The corners may be given in either order and are clipped to the table. For example, row 3
    // and row2 0 (its default) give rows 1 to 3.
    const int r1 = std::max(1, std::min(m_row, m_row2)),
              r2 = std::min(m_table->rowCount(), std::max(m_row, m_row2));
    const int c1 = std::max(1, std::min(m_col, m_col2)),
              c2 = std::min(m_table->columnCount(), std::max(m_col, m_col2));
    for (int r = r1; r <= r2; ++r) {
      for (int c = c1; c <= c2; ++c) {
        QTableWidgetItem* item = m_table->item(r - 1, c - 1);
        if (!item) {
          item = new QTableWidgetItem;
          m_table->setItem(r - 1, c - 1, item);
        }
        f(item);
      }
    }
  }

  // Uses m_row as the first row and m_row2 as the last without swapping them, unlike ForBlock.
  // Nothing happens when the range covers fewer than two rows or the sort key is not a column of
  // the table.
  void SortBlock() {
    const int first = std::max(1, m_row), last = std::min(m_table->rowCount(), m_row2);
    if (m_sortKey < 1 || m_sortKey > m_table->columnCount() || last <= first)
      return;
    // takeItem leaves each cell empty, so this vector owns the items until they are set back.
    std::vector<std::vector<QTableWidgetItem*>> rows;
    for (int r = first; r <= last; ++r) {
      std::vector<QTableWidgetItem*> cells;
      for (int c = 0; c < m_table->columnCount(); ++c)
        cells.push_back(m_table->takeItem(r - 1, c));
      rows.push_back(std::move(cells));
    }
    const int key = m_sortKey - 1;
    const bool ascending = m_sortOrder == 0;
    // When ParseNumberText yields a value for both keys, they are compared as numbers, so "9"
    // comes before "10"; otherwise they are compared as text. A missing item counts as empty text.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      const QString x = a[key] ? a[key]->text() : QString();
      const QString y = b[key] ? b[key]->text() : QString();
      const auto nx = ParseNumberText(x.toStdU16String()), ny = ParseNumberText(y.toStdU16String());
      const bool less = nx && ny ? *nx < *ny : x < y;
      // greater is computed on its own rather than as the negation of less, so equal keys compare
      // false both ways and stable_sort keeps their order in descending sorts as well.
      const bool greater = nx && ny ? *ny < *nx : y < x;
      return ascending ? less : greater;
    });
    // The sorted rows go back into the same rows, starting at first.
    for (size_t i = 0; i < rows.size(); ++i)
      for (int c = 0; c < m_table->columnCount(); ++c)
        m_table->setItem(first - 1 + static_cast<int>(i), c, rows[i][c]);
    // The client's order is the table's now: the header shows no column until the user picks one.
    if (HeaderSort* sort = HeaderSortOf(*m_table))
      sort->ClearIndicator();
  }

  // The row and column actions work the way the grid QorSp is written for: they move cells and keep
  // the number of rows and columns, which QorSp changes on its own before or after. Deleting shifts the
  // following rows up and leaves a blank last row; inserting shifts the rows from the current one down
  // and drops the last row (QorSp has just added a blank one). An action on a row or column that is not
  // in the grid fails and changes nothing.
  void Perform(int32_t action) {
    // Each check comes before any change, so a failing action leaves the table as it was. For
    // example, deleting row 2 of 5 moves rows 3 to 5 up and appends a blank row 5, while inserting
    // at row 2 adds a blank row 2 and drops the old row 5.
    switch (action) {
      case grid::kActionActivateCell:
        if (m_row >= 1 && m_col >= 1)
          m_table->setCurrentCell(m_row - 1, m_col - 1);
        break;
      case grid::kActionDeleteCol:
        RequireInGrid(m_col, m_table->columnCount(), u"column");
        m_table->removeColumn(m_col - 1);
        m_table->insertColumn(m_table->columnCount());
        break;
      case grid::kActionDeleteRow:
        RequireInGrid(m_row, m_table->rowCount(), u"row");
        m_table->removeRow(m_row - 1);
        m_table->insertRow(m_table->rowCount());
        break;
      case grid::kActionInsertCol:
        RequireInGrid(m_col, m_table->columnCount(), u"column");
        m_table->insertColumn(m_col - 1);
        m_table->removeColumn(m_table->columnCount() - 1);
        break;
      case grid::kActionInsertRow:
        RequireInGrid(m_row, m_table->rowCount(), u"row");
        m_table->insertRow(m_row - 1);
        m_table->removeRow(m_table->rowCount() - 1);
        break;
      case grid::kActionSort:
        SortBlock();
        break;
      // Unknown action codes are ignored.
      default:
        break;
    }
  }

  // The error's text names the line, for example "the row 7 is not in the grid".
  static void RequireInGrid(int32_t index, int count, const char16_t* what) {
    if (index < 1 || index > count)
      throw automation::AutomationException(
          automation::kInvalidArg, u"the " + std::u16string(what) + u" " +
                                       plat::Utf8ToUtf16(std::to_string(index)) + u" is not in the grid");
  }

  // The active cell; as on the grid QorSp is written for, there always is one: the first cell until
  // the user or a program chooses another.
  int32_t ActiveRow() const { return m_table->currentRow() >= 0 ? m_table->currentRow() + 1 : 1; }
  // currentRow and currentColumn are -1 when nothing is current, which maps to 1.
  int32_t ActiveCol() const { return m_table->currentColumn() >= 0 ? m_table->currentColumn() + 1 : 1; }

  // Value and Text read the same text. Ids without a case here, written-only ones included, read
  // as Empty.
  Variant Read(DispId id, automation::DispatchArgs&) {
    switch (id) {
      case grid::kActiveCol:
        return ActiveCol();
      case grid::kActiveRow:
        return ActiveRow();
      case grid::kCol:
        return int32_t{m_col};
      case grid::kCol2:
        return int32_t{m_col2};
      case grid::kRow:
        return int32_t{m_row};
      case grid::kRow2:
        return int32_t{m_row2};
      case grid::kMaxCols:
        return int32_t{m_table->columnCount()};
      case grid::kMaxRows:
        return int32_t{m_table->rowCount()};
      case grid::kValue:
      case grid::kText:
        return FromQString(CellText());
      // An item with no combo data gives toInt 0.
      case grid::kTypeComboBoxCurSel: {
        QTableWidgetItem* item = CurrentItem();
        return int16_t(item ? item->data(kComboIndexRole).toInt() : 0);
      }
      case grid::kBlockMode:
        return m_blockMode;
      case grid::kEnabled:
        return m_table->isEnabled();
      case grid::kRefresh:
        m_table->viewport()->update();
        return {};
      case grid::kSetFocus:
        m_table->setFocus();
        return {};
      default:
        return {};
    }
  }

  // Ids without a case here are accepted and ignored.
  void Write(DispId id, automation::DispatchArgs& a, const Variant& v) {
    switch (id) {
      case grid::kAction:
        Perform(v.I4());
        break;
      case grid::kCol:
        m_col = v.I4();
        break;
      case grid::kCol2:
        m_col2 = v.I4();
        break;
      case grid::kRow:
        m_row = v.I4();
        break;
      case grid::kRow2:
        m_row2 = v.I4();
        break;
      case grid::kMaxCols: {
        // A negative count is clamped to 0. It is checked together with the other direction's
        // current count before the table changes.
        const int32_t cols = std::max(0, v.I4());
        RequireHoldable(m_table->rowCount(), cols);
        m_table->setColumnCount(cols);
        break;
      }
      case grid::kMaxRows: {
        const int32_t rows = std::max(0, v.I4());
        RequireHoldable(rows, m_table->columnCount());
        m_table->setRowCount(rows);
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
      // The value written is ignored: any write right-aligns the current cell.
      case grid::kMoneyAlign:
        if (QTableWidgetItem* item = CurrentItem())
          item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
      case grid::kBlockMode:
        m_blockMode = v.Bool();
        break;
      // The editable flag is set or cleared on every cell of the block; other flags stay as they
      // are.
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
      // SelBackColor colours the whole block, while BackColor colours only the current cell.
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
        // The width is given in average character widths of the table's font; for example, 10 at 7
        // px per character gives 70 px. Indexes below 1 are ignored.
        if (a.I4(0) >= 1)
          m_table->setColumnWidth(
              a.I4(0) - 1, static_cast<int>(std::lround(v.R8() * m_table->fontMetrics().averageCharWidth())));
        break;
      case grid::kRowHeight:
        if (a.I4(0) >= 1)
          m_table->setRowHeight(a.I4(0) - 1,
                                static_cast<int>(std::lround(v.R8() * m_table->logicalDpiY() / 72.0)));
        break;
      case grid::kSortKey:
        // Only sort key 1 is kept, so the grid sorts on a single key.
        if (a.I4(0) == 1)
          m_sortKey = v.I4();
        break;
      case grid::kSortKeyOrder:
        if (a.I4(0) == 1)
          m_sortOrder = v.I4();
        break;
      case grid::kEnabled:
        m_table->setEnabled(v.Bool());
        break;
      default:
        break;  // cell type, sort preparation, block selection, colour refresh: nothing to do here
    }
  }

  // Mode 1 turns editing off, mode 2 selects whole rows, mode 3 allows a single selection and mode
  // 4 multiple selection. Any other mode keeps editing on, selects items and uses extended
  // selection.
  void SetOperationMode(int32_t mode) {
    m_table->setEditTriggers(mode == 1 ? QAbstractItemView::NoEditTriggers
                                       : QAbstractItemView::AllEditTriggers);
    m_table->setSelectionBehavior(mode == 2 ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    switch (mode) {
      case 3:
        m_table->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
      case 4:
        m_table->setSelectionMode(QAbstractItemView::MultiSelection);
        break;
      default:
        m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
  }

  QPointer<QTableWidget> m_table;
  const std::shared_ptr<const plat::Clock> m_clock;
  // The cursor starts at (0, 0), which addresses neither a header nor a cell, until the client
  // sets it.
  int32_t m_row = 0, m_col = 0, m_row2 = 0, m_col2 = 0;
  // By default the sort is on column 1, ascending.
  int32_t m_sortKey = 1, m_sortOrder = 0;
  bool m_blockMode = false;
};

}  // namespace

automation::ObjectRef WrapTableWidget(QTableWidget* table, std::shared_ptr<const plat::Clock> clock) {
  if (!table)
    return {};
  if (!clock)  // the system's clock lives as long as the process: no one owns it
    clock = std::shared_ptr<const plat::Clock>(std::shared_ptr<void>(), &plat::SystemClock());
  // Sorting is taken over as soon as the table is wrapped, so a table whose sorting is on stops
  // sorting on writes before the client's first call.
  TakeOverSorting(*table, clock);
  return automation::MakeObject<TableGrid>(table, clock);
}

}  // namespace olvix
