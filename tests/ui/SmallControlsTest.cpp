/*
 * Tests CExListCtrl, CCheckComboBox, a fake web view and ParseRequestHeaders. The list tests
 * install a style with a fixed 17-pixel scroll bar and size the list so its viewport is exactly
 * 500 wide, which makes the shared column widths exact. They cover weight-based column sharing,
 * fitting columns to their contents, and header-click sorting by text, number or an own compare on
 * item data, where the first click on a column sorts descending. The combo tests check the
 * comma-joined text of checked items and toggling inside the open popup, which stays open. The
 * last two tests check that the fake records each navigation and that header text is split into
 * name/value pairs.
 */
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "tests/ui/support/FakeWebView.h"
#include "tests/ui/support/WidgetApp.h"
#include "ui/controls/CheckComboBox.h"
#include "ui/controls/ExListCtrl.h"
#include "ui/controls/WebRequestHeaders.h"

using ui::CCheckComboBox;
using ui::CExListCtrl;
using ui::ExListColumnSetup;

namespace {

// A style whose vertical scroll bar is 17 pixels wide.
class Bar17Style : public QProxyStyle {
 public:
  // Only the scroll bar extent is replaced; every other metric comes from the base style.
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_ScrollBarExtent)
      return 17;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

class ExListCtrlTest : public ::testing::Test, tvxtest::WithWidgetApp {
 protected:
  ExListCtrlTest() {
    // The style is set before the list is shown and sized. The extra two frame widths make the
    // viewport exactly 500, which the first test asserts.
    m_list.setStyle(&m_style);
    m_list.show();
    m_list.resize(500 + 2 * m_list.frameWidth(), 300);
  }

  std::vector<std::u16string> Column(int column) {
    std::vector<std::u16string> texts;
    for (int row = 0; row < m_list.GetItemCount(); ++row)
      texts.push_back(m_list.GetItemText(row, column));
    return texts;
  }
  void ClickHeader(int column) {
    QHeaderView* header = m_list.horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  }
  // Rows of (column 0, column 1) with distinct item data.
  void Fill(const std::vector<std::pair<std::u16string, std::u16string>>& rows, bool distinctData = true) {
    for (const auto& [first, second] : rows) {
      // Item data follows the row AddRow returns, giving 1, 2, 3... in insertion order; with
      // distinctData false every row gets 0.
      const int row = m_list.AddRow(first);
      m_list.SetItemText(row, 1, second);
      m_list.SetItemData(row, distinctData ? row + 1 : 0);
    }
  }

  // Declared before the list, so it is built earlier and destroyed later than the list that uses
  // it.
  Bar17Style m_style;
  CExListCtrl m_list;
};

// The weights 10, 10, 20 and 30 sum to 70.
const std::vector<ExListColumnSetup> kLogColumns = {
    {u"로그시각", 10, Qt::AlignLeft, CExListCtrl::kSortText, nullptr},
    {u"코드", 10, Qt::AlignLeft, CExListCtrl::kSortNumeric, nullptr},
    {u"내용", 20, Qt::AlignHCenter, CExListCtrl::kSortText, nullptr},
    {u"메세지", 30, Qt::AlignRight, CExListCtrl::kSortText, nullptr},
};

TEST_F(ExListCtrlTest, SetColumnsSharesTheViewportLessTheScrollBarByRelativeWidth) {
  ASSERT_EQ(m_list.viewport()->width(), 500);
  const int checkColumn = m_list.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &m_list) + 9;
  struct Case {
    bool checkBoxes;
    std::vector<int> widths;
  };
  // 500 less the 17-pixel scroll bar leaves 483: 483*10/70 gives 69, 483*20/70 gives 138,
  // 483*30/70 gives 207, and 69+69+138+207 = 483. With check boxes, column 0 becomes the indicator
  // width plus 9, and the last column takes the rest.
  const Case cases[] = {
      {false, {69, 69, 138, 207}},
      {true, {checkColumn, 69, 138, 483 - checkColumn - 69 - 138}},
  };
  for (const Case& c : cases) {
    m_list.SetColumns(kLogColumns, c.checkBoxes);
    // The widths are checked after a row is added and all rows are deleted, so neither step may
    // change them.
    m_list.AddRow(u"x");
    m_list.DeleteAllItems();
    ASSERT_EQ(m_list.model()->columnCount(), 4);
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(m_list.columnWidth(column), c.widths[column]) << c.checkBoxes << " column " << column;
    const int row = m_list.AddRow(u"12:00:00");
    EXPECT_EQ(row, m_list.GetItemCount() - 1);
    // Only lists set up with check boxes give their rows check-state data; new rows start
    // unchecked.
    EXPECT_EQ(m_list.model()->data(m_list.model()->index(row, 0), Qt::CheckStateRole).isValid(),
              c.checkBoxes);
    EXPECT_FALSE(m_list.GetCheck(row));
  }
  EXPECT_EQ(m_list.model()->headerData(2, Qt::Horizontal).toString(), "내용");
  EXPECT_EQ(m_list.model()->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignHorizontal_Mask,
            Qt::AlignRight);
  EXPECT_TRUE(m_list.showGrid());
  EXPECT_EQ(m_list.selectionBehavior(), QAbstractItemView::SelectRows);
}

// Fitted to their contents, the columns still reach the list's right edge, also after the list's width
// changed: the last one takes what is left, but never less than its own contents.
TEST_F(ExListCtrlTest, ColumnsFittedToTheirContentsReachTheRightEdge) {
  const auto total = [this] {
    int sum = 0;
    for (int column = 0; column < m_list.model()->columnCount(); ++column)
      sum += m_list.columnWidth(column);
    return sum;
  };
  m_list.SetColumns(kLogColumns, false);
  Fill({{u"12:00:00", u"1"}, {u"12:00:01", u"22"}});
  m_list.FitColumnsToContents();
  EXPECT_EQ(total(), m_list.viewport()->width());
  EXPECT_LT(m_list.columnWidth(0), 200) << "the others fit their contents";
  // Widening the list must widen the last column so that the sum still matches the new viewport.
  m_list.resize(800 + 2 * m_list.frameWidth(), 300);
  EXPECT_EQ(total(), m_list.viewport()->width());

  // A last column whose contents are wider than what is left keeps its contents' width.
  m_list.SetItemText(0, 3, std::u16string(300, u'가'));
  m_list.FitColumnsToContents();
  EXPECT_GT(total(), m_list.viewport()->width());
  EXPECT_GE(m_list.columnWidth(3), static_cast<QAbstractItemView&>(m_list).sizeHintForColumn(3));

  // Columns set up again are shared by their weights; the last one no longer follows the width.
  m_list.SetColumns(kLogColumns, false);
  const int last = m_list.columnWidth(3);
  m_list.resize(500 + 2 * m_list.frameWidth(), 300);
  EXPECT_EQ(m_list.columnWidth(3), last);
}

TEST_F(ExListCtrlTest, HeaderClicksSortDescendingThenAscending) {
  m_list.SetColumns(kLogColumns, false);
  Fill({{u"b", u"9"}, {u"c", u"100"}, {u"a", u"10"}, {u"B", u"-3"}});
  using Texts = std::vector<std::u16string>;
  // Text order is by UTF-16 code unit, so the uppercase "B" sorts below every lowercase letter.
  ClickHeader(0);
  EXPECT_EQ(Column(0), (Texts{u"c", u"b", u"a", u"B"})) << "first click: descending, by code unit";
  ClickHeader(0);
  EXPECT_EQ(Column(0), (Texts{u"B", u"a", u"b", u"c"}));
  EXPECT_EQ(m_list.GetSortColumn(), 0);
  ClickHeader(1);
  EXPECT_EQ(Column(1), (Texts{u"100", u"10", u"9", u"-3"})) << "numbers, descending";
  ClickHeader(1);
  // Column 1 compares as numbers: -3 < 9 < 10 < 100, where a text sort would put "10" before "9".
  EXPECT_EQ(Column(1), (Texts{u"-3", u"9", u"10", u"100"})) << "\"10\" after \"9\"";
  EXPECT_EQ(Column(0), (Texts{u"B", u"b", u"a", u"c"})) << "rows move whole";
}

TEST_F(ExListCtrlTest, RowsWithEqualItemDataKeepTheirOrder) {
  m_list.SetColumns(kLogColumns, false);
  // With every row's item data at 0, neither header click below reorders the rows; they stay in
  // insertion order.
  Fill({{u"b", u"2"}, {u"c", u"3"}, {u"a", u"1"}}, false);
  ClickHeader(0);
  ClickHeader(1);
  EXPECT_EQ(Column(0), (std::vector<std::u16string>{u"b", u"c", u"a"}));

  // Equal numbers compare equal: a stable sort keeps their order. (New columns start ascending again.)
  m_list.DeleteAllItems();
  m_list.SetColumns(kLogColumns, false);
  Fill({{u"x", u"5"}, {u"y", u"05"}, {u"z", u"1"}, {u"w", u"5"}});
  ClickHeader(1);
  ClickHeader(1);
  // 5 and "05" compare equal as numbers, so x, y and w keep their insertion order after z.
  EXPECT_EQ(Column(0), (std::vector<std::u16string>{u"z", u"x", u"y", u"w"}));
}

TEST_F(ExListCtrlTest, OwnCompareFunctionsSortAndTheirAbsenceOrSortingOffLeavesTheOrder) {
  std::vector<ExListColumnSetup> columns = {
      {u"own", 10, Qt::AlignLeft, CExListCtrl::kSortOwn,
       [](std::intptr_t a, std::intptr_t b) {
         // Rows compare by item data modulo 10: data 13, 21, 32 give texts "3", "1", "2" and ranks
         // 3, 1, 2.
         return a % 10 < b % 10 ? -1 : a % 10 > b % 10 ? 1 : 0;
       }},
      {u"none", 10, Qt::AlignLeft, CExListCtrl::kSortOwn, nullptr},
  };
  m_list.SetColumns(columns, false);
  for (int data : {13, 21, 32}) {
    const int row = m_list.AddRow(std::u16string(1, u'0' + data % 10));
    m_list.SetItemData(row, data);
  }
  using Texts = std::vector<std::u16string>;
  // The "none" column has kSortOwn but no compare function, so clicking it leaves the rows as they
  // are.
  ClickHeader(1);
  EXPECT_EQ(Column(0), (Texts{u"3", u"1", u"2"}));
  ClickHeader(0);
  EXPECT_EQ(Column(0), (Texts{u"3", u"2", u"1"}));
  ClickHeader(0);
  EXPECT_EQ(Column(0), (Texts{u"1", u"2", u"3"}));
  m_list.SetSortingOff(true);
  // A third click would sort descending to 3, 2, 1; with sorting off the order stays 1, 2, 3.
  ClickHeader(0);
  EXPECT_EQ(Column(0), (Texts{u"1", u"2", u"3"}));
}

TEST_F(ExListCtrlTest, TheSelectionFollowsItsRowThroughASort) {
  m_list.SetColumns(kLogColumns, false);
  Fill({{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}});
  m_list.selectRow(0);
  ClickHeader(0);
  const QModelIndexList selected = m_list.selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  // Row 0 ("a") moves to row 2 in the descending sort, and the selection moves with it.
  EXPECT_EQ(selected[0].row(), 2);
}

class CheckComboBoxTest : public ::testing::Test, tvxtest::WithWidgetApp {
 protected:
  CheckComboBoxTest() {
    // This ID comes back as the first argument of each command signal.
    m_combo.SetDlgCtrlID(1146);
    for (const char16_t* item : {u"999", u"1999", u"2999", u"3999"})
      m_combo.AddString(item);
    m_combo.show();
  }
  CCheckComboBox m_combo;
};

TEST_F(CheckComboBoxTest, TheTextJoinsTheCheckedItemsInListOrder) {
  EXPECT_EQ(m_combo.GetWindowText(), u"");
  EXPECT_EQ(m_combo.currentIndex(), -1);
  struct Case {
    std::vector<int> checked;
    std::u16string text;
  };
  const Case cases[] = {
      {{2, 0}, u"999, 2999"},
      {{3}, u"3999"},
      {{1, 2, 3, 0}, u"999, 1999, 2999, 3999"},
      {{}, u""},
  };
  for (const Case& c : cases) {
    m_combo.SetCheckAll(false);
    // SetCheck returns 0 on success. The text lists checked items in list order, not in the order
    // they were checked, joined by ", ".
    for (int index : c.checked)
      EXPECT_EQ(m_combo.SetCheck(index, true), 0);
    EXPECT_EQ(m_combo.GetWindowText(), c.text);
    for (int index = 0; index < m_combo.count(); ++index)
      EXPECT_EQ(m_combo.GetItemData(index) != 0, std::count(c.checked.begin(), c.checked.end(), index) == 1);
  }
  // Index 4 is past the four items, so SetCheck returns kError; GetItemData(-1) returns it too.
  EXPECT_EQ(m_combo.SetCheck(4, true), CCheckComboBox::kError);
  EXPECT_EQ(m_combo.GetItemData(-1), CCheckComboBox::kError);
}

TEST_F(CheckComboBoxTest, APressOrSpaceInTheOpenListTogglesOneItemAndKeepsTheListOpen) {
  QSignalSpy spy(&m_combo, &CCheckComboBox::command);
  m_combo.showPopup();
  QAbstractItemView* list = m_combo.view();
  ASSERT_TRUE(list->isVisible());
  const QPoint second = list->visualRect(list->model()->index(1, 0)).center();

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
  EXPECT_TRUE(list->isVisible()) << "the list stays open";
  // The click toggles item 1 and emits one command carrying the ID and kNotifySelChange, while the
  // popup stays open.
  EXPECT_EQ(m_combo.GetItemData(1), 1);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.last().at(0).toInt(), 1146);
  EXPECT_EQ(spy.last().at(1).toInt(), CCheckComboBox::kNotifySelChange);

  list->setCurrentIndex(list->model()->index(3, 0));
  // Space toggles the current item of the open list just as a click does.
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(m_combo.GetItemData(3), 1);
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(m_combo.GetWindowText(), u"1999, 3999");

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
  EXPECT_EQ(m_combo.GetItemData(1), 0);
  EXPECT_EQ(spy.count(), 3);
  // Toggling never makes an item the combo's current index.
  EXPECT_EQ(m_combo.currentIndex(), -1) << "no item becomes the selection";
  m_combo.hidePopup();
}

TEST(WebView, TheFakeRecordsEachNavigation) {
  tvxtest::EnsureWidgetApp();
  tvxtest::FakeWebView fake;
  ui::IWebView& view = fake;
  EXPECT_EQ(view.Widget(), &fake);
  // The length form keeps the embedded NUL, so all 7 bytes must reach the recorded post data.
  const std::string post("a=1&b=\0x", 7);
  view.Navigate(u"https://example.test/st/page.do?div=DUR", 0, u"", post,
                u"Content-Type: application/x-www-form-urlencoded\r\n");
  view.Navigate(u"https://example.test/", 0, u"", "", u"");
  ASSERT_EQ(fake.navigations.size(), 2u);
  EXPECT_EQ(fake.navigations[0].url, u"https://example.test/st/page.do?div=DUR");
  EXPECT_EQ(fake.navigations[0].postData, post);
  EXPECT_EQ(fake.navigations[0].headers, u"Content-Type: application/x-www-form-urlencoded\r\n");
  EXPECT_TRUE(fake.navigations[1].postData.empty());
}

TEST(WebView, RequestHeaderLinesSplitIntoNamesAndValues) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char16_t* text;
    Headers headers;
  };
  // Lines end in CRLF or LF. The name and value are trimmed and split at the first colon, so "x:
  // y" stays whole. Lines with no colon, an empty name or nothing at all are dropped, and values
  // come back as narrow strings.
  const Case cases[] = {
      {u"", {}},
      {u"Content-Type: text/plain\r\n", {{"Content-Type", "text/plain"}}},
      {u"A: 1\r\nB:2\nC :  x: y  ", {{"A", "1"}, {"B", "2"}, {"C", "x: y"}}},
      {u"no colon\r\n: empty name\r\n\r\nX-Name: 값", {{"X-Name", "\xEA\xB0\x92"}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::ParseRequestHeaders(c.text), c.headers);
}

}  // namespace
