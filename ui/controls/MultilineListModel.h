#pragma once
// The sparse grid behind CMultilineList: only the columns and cells that were set are stored. A column
// never set reads as width 100 and heading " ", a cell never set as " ".
#include <QAbstractTableModel>

#include <map>
#include <string>
#include <utility>

namespace ui {

class MultilineListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Column {
    int width = 100;
    std::u16string heading = u" ";
  };

  using QAbstractTableModel::QAbstractTableModel;

  int ColumnCount() const { return m_nCols; }
  int RowCount() const { return m_nRows; }
  // Stores the new size; cells outside it and column records at or beyond the column count go.
  void SetSize(int columns, int rows);

  Column GetColumn(int column) const;
  // Both return false when the column already had this heading or width.
  bool SetColHeading(int column, const std::u16string& text);
  bool SetColWidth(int column, int width);

  const std::u16string& GetCellText(int column, int row) const;
  // False when the cell already held this text.
  bool SetCellText(int column, int row, const std::u16string& text);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  int m_nCols = 0;
  int m_nRows = 0;
  std::map<int, Column> m_columns;
  std::map<std::pair<int, int>, std::u16string> m_cells;  // (column, row) -> text
};

}  // namespace ui
