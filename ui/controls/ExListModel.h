#pragma once
// The rows of CExListCtrl: per row the texts of its columns, the owner's item data and, in a list
// with check boxes, the check state of column 0.
#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui {

class ExListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Row {
    std::vector<std::u16string> texts;
    std::intptr_t data = 0;
    bool checked = false;
  };
  struct Header {
    std::u16string text;
    Qt::Alignment alignment;
  };

  using QAbstractTableModel::QAbstractTableModel;

  // Replaces the columns; the rows stay.
  void SetColumns(std::vector<Header> headers);
  void SetCheckBoxes(bool on);
  bool CheckBoxes() const { return m_bCheckBoxes; }

  int AddRow(const std::u16string& text);
  int RowCount() const { return static_cast<int>(m_rows.size()); }
  const Row& GetRow(int row) const { return m_rows[row]; }
  bool SetItemText(int row, int column, const std::u16string& text);
  std::u16string GetItemText(int row, int column) const;
  bool SetItemData(int row, std::intptr_t data);
  bool SetCheck(int row, bool checked);
  void DeleteAllItems();
  // Reorders the rows stably by `less`; selection and current row follow their rows.
  void SortRows(const std::function<bool(const Row&, const Row&)>& less);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }

  std::vector<Header> m_headers;
  std::vector<Row> m_rows;
  bool m_bCheckBoxes = false;
};

}  // namespace ui
