/*
 * Wraps QTableWidget as a read-only report list with set titles, widths and header alignment, no
 * row numbers and rows one text line high. SetRow grows the table and fills cells, Text reads them
 * back, and the mouse overrides report the row under the pointer after the table's own handling.
 */
#include "diagnosis/ui/ReportList.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace diag {

ReportList::ReportList(const std::vector<Column>& columns, QWidget* parent)
    : QTableWidget(0, static_cast<int>(columns.size()), parent), m_columns(columns) {
  QStringList titles;
  for (const Column& c : m_columns)
    titles << c.title;
  setHorizontalHeaderLabels(titles);
  for (int i = 0; i < columnCount(); ++i) {
    setColumnWidth(i, m_columns[static_cast<size_t>(i)].width);
    horizontalHeaderItem(i)->setTextAlignment(m_columns[static_cast<size_t>(i)].alignment);
  }
  verticalHeader()->hide();
  // Rows as tall as a line of text, as a report list draws them.
  verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 4);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
}

void ReportList::SetRow(int row, const std::vector<std::u16string>& texts) {
  // SetRow(5, …) on a 2-row table makes 6 rows and leaves rows 2 to 4 empty; a lower row keeps the
  // count.
  if (row >= rowCount())
    setRowCount(row + 1);
  // Texts past the last column are ignored; columns with no text keep their cells.
  for (int column = 0; column < columnCount() && static_cast<size_t>(column) < texts.size(); ++column) {
    auto* cell = new QTableWidgetItem(QString::fromStdU16String(texts[static_cast<size_t>(column)]));
    cell->setTextAlignment(m_columns[static_cast<size_t>(column)].alignment | Qt::AlignVCenter);
    setItem(row, column, cell);
  }
}

std::u16string ReportList::Text(int row, int column) const {
  const QTableWidgetItem* cell = row >= 0 && row < rowCount() ? item(row, column) : nullptr;
  return cell ? cell->text().toStdU16String() : std::u16string();
}

void ReportList::mouseReleaseEvent(QMouseEvent* event) {
  QTableWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && onClick)
    onClick(indexAt(event->position().toPoint()).row());
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && onDoubleClick)
    onDoubleClick(indexAt(event->position().toPoint()).row());
}

}  // namespace diag
