#pragma once
// A list in report style as the pages use it: fixed columns with their widths and alignment, whole rows
// selected one at a time, grid lines, read-only. Clicks report the row under the pointer, -1 when the
// click hit no row.
#include <QTableWidget>

#include <functional>
#include <string>
#include <vector>

namespace diag {

class ReportList : public QTableWidget {
 public:
  struct Column {
    QString title;
    int width;
    Qt::Alignment alignment;
  };

  ReportList(const std::vector<Column>& columns, QWidget* parent);

  // Sets the texts of a row, adding rows up to it.
  void SetRow(int row, const std::vector<std::u16string>& texts);
  // The text of a cell; empty for a cell that does not exist.
  std::u16string Text(int row, int column) const;

  std::function<void(int row)> onClick;
  std::function<void(int row)> onDoubleClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::vector<Column> m_columns;
};

}  // namespace diag
