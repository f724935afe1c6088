#pragma once
// A report list that stores no cell data: the owner sets the item count, and for every cell the list
// draws, every text it needs and every tooltip, it asks the owner's item-info provider to fill its one
// reused record (WM_QL_ITEMINFO). It draws each cell itself (check box, image, one- or two-part text,
// colours) and adds a navigation column (a focused cell moved with Left and Right), click reports
// and a header right-click report, as the signals below.
//
// A list without a provider shows empty cells in default colours. Text is drawn literally.
#include <QTableView>

#include <functional>
#include <string>
#include <string_view>

#include "ui/controls/QuickListItemInfo.h"

namespace ui {

class QuickListModel;

class CQuickList : public QTableView {
  Q_OBJECT
 public:
  // Extended styles.
  static constexpr unsigned kExGridLines = 0x0001;
  static constexpr unsigned kExCheckBoxes = 0x0004;
  static constexpr unsigned kExFullRowSelect = 0x0020;
  // Cell parts for RedrawCellPart.
  static constexpr int kPartCell = 0;
  static constexpr int kPartCheckBox = 1;
  static constexpr int kPartImage = 2;
  static constexpr int kPartText = 3;
  // Search column values besides a column index.
  static constexpr int kSearchNavigationColumn = -1;
  static constexpr int kSearchOff = -2;
  static constexpr int kMaxToolTip = 80;  // characters

  // Fills the record (WM_QL_ITEMINFO); item, subitem, selected, hot, image list and text format are
  // set, the other fields reset (the kept ones keep what the owner last put there).
  using ItemInfoProvider = std::function<void(QuickListItemInfo& info)>;

  explicit CQuickList(QWidget* parent = nullptr);
  ~CQuickList() override;

  void SetItemInfoProvider(ItemInfoProvider provider) { m_provider = std::move(provider); }
  // The reused record, for an owner that sets its kept fields ahead of the requests.
  QuickListItemInfo& ItemInfoRecord() { return m_info; }

  int InsertColumn(int column, const std::u16string& heading, Qt::Alignment alignment, int width);
  int GetColumnCount() const;
  void SetItemCount(int count);
  int GetItemCount() const;
  void SetExtendedStyle(unsigned style);
  unsigned GetExtendedStyle() const { return m_exStyle; }
  void SetShowSelectionAlways(bool on);
  void SetSmallImageList(const QuickListImageList* images) { m_pSmallImages = images; }
  void SetHotItem(int item);
  int GetHotItem() const { return m_nHotItem; }

  void SetSearchColumn(int column) { m_nSearchColumn = column; }
  void EnableNavigation(bool on) { m_bNavigation = on; }
  bool NavigationEnabled() const { return m_bNavigation; }
  int GetNavigationColumn() const { return m_nNavColumn; }
  void SetEmptyListText(const std::u16string& text);

  // Resets the record, sets what the list knows of the cell, asks the provider, returns the record.
  virtual const QuickListItemInfo& GetItemInfo(int item, int subitem);

  // Invalidates (without erasing) a part of the cells of rows first..last in `column`, clipped to
  // the visible rows: the union of the part in the first and the last of them.
  void RedrawCellPart(int part, int firstRow, int lastRow, int column);
  void RedrawImages(int firstRow, int lastRow, int column);
  // The rectangle RedrawCellPart invalidates (viewport coordinates); empty when nothing would be.
  QRect CellPartRegion(int part, int firstRow, int lastRow, int column);
  // A part of one cell as the cell is drawn (viewport coordinates).
  QRect CellPartRect(int part, int item, int column);

  // Moves the navigation column, when navigation is on and the column exists, unless the owner
  // refuses (qlNavigate); the column is scrolled into view.
  void SetNavigationColumn(int column);

  // Type-ahead: the first item from `start` (0 when beyond the end), wrapping once, whose text in
  // the search column begins with `prefix`, case ignored; -1 when none or the search is off.
  int FindItem(std::u16string_view prefix, int start);
  // The cell's tooltip, at most kMaxToolTip characters; empty: none.
  std::u16string ToolTipText(int item, int subitem);

 signals:
  void qlNavigate(ui::QlNavigate& request);         // WM_QL_NAVIGATE (3004), direct connections only
  void qlClick(const ui::QlClick& click);           // WM_QL_CLICK (3005)
  void qlHeaderMenu(const ui::QlHeaderMenu& menu);  // WM_QL_HEADERMENU (3006)

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  friend class QuickListDelegate;
  QRect CellRect(int item, int column) const;
  bool FullRowSelect() const { return (m_exStyle & kExFullRowSelect) != 0; }
  void ScrollColumnIntoView(int column);
  void OnHeaderMenu(const QPoint& pos);

  QuickListModel* m_model;
  ItemInfoProvider m_provider;
  QuickListItemInfo m_info;
  const QuickListImageList* m_pSmallImages = nullptr;
  unsigned m_exStyle = 0;
  bool m_bShowSelAlways = false;
  int m_nHotItem = -1;
  int m_nSearchColumn = kSearchNavigationColumn;
  bool m_bNavigation = true;
  int m_nNavColumn = 0;
  std::u16string m_strEmptyText;
  bool m_bAfterDoubleClick = false;  // the release that ends a double click is no click
};

}  // namespace ui
