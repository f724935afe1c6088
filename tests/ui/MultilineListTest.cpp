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
    list.SetDlgCtrlID(1098);
    list.resize(400, 200);
    list.show();
  }

  // Fills `rows` rows of one 200-pixel column whose row r has lines[r] text lines.
  void FillRows(const std::vector<int>& lines) {
    list.SetSize(1, static_cast<int>(lines.size()));
    list.SetColWidth(0, 200);
    for (size_t row = 0; row < lines.size(); ++row) {
      std::u16string text = u"line";
      for (int i = 1; i < lines[row]; ++i)
        text += u"\nline";
      list.SetCellText(0, static_cast<int>(row), text);
    }
  }

  int Offset() { return list.verticalScrollBar()->value(); }
  void LineDown() { list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }
  void LineUp() { list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); }
  QString Heading(int column) { return list.model()->headerData(column, Qt::Horizontal).toString(); }

  CMultilineList list;
};

TEST_F(MultilineListTest, AFreshControlHasNoColumnsNoRowsAndBlankCells) {
  EXPECT_EQ(list.GetColumnCount(), 0);
  EXPECT_EQ(list.GetRowCount(), 0);
  EXPECT_EQ(list.GetSelectedRow(), -1);
  EXPECT_EQ(list.GetCellText(3, 4), u" ");
  EXPECT_EQ(list.model()->rowCount(), 0);
  EXPECT_EQ(list.model()->columnCount(), 0);
}

TEST_F(MultilineListTest, ColumnRecordsDefaultToWidth100AndABlankHeadingAndKeepTheOtherField) {
  list.SetSize(3, 1);
  EXPECT_EQ(Heading(2), " ");
  EXPECT_EQ(list.columnWidth(2), 100);
  list.SetColHeading(0, u"등록일");
  list.SetColWidth(1, 70);
  list.SetColWidth(0, 445);
  list.SetColHeading(1, u"등록자");
  EXPECT_EQ(Heading(0), "등록일");
  EXPECT_EQ(list.columnWidth(0), 445);
  EXPECT_EQ(Heading(1), "등록자");
  EXPECT_EQ(list.columnWidth(1), 70);
  EXPECT_EQ(list.columnWidth(2), 100);
}

TEST_F(MultilineListTest, WidthZeroHidesTheColumnAndItsTextDoesNotGrowTheRow) {
  list.SetSize(2, 2);
  list.SetCellText(1, 1, u"a long text in a column nobody sees, which would wrap over many lines");
  list.SetColWidth(1, 0);
  EXPECT_TRUE(list.isColumnHidden(1));
  EXPECT_EQ(list.rowHeight(1), list.rowHeight(0));
  list.SetColWidth(1, 40);
  EXPECT_FALSE(list.isColumnHidden(1));
  EXPECT_GT(list.rowHeight(1), list.rowHeight(0));
}

TEST_F(MultilineListTest, ShrinkingDropsCellsAndColumnRecordsBeyondTheNewSize) {
  list.SetSize(2, 3);
  list.SetColWidth(1, 40);
  list.SetColHeading(1, u"SNO");
  for (int row = 0; row < 3; ++row)
    list.SetCellText(0, row, u"row " + std::u16string(1, u'0' + row));
  list.SetCellText(1, 0, u"x");

  list.SetSize(2, 1);
  list.SetSize(2, 3);
  EXPECT_EQ(list.GetCellText(0, 0), u"row 0");
  EXPECT_EQ(list.GetCellText(0, 1), u" ");
  EXPECT_EQ(list.GetCellText(0, 2), u" ");
  EXPECT_EQ(list.rowHeight(2), list.rowHeight(0));

  list.SetSize(1, 3);
  list.SetSize(2, 3);
  EXPECT_EQ(list.GetCellText(1, 0), u" ");
  EXPECT_EQ(Heading(1), " ");
  EXPECT_EQ(list.columnWidth(1), 100);
}

TEST_F(MultilineListTest, ALongCellWrapsAndItsRowShrinksAgainWhenTheColumnWidens) {
  list.SetSize(2, 2);
  list.SetColWidth(0, 80);
  list.SetCellText(0, 0, u"short");
  list.SetCellText(0, 1, u"a text that is far longer than eighty pixels of column");
  const int single = list.rowHeight(0);
  EXPECT_GT(list.rowHeight(1), single);
  list.SetColWidth(0, 2000);
  EXPECT_EQ(list.rowHeight(1), single);
  // A centred column wraps the same way.
  list.SetColWidth(1, 80);
  list.SetCellText(1, 0, u"a text that is far longer than eighty pixels of column");
  EXPECT_GT(list.rowHeight(0), single);
  list.SetCellText(1, 0, u"x");
  EXPECT_EQ(list.rowHeight(0), single);
}

TEST_F(MultilineListTest, AWordLongerThanItsColumnBreaksOverLinesInsteadOfRunningOut) {
  list.SetSize(1, 2);
  list.SetColWidth(0, 80);
  list.SetCellText(0, 0, u"short");
  // A drug name written without blanks, far wider than the column.
  const std::u16string name = u"아스피린프로텍트정100밀리그램아스피린프로텍트정";
  list.SetCellText(0, 1, name);
  const int single = list.rowHeight(0);
  const int width = QFontMetrics(list.font()).horizontalAdvance(QString::fromUtf16(name.data(), name.size()));
  ASSERT_GT(width, 2 * 80);
  EXPECT_GE(list.rowHeight(1), single + 2 * QFontMetrics(list.font()).height() - 2)
      << "at least three lines, every character of the word shown";
}

TEST_F(MultilineListTest, APressSelectsTheRowHitOrNoneAndAlwaysNotifiesAfterwards) {
  FillRows({1, 2, 1});
  QSignalSpy spy(&list, &CMultilineList::command);
  struct Case {
    const char* what;
    int y;  // in the viewport; -1: below the last row
    int selected;
  };
  const int belowLast = list.rowViewportPosition(2) + list.rowHeight(2) + 5;
  const Case cases[] = {
      {"second row", list.rowViewportPosition(1) + 2, 1},
      {"below the last row", belowLast, -1},
      {"first row", 1, 0},
  };
  int expected = 0;
  for (const Case& c : cases) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(250, c.y));
    EXPECT_EQ(list.GetSelectedRow(), c.selected) << c.what;
    EXPECT_EQ(spy.count(), expected) << c.what << ": posted, not yet delivered";
    QCoreApplication::sendPostedEvents(&list);
    ASSERT_EQ(spy.count(), ++expected) << c.what;
    EXPECT_EQ(spy.last().at(0).toInt(), 1098) << c.what;
    EXPECT_EQ(spy.last().at(1).toInt(), CMultilineList::kNotifyPress) << c.what;
  }
}

TEST_F(MultilineListTest, WithAllRowsVisibleTheVerticalBarIsHiddenAndLinesDoNotMove) {
  FillRows({1, 2});
  EXPECT_FALSE(list.verticalScrollBar()->isVisible());
  LineDown();
  EXPECT_EQ(Offset(), 0);
  LineUp();
  EXPECT_EQ(Offset(), 0);
}

TEST_F(MultilineListTest, AVerticalLineIsOneRowHeightAndTheOffsetNeverGoesNegative) {
  FillRows({1, 3, 2, 1, 4, 1, 2, 3, 1, 2, 3, 1});
  ASSERT_TRUE(list.verticalScrollBar()->isVisible());
  const int h0 = list.rowHeight(0);
  const int h1 = list.rowHeight(1);
  ASSERT_NE(h0, h1);

  LineUp();
  EXPECT_EQ(Offset(), 0) << "line up with the first row at the top";
  LineDown();
  EXPECT_EQ(Offset(), h0) << "down by the first visible row";
  LineDown();
  EXPECT_EQ(Offset(), h0 + h1);
  LineUp();
  EXPECT_EQ(Offset(), h0) << "up by the row above the first visible one";

  QWheelEvent towardsUser(QPointF(10, 10), list.viewport()->mapToGlobal(QPointF(10, 10)), {}, {0, -120},
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(list.viewport(), &towardsUser);
  EXPECT_EQ(Offset(), h0 + h1) << "a wheel turn towards the user is a line down";

  // At the end no line down moves past the rows that still fit.
  for (int i = 0; i < 20; ++i)
    LineDown();
  const int last = Offset();
  EXPECT_EQ(last, list.verticalScrollBar()->maximum());
  LineDown();
  EXPECT_EQ(Offset(), last);
}

TEST_F(MultilineListTest, AHorizontalLineIs25Pixels) {
  list.SetSize(3, 1);
  for (int column = 0; column < 3; ++column)
    list.SetColWidth(column, 300);
  ASSERT_GT(list.horizontalScrollBar()->maximum(), 25);
  list.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(list.horizontalScrollBar()->value(), 25);
  EXPECT_EQ(list.horizontalHeader()->offset(), 25) << "the header follows";
}

TEST_F(MultilineListTest, APressedRowIsScrolledFullyIntoView) {
  FillRows({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
  const int h = list.rowHeight(0);
  // Two and a half rows fit: the third is cut by the bottom edge.
  list.resize(list.width(), list.height() - list.viewport()->height() + h * 5 / 2);
  ASSERT_EQ(list.viewport()->height(), h * 5 / 2);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, 2 * h + 1));
  EXPECT_EQ(list.GetSelectedRow(), 2);
  EXPECT_EQ(list.rowViewportPosition(2) + h, list.viewport()->height()) << "its bottom shows";

  list.verticalScrollBar()->setValue(3 * h + 2);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, 1));
  EXPECT_EQ(list.GetSelectedRow(), 3);
  EXPECT_EQ(Offset(), 3 * h) << "its top shows";
}

}  // namespace
