#include "dialogs/drugs/DrugGridStyle.h"

#include <QHeaderView>

#include "dialogs/drugs/GridFont.h"

namespace dialogs {

void SetUpDrugGrid(QTableWidget& grid, std::initializer_list<int> widths,
                   std::initializer_list<const char*> headings, int headingHeight) {
  grid.verticalHeader()->hide();
  grid.setFont(GulimGridFont());
  grid.setColumnCount(static_cast<int>(widths.size()));
  grid.setSelectionBehavior(QAbstractItemView::SelectRows);
  grid.setSelectionMode(QAbstractItemView::SingleSelection);
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab goes on to the dialog's other controls; the arrows move between the rows.
  grid.setTabKeyNavigation(false);
  QHeaderView* heading = grid.horizontalHeader();
  heading->setFixedHeight(headingHeight);
  heading->setHighlightSections(false);
  heading->setFont(GulimGridFont());
  heading->setStyleSheet(QStringLiteral(
      "QHeaderView::section { color: rgb(50, 50, 50); background-color: rgb(223, 223, 223); }"));
  int column = 0;
  for (const int width : widths)
    grid.setColumnWidth(column++, width);
  column = 0;
  for (const char* text : headings) {
    auto* cell = new QTableWidgetItem(QString::fromUtf8(text));
    cell->setTextAlignment(Qt::AlignCenter);
    cell->setForeground(kDrugGridText);
    cell->setBackground(kDrugGridHeading);
    grid.setHorizontalHeaderItem(column++, cell);
  }
}

QTableWidgetItem* DrugGridCell(const QString& text, Qt::Alignment alignment) {
  auto* cell = new QTableWidgetItem(text);
  cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  cell->setTextAlignment(alignment);
  cell->setForeground(kDrugGridText);
  cell->setBackground(Qt::white);
  // A drug name longer than its column is cut with an ellipsis; the whole of it is the cell's tip.
  cell->setToolTip(text);
  return cell;
}

}  // namespace dialogs
