#pragma once
// A report list with weighted column set-up, row appending and sorting by header click: the first
// click on a column sorts it descending, the next ascending, and so on. Sorting is stable and works
// on the rows' item data: rows with equal item data keep their order.
#include <QTableView>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ui/controls/ExListModel.h"

namespace ui {

// An owner's comparison of two rows, given their item data: negative, zero or positive, as for an
// ascending order; the list applies the column's direction.
using ExListCompare = std::function<int(std::intptr_t itemData1, std::intptr_t itemData2)>;

struct ExListColumnSetup {
  std::u16string heading;
  int relativeWidth = 1;
  Qt::Alignment alignment = Qt::AlignLeft;
  int sortType = 2;       // CExListCtrl::kSortNumeric, kSortText, kSortOwn
  ExListCompare compare;  // for kSortOwn; none: the column does not sort
};

class CExListCtrl : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kSortNumeric = 1;
  static constexpr int kSortText = 2;
  static constexpr int kSortOwn = 3;
  static constexpr int kCheckColumnExtra = 9;  // pixels beside the check mark in column 0

  explicit CExListCtrl(QWidget* parent = nullptr);

  // Replaces the columns and shares the viewport width less a scroll bar among them by their relative
  // widths; the last column takes the rest. With check boxes, column 0 is the check mark + 9 pixels.
  void SetColumns(std::span<const ExListColumnSetup> columns, bool checkBoxes);
  // With `on`, the columns are shared out again whenever the list's width changes (a list set up before
  // its window was laid out gets its widths once it has its size).
  void SetColumnsFitted(bool on);
  // Each column as wide as its contents and its heading, the last one at least as wide as what is left
  // of the list's width, so that the columns reach the list's right edge; the last one keeps reaching it
  // when the list's width changes, until the columns are set up again.
  void FitColumnsToContents();
  // Appends a row with `text` in column 0, unchecked; returns its index.
  int AddRow(const std::u16string& text);

  int GetItemCount() const { return m_model.RowCount(); }
  bool SetItemText(int row, int column, const std::u16string& text);
  std::u16string GetItemText(int row, int column) const { return m_model.GetItemText(row, column); }
  bool SetItemData(int row, std::intptr_t data) { return m_model.SetItemData(row, data); }
  std::intptr_t GetItemData(int row) const;
  bool SetCheck(int row, bool checked) { return m_model.SetCheck(row, checked); }
  bool GetCheck(int row) const;
  void DeleteAllItems() { m_model.DeleteAllItems(); }

  void SetSortingOff(bool off) { m_bSortingOff = off; }
  int GetSortColumn() const { return m_nSortColumn; }
  // A header click: unless sorting is off, negates the column's direction and sorts by it.
  void OnColumnClick(int column);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The viewport's width also changes when the vertical scroll bar comes or goes.
  bool viewportEvent(QEvent* event) override;

  // The built-in comparison of two rows by `column`: equal item data compare equal; otherwise their
  // texts, as integers (kSortNumeric) or by UTF-16 code unit (kSortText); other types compare equal.
  static int CompareRows(const ExListModel::Row& a, const ExListModel::Row& b, int column, int sortType);

 private:
  struct ColumnSort {
    int direction = 1;
    int type = kSortText;
    ExListCompare compare;
  };

  void FitColumns();
  // The last column: its contents' width, or what the others leave of the viewport when that is more.
  void FillWithLastColumn();

  ExListModel m_model;
  std::vector<ColumnSort> m_sorts;
  std::vector<int> m_weights;  // the relative widths of the columns set last
  bool m_bCheckBoxes = false;
  bool m_bFitted = false;
  bool m_bContentsFitted = false;  // FitColumnsToContents ran since the columns were set up
  int m_nLastContentsWidth = 0;    // the last column's own width then
  int m_nSortColumn = -1;
  bool m_bSortingOff = false;
};

}  // namespace ui
