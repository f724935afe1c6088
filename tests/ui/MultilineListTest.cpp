/*
 * Tests the multi-line grid control. It covers blank defaults, per-column width and heading
 * records, how SetSize keeps or drops cells and columns, and how row heights follow wrapped text
 * and hidden columns. A press selects the row under it, or none, scrolls that row fully into view
 * and posts a command notification carrying the control's id. Vertical scrolling moves by whole
 * row heights and horizontal scrolling by 25 pixels.
 */
#include "ui/controls/MultilineList.h"

#include <gtest/gtest.h>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/support/WidgetApp.h"

using ui::CMultilineList;

namespace {

class MultilineListTest : public ::testing::Test, tvxtest::WithWidgetApp {
 protected:
  MultilineListTest() {
    // This id must come back in the command signal in the press test.
    m_list.SetDlgCtrlID(1098);
    m_list.resize(400, 200);
    // Shown so that row heights, the viewport size and the scroll bars are laid out.
    m_list.show();
  }

  // Fills `rows` rows of one 200-pixel column whose row r has lines[r] text lines.
  void FillRows(const std::vector<int>& lines) {
    // SetSize takes columns, then rows. Row r gets lines[r] lines joined by LF, so {1, 2} gives
    // "line" and "line\nline".
    m_list.SetSize(1, static_cast<int>(lines.size()));
    m_list.SetColWidth(0, 200);
    for (size_t row = 0; row < lines.size(); ++row) {
      std::u16string text = u"line";
      for (int i = 1; i < lines[row]; ++i)
        text += u"\nline";
      m_list.SetCellText(0, static_cast<int>(row), text);
    }
  }

  // The vertical offset, in pixels, compared below with sums of row heights.
  int Offset() { return m_list.verticalScrollBar()->value(); }
  void LineDown() { m_list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }
  void LineUp() { m_list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); }
  QString Heading(int column) { return m_list.model()->headerData(column, Qt::Horizontal).toString(); }

  CMultilineList m_list;
};

TEST_F(MultilineListTest, AFreshControlHasNoColumnsNoRowsAndBlankCells) {
  EXPECT_EQ(m_list.GetColumnCount(), 0);
  EXPECT_EQ(m_list.GetRowCount(), 0);
  EXPECT_EQ(m_list.GetSelectedRow(), -1);
  // A cell outside the grid reads as a single blank, not an empty string.
  EXPECT_EQ(m_list.GetCellText(3, 4), u" ");
  EXPECT_EQ(m_list.model()->rowCount(), 0);
  EXPECT_EQ(m_list.model()->columnCount(), 0);
}

TEST_F(MultilineListTest, ColumnRecordsDefaultToWidth100AndABlankHeadingAndKeepTheOtherField) {
  m_list.SetSize(3, 1);
  EXPECT_EQ(Heading(2), " ");
  EXPECT_EQ(m_list.columnWidth(2), 100);
  // Setting a column's width leaves its heading alone and the other way round, while untouched
  // column 2 keeps the defaults.
  m_list.SetColHeading(0, u"등록일");
  m_list.SetColWidth(1, 70);
  m_list.SetColWidth(0, 445);
  m_list.SetColHeading(1, u"등록자");
  EXPECT_EQ(Heading(0), "등록일");
  EXPECT_EQ(m_list.columnWidth(0), 445);
  EXPECT_EQ(Heading(1), "등록자");
  EXPECT_EQ(m_list.columnWidth(1), 70);
  EXPECT_EQ(m_list.columnWidth(2), 100);
}

TEST_F(MultilineListTest, WidthZeroHidesTheColumnAndItsTextDoesNotGrowTheRow) {
  m_list.SetSize(2, 2);
  m_list.SetCellText(1, 1, u"a long text in a column nobody sees, which would wrap over many lines");
  // At width zero the column is hidden and its long text adds nothing to the row's height. At 40
  // pixels the text wraps and the row grows.
  m_list.SetColWidth(1, 0);
  EXPECT_TRUE(m_list.isColumnHidden(1));
  EXPECT_EQ(m_list.rowHeight(1), m_list.rowHeight(0));
  m_list.SetColWidth(1, 40);
  EXPECT_FALSE(m_list.isColumnHidden(1));
  EXPECT_GT(m_list.rowHeight(1), m_list.rowHeight(0));
}

TEST_F(MultilineListTest, ShrinkingDropsCellsAndColumnRecordsBeyondTheNewSize) {
  m_list.SetSize(2, 3);
  m_list.SetColWidth(1, 40);
  m_list.SetColHeading(1, u"SNO");
  for (int row = 0; row < 3; ++row)
    m_list.SetCellText(0, row, u"row " + std::u16string(1, u'0' + row));
  m_list.SetCellText(1, 0, u"x");

  // Shrinking to one row and growing back must leave rows 1 and 2 blank and at single height, not
  // bring back their old contents.
  m_list.SetSize(2, 1);
  m_list.SetSize(2, 3);
  EXPECT_EQ(m_list.GetCellText(0, 0), u"row 0");
  EXPECT_EQ(m_list.GetCellText(0, 1), u" ");
  EXPECT_EQ(m_list.GetCellText(0, 2), u" ");
  EXPECT_EQ(m_list.rowHeight(2), m_list.rowHeight(0));

  // Dropping column 1 also drops its record, so it returns with a blank heading and width 100.
  m_list.SetSize(1, 3);
  m_list.SetSize(2, 3);
  EXPECT_EQ(m_list.GetCellText(1, 0), u" ");
  EXPECT_EQ(Heading(1), " ");
  EXPECT_EQ(m_list.columnWidth(1), 100);
}

TEST_F(MultilineListTest, ALongCellWrapsAndItsRowShrinksAgainWhenTheColumnWidens) {
  m_list.SetSize(2, 2);
  m_list.SetColWidth(0, 80);
  m_list.SetCellText(0, 0, u"short");
  m_list.SetCellText(0, 1, u"a text that is far longer than eighty pixels of column");
  const int single = m_list.rowHeight(0);
  EXPECT_GT(m_list.rowHeight(1), single);
  // At 2000 pixels the text fits on one line, so the row returns to single height.
  m_list.SetColWidth(0, 2000);
  EXPECT_EQ(m_list.rowHeight(1), single);
  // A centred column wraps the same way.
  m_list.SetColWidth(1, 80);
  m_list.SetCellText(1, 0, u"a text that is far longer than eighty pixels of column");
  EXPECT_GT(m_list.rowHeight(0), single);
  m_list.SetCellText(1, 0, u"x");
  EXPECT_EQ(m_list.rowHeight(0), single);
}

TEST_F(MultilineListTest, AWordLongerThanItsColumnBreaksOverLinesInsteadOfRunningOut) {
  m_list.SetSize(1, 2);
  m_list.SetColWidth(0, 80);
  m_list.SetCellText(0, 0, u"short");
  // A drug name written without blanks, far wider than the column.
  const std::u16string name = u"아스피린프로텍트정100밀리그램아스피린프로텍트정";
  m_list.SetCellText(0, 1, name);
  const int single = m_list.rowHeight(0);
  const int width =
      QFontMetrics(m_list.font()).horizontalAdvance(QString::fromUtf16(name.data(), name.size()));
  // The word is more than twice the column's width, so it needs at least three lines.
  ASSERT_GT(width, 2 * 80);
  // The row must be two font heights taller than a single row, with 2 pixels of slack.
  EXPECT_GE(m_list.rowHeight(1), single + 2 * QFontMetrics(m_list.font()).height() - 2)
      << "at least three lines, every character of the word shown";
}

TEST_F(MultilineListTest, APressSelectsTheRowHitOrNoneAndAlwaysNotifiesAfterwards) {
  FillRows({1, 2, 1});
  QSignalSpy spy(&m_list, &CMultilineList::command);
  struct Case {
    const char* what;
    int y;  // in the viewport; -1: below the last row
    int selected;
  };
  // A point 5 pixels below the last row's bottom, where no row is hit.
  const int belowLast = m_list.rowViewportPosition(2) + m_list.rowHeight(2) + 5;
  const Case cases[] = {
      {"second row", m_list.rowViewportPosition(1) + 2, 1},
      {"below the last row", belowLast, -1},
      {"first row", 1, 0},
  };
  int expected = 0;
  for (const Case& c : cases) {
    // x = 250 lies right of the 200-pixel column, so the row is found by y alone.
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, QPoint(250, c.y));
    EXPECT_EQ(m_list.GetSelectedRow(), c.selected) << c.what;
    // The notification is posted, so it has not arrived until posted events are sent.
    EXPECT_EQ(spy.count(), expected) << c.what << ": posted, not yet delivered";
    QCoreApplication::sendPostedEvents(&m_list);
    ASSERT_EQ(spy.count(), ++expected) << c.what;
    EXPECT_EQ(spy.last().at(0).toInt(), 1098) << c.what;
    // Each notification carries the fixture's id and kNotifyPress, even when no row was hit.
    EXPECT_EQ(spy.last().at(1).toInt(), CMultilineList::kNotifyPress) << c.what;
  }
}

TEST_F(MultilineListTest, WithAllRowsVisibleTheVerticalBarIsHiddenAndLinesDoNotMove) {
  // Both rows fit in the 200-pixel list, so the vertical bar is hidden and a step cannot move.
  FillRows({1, 2});
  EXPECT_FALSE(m_list.verticalScrollBar()->isVisible());
  LineDown();
  EXPECT_EQ(Offset(), 0);
  LineUp();
  EXPECT_EQ(Offset(), 0);
}

TEST_F(MultilineListTest, AVerticalLineIsOneRowHeightAndTheOffsetNeverGoesNegative) {
  // Twelve rows of mixed line counts overflow the list. Rows 0 and 1 differ in height, so a step
  // by one row can be told from a step by the other.
  FillRows({1, 3, 2, 1, 4, 1, 2, 3, 1, 2, 3, 1});
  ASSERT_TRUE(m_list.verticalScrollBar()->isVisible());
  const int h0 = m_list.rowHeight(0);
  const int h1 = m_list.rowHeight(1);
  ASSERT_NE(h0, h1);

  LineUp();
  EXPECT_EQ(Offset(), 0) << "line up with the first row at the top";
  LineDown();
  EXPECT_EQ(Offset(), h0) << "down by the first visible row";
  LineDown();
  EXPECT_EQ(Offset(), h0 + h1);
  LineUp();
  EXPECT_EQ(Offset(), h0) << "up by the row above the first visible one";

  // A wheel delta of -120 along y is one notch towards the user.
  QWheelEvent towardsUser(QPointF(10, 10), m_list.viewport()->mapToGlobal(QPointF(10, 10)), {}, {0, -120},
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(m_list.viewport(), &towardsUser);
  // Worked example: from h0, one notch moves down by row 1's height, to h0 + h1.
  EXPECT_EQ(Offset(), h0 + h1) << "a wheel turn towards the user is a line down";

  // At the end no line down moves past the rows that still fit.
  for (int i = 0; i < 20; ++i)
    LineDown();
  const int last = Offset();
  // Twenty steps reach the end, where the offset stops at the bar's maximum.
  EXPECT_EQ(last, m_list.verticalScrollBar()->maximum());
  LineDown();
  EXPECT_EQ(Offset(), last);
}

TEST_F(MultilineListTest, AHorizontalLineIs25Pixels) {
  m_list.SetSize(3, 1);
  for (int column = 0; column < 3; ++column)
    m_list.SetColWidth(column, 300);
  // Three 300-pixel columns make 900 pixels of content, well over the viewport, so a 25-pixel step
  // has room.
  ASSERT_GT(m_list.horizontalScrollBar()->maximum(), 25);
  m_list.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(m_list.horizontalScrollBar()->value(), 25);
  EXPECT_EQ(m_list.horizontalHeader()->offset(), 25) << "the header follows";
}

TEST_F(MultilineListTest, APressedRowIsScrolledFullyIntoView) {
  FillRows({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
  const int h = m_list.rowHeight(0);
  // Two and a half rows fit: the third is cut by the bottom edge.
  m_list.resize(m_list.width(), m_list.height() - m_list.viewport()->height() + h * 5 / 2);
  ASSERT_EQ(m_list.viewport()->height(), h * 5 / 2);
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, QPoint(20, 2 * h + 1));
  EXPECT_EQ(m_list.GetSelectedRow(), 2);
  // Worked example: with h = 40 the viewport is 100 pixels and row 2 spans 80 to 120. After the
  // press the offset is 20, so the row spans 60 to 100 and ends at the viewport's bottom.
  EXPECT_EQ(m_list.rowViewportPosition(2) + h, m_list.viewport()->height()) << "its bottom shows";

  // Row 3's top is now 2 pixels above the viewport, so a press at y = 1 hits row 3, which must
  // scroll up by those 2 pixels to 3h.
  m_list.verticalScrollBar()->setValue(3 * h + 2);
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, QPoint(20, 1));
  EXPECT_EQ(m_list.GetSelectedRow(), 3);
  EXPECT_EQ(Offset(), 3 * h) << "its top shows";
}

}  // namespace
