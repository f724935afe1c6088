#pragma once
// The model behind CQuickList: it stores no cells, only the item count the owner set and the header
// items; every cell it is asked for comes from the list's item-info request.
#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace ui {

class CQuickList;

class QuickListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit QuickListModel(CQuickList& list);

  void SetItemCount(int count);
  int ItemCount() const { return m_nItems; }
  // Inserts a header item at `column` (clamped to the end); returns where it went.
  int InsertColumn(int column, const std::u16string& heading, Qt::Alignment alignment);
  Qt::Alignment ColumnAlignment(int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The view's type-ahead: the list's own search (search column, wrapping, case ignored).
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                        Qt::MatchFlags flags) const override;

 private:
  struct Column {
    std::u16string heading;
    Qt::Alignment alignment;
  };
  CQuickList& m_list;
  int m_nItems = 0;
  std::vector<Column> m_columns;
};

}  // namespace ui
