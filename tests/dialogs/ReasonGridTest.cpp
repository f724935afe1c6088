// The reason grid over a temporary DUR_AC2: ticking, deleting and renumbering, moving rows (kept in
// the table), modifying to a taken text, row heights, the shared column widths and the 14-row rule,
// the 30-row load and a missing table.
#include "dialogs/reasons/ReasonGrid.h"

#include <QHeaderView>

#include "ui/messages/QtText.h"

#include "tests/dialogs/ReasonFixture.h"

using dialogs::CReasonGrid;
using dialogs::ReasonGridModel;

namespace {

using Texts = std::vector<std::u16string>;

class ReasonGridTest : public tvxtest::ReasonFixture {
 protected:
  // The shared widths outlive any grid, so they are reset here; otherwise a resize in one test
  // would change the column widths in the next.
  ReasonGridTest() { dialogs::SharedReasonGridWidths() = {}; }

  // A grid as the library attaches it (not shown, so no resize changes the shared widths).
  std::unique_ptr<CReasonGrid> Grid() {
    // OnSetup loads the rows from DUR_AC2 at m_path and sets the columns.
    auto grid = std::make_unique<CReasonGrid>(m_path);
    grid->OnSetup();
    return grid;
  }

  // The user's click on a row's check box.
  static void Tick(CReasonGrid& grid, int row, bool ticked) {
    // Sets the check state on the item directly, as a click would.
    grid.item(row, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  }

  static Texts Shown(CReasonGrid& grid) {
    Texts texts;
    for (int row = 0; row < grid.rowCount(); ++row)
      texts.push_back(ui::FromQString(grid.item(row, 1)->text()));
    return texts;
  }
  static std::vector<QString> Labels(CReasonGrid& grid) {
    std::vector<QString> labels;
    for (int row = 0; row < grid.rowCount(); ++row)
      labels.push_back(grid.item(row, 0)->text());
    return labels;
  }
  static std::vector<bool> Ticks(CReasonGrid& grid) {
    std::vector<bool> ticks;
    for (int row = 0; row < grid.rowCount(); ++row)
      ticks.push_back(grid.item(row, 0)->checkState() == Qt::Checked);
    return ticks;
  }
};

TEST_F(ReasonGridTest, ShowsTheRowsWithNumberedCheckBoxesUnderAnEmptyHeading) {
  Register({u"가 사유", u"나 사유"});
  auto grid = Grid();
  EXPECT_EQ(grid->columnCount(), 2);
  EXPECT_FALSE(grid->verticalHeader()->isVisible());
  EXPECT_EQ(grid->horizontalHeader()->height(), 20);
  EXPECT_TRUE(grid->horizontalHeaderItem(0)->text().isEmpty());
  EXPECT_EQ(grid->horizontalHeaderItem(1)->background().color(), QColor(223, 223, 223));
  EXPECT_EQ(Shown(*grid), (Texts{u"가 사유", u"나 사유"}));
  EXPECT_EQ(Labels(*grid), (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2")}));
  EXPECT_EQ(Ticks(*grid), (std::vector<bool>{false, false}));
  EXPECT_TRUE(grid->item(0, 0)->flags() & Qt::ItemIsUserCheckable);
  // Column 0 is 50 wide, and the text column gets 673 while there are fewer than 14 rows.
  EXPECT_EQ(grid->columnWidth(0), 50);
  EXPECT_EQ(grid->columnWidth(1), 673);
}

TEST_F(ReasonGridTest, TickedRowsAreDeletedFromGridAndTableAndTheRestRenumbered) {
  Register({u"사유 A", u"사유 B", u"사유 C", u"사유 D", u"사유 E"});
  auto grid = Grid();
  // Rows 1 and 3 stay ticked. Row 4 ends unticked, so B and D are deleted and E is kept.
  Tick(*grid, 1, true);
  Tick(*grid, 3, true);
  Tick(*grid, 4, true);
  Tick(*grid, 4, false);  // ticked and unticked again: kept
  grid->DeleteSelected();
  EXPECT_EQ(Shown(*grid), (Texts{u"사유 A", u"사유 C", u"사유 E"}));
  EXPECT_EQ(Labels(*grid),
            (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
  // The table loses the same rows. The labels are renumbered 1 to 3, but E keeps its stored index
  // 5.
  EXPECT_EQ(RegisteredTexts(), (Texts{u"사유 A", u"사유 C", u"사유 E"}));
  // The stored indexes keep their gaps.
  EXPECT_EQ(Registered()[2].second, 5);

  grid->SelectAll();
  EXPECT_EQ(Ticks(*grid), (std::vector<bool>{true, true, true}));
  grid->DeselectAll();
  // After DeselectAll, DeleteSelected removes nothing.
  grid->DeleteSelected();
  EXPECT_EQ(grid->RowCount(), 3);
  grid->SelectAll();
  grid->DeleteSelected();
  EXPECT_EQ(grid->rowCount(), 0);
  EXPECT_TRUE(Registered().empty());
}

TEST_F(ReasonGridTest, UpMovesTheTopmostTickedRowAndTheTableKeepsTheOrder) {
  Register({u"A 사유", u"B 사유", u"C 사유"});
  auto grid = Grid();
  Tick(*grid, 1, true);
  // B swaps places with A, and its tick moves with it.
  grid->MoveUp();
  EXPECT_EQ(Shown(*grid), (Texts{u"B 사유", u"A 사유", u"C 사유"}));
  EXPECT_EQ(Ticks(*grid), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Labels(*grid),
            (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
  // The new order is written to the table, so a grid opened later shows it too.
  EXPECT_EQ(RegisteredTexts(), (Texts{u"B 사유", u"A 사유", u"C 사유"}));
  // Opened again, the grid shows the same order.
  EXPECT_EQ(Shown(*Grid()), (Texts{u"B 사유", u"A 사유", u"C 사유"}));
  // The first row is ticked: nothing moves.
  grid->MoveUp();
  EXPECT_EQ(Shown(*grid), (Texts{u"B 사유", u"A 사유", u"C 사유"}));
  EXPECT_EQ(RegisteredTexts(), (Texts{u"B 사유", u"A 사유", u"C 사유"}));
}

TEST_F(ReasonGridTest, DownMovesOnlyTheTopmostTickedRowAndStopsAtTheLast) {
  Register({u"A 사유", u"B 사유", u"C 사유"});
  auto grid = Grid();
  Tick(*grid, 0, true);
  Tick(*grid, 1, true);
  // Only A, the topmost ticked row, moves down. After the move only the moved row is ticked.
  grid->MoveDown();
  EXPECT_EQ(Shown(*grid), (Texts{u"B 사유", u"A 사유", u"C 사유"}));
  EXPECT_EQ(Ticks(*grid), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(RegisteredTexts(), (Texts{u"B 사유", u"A 사유", u"C 사유"}));
  grid->MoveDown();
  // The second MoveDown puts A last; this third one finds the last row ticked and does nothing.
  grid->MoveDown();  // the last row is ticked now
  EXPECT_EQ(Shown(*grid), (Texts{u"B 사유", u"C 사유", u"A 사유"}));
  EXPECT_EQ(RegisteredTexts(), (Texts{u"B 사유", u"C 사유", u"A 사유"}));
  // Nothing ticked: nothing moves.
  grid->DeselectAll();
  grid->MoveUp();
  EXPECT_EQ(RegisteredTexts(), (Texts{u"B 사유", u"C 사유", u"A 사유"}));
}

TEST_F(ReasonGridTest, AMoveThatCannotStoreBothIndexesStoresNeither) {
  Register({u"A 사유", u"B 사유"});
  core::CppSQLite3DB db;
  db.open(m_path);
  // The trigger refuses any update that writes B's row, while allowing A's.
  db.execDML(
      "CREATE TRIGGER refuse BEFORE UPDATE ON DUR_AC2 WHEN NEW.RS_TXT = 'B 사유' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto grid = Grid();
  Tick(*grid, 1, true);
  grid->MoveUp();  // A's new index is written first, then B's is refused
  // Both indexes are as they were before the move, so A's write did not survive B's refusal.
  EXPECT_EQ(Registered(), (std::vector<std::pair<std::u16string, int>>{{u"A 사유", 1}, {u"B 사유", 2}}));
}

TEST_F(ReasonGridTest, ModifyingToAnotherRowsTextLeavesTheRowAsStored) {
  Register({u"A 사유", u"B 사유", u"C 사유"});
  auto grid = Grid();
  // The number is the row label. A text another row already holds leaves the row unchanged and
  // shows no message.
  grid->ModifyReason(u"2", u"C 사유");
  EXPECT_EQ(Shown(*grid), (Texts{u"A 사유", u"B 사유", u"C 사유"}));
  EXPECT_TRUE(m_sink.shown.empty());
  grid->ModifyReason(u"2", u"새 B 사유");
  EXPECT_EQ(Shown(*grid), (Texts{u"A 사유", u"새 B 사유", u"C 사유"}));
  // A number no row shows changes nothing, not even rows the grid never shows.
  core::CppSQLite3DB db;
  db.open(m_path);
  // A row with index 0 is never loaded, so no shown number can reach it.
  db.execDML("INSERT INTO DUR_AC2 VALUES('숨은 사유', '2020-01-01 00:00:00', 0)");
  grid->ModifyReason(u"9", u"바뀐 사유");
  EXPECT_EQ(db.execScalar("select count(*) from DUR_AC2 where RS_TXT = '숨은 사유'"), 1);
}

TEST_F(ReasonGridTest, RowsAreTwentyPixelsHighPlusFifteenPerLineFeed) {
  Register({u"한 줄", u"세 줄\n둘째\n셋째"});
  auto grid = Grid();
  // 20 pixels per row plus 15 for each line feed: the text with two line feeds gives 20 + 30 = 50.
  EXPECT_EQ(grid->rowHeight(0), 20);
  EXPECT_EQ(grid->rowHeight(1), 50);
  EXPECT_EQ(ReasonGridModel::RowHeight(u"\n\n\n"), 65);
}

TEST_F(ReasonGridTest, TheFourteenthRowNarrowsTheTextColumnForTheScrollBar) {
  Texts texts;
  for (int i = 1; i <= 13; ++i)
    texts.push_back(u"사유 " + plat::Utf8ToUtf16(std::to_string(i)));
  Register(texts);
  auto grid = Grid();
  EXPECT_EQ(grid->columnWidth(1), 673);
  grid->AddReason(u"사유 14");
  EXPECT_EQ(grid->RowCount(), 14);
  // The 14th row takes 15 pixels from the text column, 673 to 658, and deleting back to 13 rows
  // restores 673.
  EXPECT_EQ(grid->columnWidth(1), 658);
  Tick(*grid, 0, true);
  grid->DeleteSelected();
  EXPECT_EQ(grid->columnWidth(1), 673);
  // A resized grid shares its text column's width with the next one.
  grid->show();
  grid->resize(600, 300);
  // After a resize the text column fills the contents width minus the 50 of column 0. A new grid
  // starts at that width.
  const int shared = grid->contentsRect().width() - 50;
  EXPECT_EQ(dialogs::SharedReasonGridWidths().text, shared);
  EXPECT_EQ(Grid()->columnWidth(1), shared);
}

TEST_F(ReasonGridTest, LoadsTheFirstThirtyAboveIndexZeroAndCreatesAMissingTable) {
  core::CppSQLite3DB db;
  db.open(m_path);
  core::CreateRegisteredReasonTable(m_path);
  db.execDML("BEGIN");
  for (int i = 1; i <= 31; ++i)
    db.execDML("INSERT INTO DUR_AC2 VALUES(?, '2020-01-01 00:00:00', ?)",
               {"사유 " + std::to_string(i), std::to_string(i)});
  db.execDML("INSERT INTO DUR_AC2 VALUES('영번', '2020-01-01 00:00:00', 0)");
  db.execDML("COMMIT");
  auto grid = Grid();
  // Of 31 rows above index 0 and one at index 0, only the first 30 above 0 are loaded, in index
  // order.
  ASSERT_EQ(grid->RowCount(), 30);
  EXPECT_EQ(grid->item(29, 1)->text(), QStringLiteral("사유 30"));

  db.execDML("DROP TABLE DUR_AC2");
  auto empty = Grid();
  EXPECT_EQ(empty->rowCount(), 0);
  // Opening a grid on a missing DUR_AC2 creates the table and shows no rows.
  EXPECT_EQ(db.execScalar("select count(*) from sqlite_master where name = 'DUR_AC2'"), 1);
}

TEST_F(ReasonGridTest, AddingRefusesATextTheTableHoldsAndNumbersNewRows) {
  Register({u"A 사유"});
  auto grid = Grid();
  bool added = true;
  // A text already in the table is refused with a message, and added reports false.
  grid->AddReason(u"A 사유", &added);
  EXPECT_FALSE(added);
  EXPECT_EQ(m_sink.Texts(), Texts{u"이미 등록된 사유입니다."});
  grid->AddReason(u"B 사유", &added);
  EXPECT_TRUE(added);
  EXPECT_EQ(Labels(*grid), (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2")}));
  // The new row gets index 2 both as its label and in the model.
  EXPECT_EQ(grid->Model().Rows()[1].index, 2);
  EXPECT_EQ(RegisteredTexts(), (Texts{u"A 사유", u"B 사유"}));
}

}  // namespace
