#pragma once
// A grid whose cells wrap their text over several lines, each row as tall as its tallest cell. The
// owner sizes it, names and widths its columns, fills the cells and reads back the selected row; a
// left press anywhere in the control is reported to the owner as `command` (control id, code 1).
//
// Scrolling is per pixel: a vertical line is one row (the first visible row going down, the row
// above it going up), a horizontal line 25 pixels. Text is drawn literally ("&" is an ampersand).
#include <QTableView>

#include <map>
#include <string>

#include "ui/controls/MultilineListModel.h"

namespace ui {

class CMultilineList : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kNotifyPress = 1;  // notification code of a press
  static constexpr int kLineWidth = 25;   // horizontal scroll line, pixels

  explicit CMultilineList(QWidget* parent = nullptr);

  void SetDlgCtrlID(int id) { m_nID = id; }
  int GetDlgCtrlID() const { return m_nID; }

  void SetSize(int columns, int rows);
  void SetColHeading(int column, const std::u16string& text);
  // Width 0 hides the column.
  void SetColWidth(int column, int width);
  // The width a column needs to show `text` on one line, in the list's font (cell margins and grid
  // line included); a heading is measured in the heading's font.
  int WidthForText(const std::u16string& text) const;
  int WidthForHeading(const std::u16string& text) const;
  void SetCellText(int column, int row, const std::u16string& text);
  // " " for a cell never set.
  std::u16string GetCellText(int column, int row) const;
  int GetColumnCount() const { return m_model.ColumnCount(); }
  int GetRowCount() const { return m_model.RowCount(); }
  int GetSelectedRow() const { return m_nSelRow; }  // -1: none

 signals:
  // The owner's notification (control id, kNotifyPress), posted after every left press once the
  // selection is updated; also for a press that hit no row.
  void command(int id, int code);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ApplyColumns();
  void ClearRowHeights();
  void RecalcRowHeights();
  int MeasureRow(int row) const;
  void ScrollRowIntoView(int row);
  void OnVerticalAction(int action);
  void OnSectionResized(int column, int oldWidth, int newWidth);
  void UpdateHeaderFont();

  MultilineListModel m_model;
  std::map<int, int> m_rowHeights;  // row -> height in pixels, filled lazily
  int m_nSelRow = -1;
  int m_nID = 0;
  bool m_bApplyingColumns = false;  // our own width changes are not user drags
};

}  // namespace ui
