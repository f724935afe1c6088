/*
 * Lists g_drugPairs in the pop-up's upper grid, numbered from 1, and sends the text of the current
 * name cell to the pop-up's search box.
 */
#include "dialogs/drugs/DrugTopGrid.h"

#include "dialogs/drugs/DrugGridStyle.h"
#include "dialogs/drugs/PopDrugInfoDlg.h"
#include "results/standard/DrugItems.h"
#include "ui/messages/QtText.h"

namespace dialogs {

CDrugTopGrid::CDrugTopGrid(QWidget* parent) : QTableWidget(parent) {
  setObjectName(QString::number(kControlId));
  connect(this, &QTableWidget::currentCellChanged, this,
          [this](int row, int column, int, int) { OnCellChange(row, column); });
}

void CDrugTopGrid::OnSetup() {
  if (!g_pPopDrugInfoDlg)
    return;
  SetUpDrugGrid(*this, {40, 180, 180}, {"", "입력약품", "복용약품"}, kHeadingHeight);
  // The rows are sized here already; Fill then puts in their cells.
  setRowCount(static_cast<int>(results::g_drugPairs.size()));
}

void CDrugTopGrid::Fill() {
  const auto& pairs = results::g_drugPairs;
  setRowCount(static_cast<int>(pairs.size()));
  for (int row = 0; row < rowCount(); ++row) {
    const results::CDrugPair& pair = pairs[static_cast<size_t>(row)];
    // Row 0 shows 1 and row 1 shows 2: the number is a position, not an id.
    setItem(row, 0, DrugGridCell(QString::number(row + 1), Qt::AlignCenter));
    setItem(row, 1, DrugGridCell(ui::ToQString(pair.first.m_strName)));
    setItem(row, 2, DrugGridCell(ui::ToQString(pair.second.m_strName)));
  }
}

void CDrugTopGrid::OnCellChange(int row, int column) {
  // Column 0, the number, sends nothing; only the two name columns do.
  if (!g_pPopDrugInfoDlg || row < 0 || row >= rowCount() || (column != 1 && column != 2))
    return;
  // A row with no cell yet, as between OnSetup and Fill, sends nothing.
  if (const QTableWidgetItem* cell = item(row, column))
    g_pPopDrugInfoDlg->SetSearchText(ui::FromQString(cell->text()));
}

}  // namespace dialogs
