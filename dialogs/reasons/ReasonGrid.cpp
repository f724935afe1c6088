/*
 * Shows ReasonGridModel's rows in a two-column table and passes the library's commands on to the
 * model. Each command changes the model first, then ShowAll rebuilds every cell from the model's
 * rows. m_bShowing stays set during that rebuild, so the itemChanged signals raised while cells
 * are created do not write back into the model. A tick the user toggles reaches the model through
 * the row position stored in the cell. A double-click on the text column hands the row's number
 * text and stored text to the dialog.
 */
#include "dialogs/reasons/ReasonGrid.h"

#include <QHeaderView>
#include <QResizeEvent>

#include "dialogs/drugs/GridFont.h"
#include "dialogs/reasons/ReasonRecordDlg.h"
#include "platform/text/Text.h"
#include "ui/messages/QtText.h"

namespace dialogs {

namespace {

const QColor kHeadingColour(223, 223, 223);
const QColor kCellColour(255, 255, 255);

}  // namespace

CReasonGrid::CReasonGrid(std::string dbPath, QWidget* parent)
    : QTableWidget(parent), m_model(std::move(dbPath)) {
  setObjectName(QString::number(kControlId));
  connect(this, &QTableWidget::itemChanged, this, &CReasonGrid::OnItemChanged);
  connect(this, &QTableWidget::cellDoubleClicked, this, &CReasonGrid::OnDClicked);
}

void CReasonGrid::OnSetup() {
  verticalHeader()->hide();
  setFont(GulimGridFont());
  setColumnCount(2);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells are never edited in place: text changes go through the dialog, while the check boxes
  // still toggle because their cells are user-checkable.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab goes on to the library's buttons; the arrows move between the rows.
  setTabKeyNavigation(false);
  setWordWrap(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

  QHeaderView* heading = horizontalHeader();
  heading->setFixedHeight(ReasonGridModel::kHeadingHeight);
  heading->setSectionResizeMode(QHeaderView::Fixed);
  heading->setHighlightSections(false);
  heading->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(223, 223, 223); }"));
  // The two heading cells get empty text and only take the heading colour and centring.
  for (int column = 0; column < 2; ++column) {
    auto* cell = new QTableWidgetItem(QString());
    cell->setTextAlignment(Qt::AlignCenter);
    cell->setBackground(kHeadingColour);
    setHorizontalHeaderItem(column, cell);
  }

  // Rows must be loaded before ShowAll, which sizes the table from the model's row count.
  m_model.LoadRows();
  ShowAll();
}

void CReasonGrid::ApplyColumnWidths() {
  setColumnWidth(0, SharedReasonGridWidths().number);
  // The text column loses the scroll bar's 15 pixels once the model holds 14 rows or more.
  setColumnWidth(1, m_model.TextColumnWidth());
}

void CReasonGrid::ShowRow(int row) {
  const core::ReasonRow& data = m_model.Rows()[static_cast<size_t>(row)];
  // A text with two line feeds gives a height of 20 + 2 × 15 = 50.
  setRowHeight(row, ReasonGridModel::RowHeight(data.text));

  auto* box = new QTableWidgetItem(QString::number(data.number));
  // ItemIsEditable is left out, so only the check state of this cell can change.
  box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  box->setCheckState(data.ticked == 1 ? Qt::Checked : Qt::Unchecked);
  box->setTextAlignment(Qt::AlignCenter);
  box->setBackground(kCellColour);
  // The row position, by which a changed box finds its row.
  box->setData(Qt::UserRole, row);
  setItem(row, 0, box);

  auto* text = new QTableWidgetItem(ui::ToQString(data.text));
  text->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  text->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  text->setBackground(kCellColour);
  setItem(row, 1, text);
}

void CReasonGrid::ShowAll() {
  m_bShowing = true;
  // clearContents keeps the heading items set up in OnSetup.
  clearContents();
  setRowCount(m_model.RowCount());
  ApplyColumnWidths();
  for (int row = 0; row < m_model.RowCount(); ++row)
    ShowRow(row);
  m_bShowing = false;
  viewport()->update();
}

void CReasonGrid::AddReason(const std::u16string& text, bool* added) {
  const bool stored = m_model.AddReason(text);
  // Callers that do not need the result pass no pointer.
  if (added)
    *added = stored;
  if (stored)
    ShowAll();
}

void CReasonGrid::ModifyReason(const std::u16string& numberText, const std::u16string& text) {
  m_model.ModifyReason(numberText, text);
  ShowAll();
}

bool CReasonGrid::ModifyStoredReason(const std::u16string& storedText, const std::u16string& text) {
  const bool modified = m_model.ModifyStoredReason(storedText, text);
  // The grid is redrawn even when the row was not found, and the result is returned for the dialog
  // to act on.
  ShowAll();
  return modified;
}

void CReasonGrid::SelectAll() {
  m_model.SelectAll();
  ShowAll();
}

void CReasonGrid::DeselectAll() {
  m_model.DeselectAll();
  ShowAll();
}

void CReasonGrid::DeleteSelected() {
  m_model.DeleteSelected();
  ShowAll();
}

void CReasonGrid::MoveUp() {
  // The grid is redrawn only when rows actually moved.
  if (m_model.MoveUp())
    ShowAll();
}

void CReasonGrid::MoveDown() {
  if (m_model.MoveDown())
    ShowAll();
}

void CReasonGrid::OnItemChanged(QTableWidgetItem* item) {
  // Column 1 holds no check box, and changes made during ShowAll are not the user's.
  if (m_bShowing || item->column() != 0)
    return;
  bool ok = false;
  const int row = item->data(Qt::UserRole).toInt(&ok);
  // A cell without the stored row position is ignored.
  if (ok)
    m_model.SetTicked(row, item->checkState() == Qt::Checked);
}

void CReasonGrid::OnDClicked(int row, int column) {
  // A double-click on column 0 only toggles or selects, and nothing is handed over before
  // SetDialog or for rows outside the model.
  if (column <= 0 || !m_pDlg || row < 0 || row >= m_model.RowCount())
    return;
  const QTableWidgetItem* label = item(row, 0);
  // The stored text itself: the row is found by it when the change is stored.
  m_pDlg->EditRegisteredRow(label ? ui::FromQString(label->text()) : std::u16string(),
                            m_model.Rows()[static_cast<size_t>(row)].text);
}

void CReasonGrid::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  if (columnCount() < 2)
    return;  // not set up yet
  ReasonGridWidths& widths = SharedReasonGridWidths();
  // For example, a contents width of 723 minus the 50-pixel number column gives 673; the value is
  // written to the shared pair, so other grids use it when they next apply their widths.
  widths.text = contentsRect().width() - widths.number;
  ApplyColumnWidths();
}

}  // namespace dialogs
