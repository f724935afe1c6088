/*
 * Lists g_drugItems in the lower grid of the drug search pop-up and passes the chosen hit's code
 * to the pop-up registered in g_pPopDrugInfoDlg. OnSetup builds the columns only while that
 * pointer is set. Fill rebuilds the rows, and each later row change passes its code on.
 */
#include "dialogs/drugs/DrugBottomGrid.h"

#include "dialogs/drugs/DrugGridStyle.h"
#include "dialogs/drugs/PopDrugInfoDlg.h"
#include "results/standard/DrugItems.h"
#include "ui/messages/QtText.h"

namespace dialogs {

CDrugBottomGrid::CDrugBottomGrid(QWidget* parent) : QTableWidget(parent) {
  setObjectName(QString::number(kControlId));
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
    // The signal also fires when only the column moves within a row; only a new row sends a code.
    if (row != previousRow)
      OnRowChange(row);
  });
}

void CDrugBottomGrid::OnSetup() {
  if (!g_pPopDrugInfoDlg)
    return;
  SetUpDrugGrid(*this, {120, 160, 120}, {"약품코드", "약품명", "성분코드"}, kHeadingHeight);
  setRowCount(0);
}

void CDrugBottomGrid::Fill() {
  const auto& items = results::g_drugItems;
  clearContents();
  setRowCount(static_cast<int>(items.size()));
  if (items.empty()) {
    viewport()->update();
    return;
  }
  for (int row = 0; row < rowCount(); ++row) {
    const results::CDrugItem& item = items[static_cast<size_t>(row)];
    setItem(row, 0, DrugGridCell(ui::ToQString(item.m_strCode)));
    setItem(row, 1, DrugGridCell(ui::ToQString(item.m_strName)));
    setItem(row, 2, DrugGridCell(ui::ToQString(item.m_strIngredient)));
  }
  // The first hit's code goes into the code box at once, before the user picks a row.
  if (g_pPopDrugInfoDlg)
    g_pPopDrugInfoDlg->SetDrugCode(items.front().m_strCode);
}

void CDrugBottomGrid::OnRowChange(int row) {
  const auto& items = results::g_drugItems;
  // Bounds are checked against both the grid and g_drugItems, since either one can be the shorter.
  if (!g_pPopDrugInfoDlg || row < 0 || row >= rowCount() || row >= static_cast<int>(items.size()))
    return;
  g_pPopDrugInfoDlg->SetDrugCode(items[static_cast<size_t>(row)].m_strCode);
}

}  // namespace dialogs
