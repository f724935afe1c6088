#pragma once
// The cells of the standard result window's detail grid: ten rows of eight cells, each with its own
// text, font, colours, alignment, role tag and drop list, as CStdPopupBottomGrid sets them. Joined
// cells are the view's spans; the model keeps the text in the span's first cell.
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <array>
#include <cstdint>

#include "results/window/GridRoles.h"

namespace results {

class DetailGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kRows = 10;
  static constexpr int kColumns = 8;

  struct Cell {
    QString text;
    int tag = 0;
    uint32_t back = 0xFFFFFF;  // 0x00BBGGRR
    uint32_t fore = 0x323232;
    bool label = false;      // label font, centred, bottom border
    bool boldValue = false;  // a value in the label font
    bool alignRight = false;
    bool wrap = false;  // several lines, from the top
    bool dropList = false;
    QStringList items;
    bool button = false;
    QList<TextRun> runs;
  };

  explicit DetailGridModel(QObject* parent = nullptr);

  Cell& At(int row, int column);
  const Cell& At(int row, int column) const;
  // The view is told that a cell (or every cell) changed.
  void Changed(int row, int column);
  void ChangedAll();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::array<Cell, kRows * kColumns> m_cells;
};

}  // namespace results
