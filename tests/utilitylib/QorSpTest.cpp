// The grid wrapper through Invoke: the grid calls it makes, in order, on a recording grid; sums with
// write-back and their errors; whole-table transfer; and the Qt table adapter offscreen.
#include <gtest/gtest.h>

#include <QTableWidget>

#include "automation/RuntimeError.h"
#include "platform/text/Text.h"
#include "tests/utilitylib/support/Invoker.h"
#include "tests/utilitylib/support/RecordingGrid.h"
#include "tests/utilitylib/support/TableRows.h"
#include "tests/utilitylib/support/WidgetsApp.h"
#include "utilitylib/classes/OlvixEnums.h"
#include "utilitylib/classes/OlvixLibrary.h"
#include "utilitylib/forms/TableGridAdapter.h"

namespace tvxtest {
namespace {

using namespace automation;
using namespace olvix;
using Calls = std::vector<std::string>;

SafeArray Table(int32_t fields, int32_t records, std::vector<Variant> byRecord) {
  SafeArray array({{0, static_cast<uint32_t>(fields)}, {0, static_cast<uint32_t>(records)}});
  for (int32_t i = 0; i < records; ++i)
    for (int32_t j = 0; j < fields; ++j)
      array.At({j, i}) = byRecord.at(static_cast<size_t>(i * fields + j));
  return array;
}

class QorSpTest : public ::testing::Test {
 protected:
  // SetUp makes a fresh QorSp object for each test, binds a RecordingGrid to it and sets the
  // grid's size and active cell. If an ASSERT here fails, gtest skips the test body, so no test
  // runs against an unbound object.
  void SetUp() override {
    ASSERT_EQ(OlvixClasses().Create(kQorSpProgId, m_sp.object), kOk);
    m_gridRef = MakeObject<RecordingGrid>();
    // curSP is put by reference, so the object keeps the same grid that grid() reads back. Calls
    // it makes therefore land in that grid's recording.
    ASSERT_EQ(m_sp.Call(u"curSP", {Variant(m_gridRef)}, kPropertyPutRef), kOk);
    grid().maxRows = 5;
    grid().maxCols = 3;
    // Cases that pass no row or column expect these numbers in their recorded puts. For example,
    // spInsRow with no arguments records "get 3" and then "put 102=4", and spInsCol records "get
    // 2" and then "put 22=2".
    grid().activeRow = 4;
    grid().activeCol = 2;
  }
  // The static_cast holds only because SetUp created m_gridRef with MakeObject<RecordingGrid>.
  RecordingGrid& grid() { return static_cast<RecordingGrid&>(*m_gridRef); }

  Invoker m_sp;
  ObjectRef m_gridRef;
};

// Each case calls one member with the given arguments and flags. It then compares the grid's full,
// ordered list of recorded calls with the expected one, written as "put N=v", "put N[i]=v", "get
// N" or "call N".
TEST_F(QorSpTest, MembersCallTheGridInTheirOrder) {
  struct Case {
    const char16_t* member;
    std::vector<Variant> args;
    // The flags select the kind of call: kMethod for a call, kPropertyPut for a property
    // assignment, and kPropertyGet for a property read.
    uint16_t flags;
    Calls calls;
  };
  const Case cases[] = {
      {u"spBlock",
       {int32_t{2}, int32_t{3}, int32_t{4}, int32_t{5}},
       kMethod,
       {"put 12=True", "put 22=3", "put 23=5", "put 102=2", "put 103=4", "put 210=12", "put 207=True",
        "put 12=False"}},
      {u"spSort",
       {int32_t{2}, true},
       kMethod,
       {"put 126=0", "put 98=True", "put 221[1]=2", "put 222[1]=0", "put 102=1", "get 68", "put 103=5",
        "put 22=1", "get 67", "put 23=3", "put 1=25", "call -550"}},
      {u"spSort",
       {int32_t{1}, false, int32_t{3}},
       kMethod,
       {"put 126=0", "put 98=True", "put 221[1]=1", "put 222[1]=1", "put 102=3", "get 68", "put 103=5",
        "put 22=1", "get 67", "put 23=3", "put 1=25", "call -550"}},
      {u"spInsRow",
       {},
       kMethod,
       {"get 3", "put 102=4", "get 68", "put 68=6", "put 1=7", "get 102", "put 220[4]=16"}},
      {u"spInsRow",
       {int32_t{2}},
       kMethod,
       {"put 102=2", "get 68", "put 68=6", "put 1=7", "get 102", "put 220[2]=16"}},
      {u"spDelRow", {}, kMethod, {"get 3", "put 102=4", "put 1=5", "get 68", "put 68=4"}},
      {u"spDelCol", {int32_t{3}}, kMethod, {"put 22=3", "put 1=4", "get 67", "put 67=2"}},
      {u"spInsCol", {}, kMethod, {"get 2", "put 22=2", "get 67", "put 67=4", "put 1=6"}},
      {u"spLineAdd", {}, kMethod, {"get 68", "put 68=6"}},
      {u"spLineAdd", {int32_t{0}, int32_t{0}, true}, kMethod, {"get 67", "put 67=4"}},
      {u"spLineAdd",
       {int32_t{2}, int32_t{3}},
       kMethod,
       {"get 68", "put 68=6", "put 102=2", "put 1=7", "get 67", "put 67=4", "put 22=3", "put 1=6"}},
      {u"spGoCell",
       {int32_t{2}, int32_t{3}},
       kMethod,
       {"put 22=3", "put 102=2", "call 1610678272", "put 1=0"}},
      {u"spLock",
       {int32_t{-1}, int32_t{2}, int32_t{0}, int32_t{2}, true},
       kPropertyPut,
       {"put 22=2", "put 23=2", "put 102=1", "get 68", "put 103=5", "put 12=True", "put 64=True",
        "put 12=False"}},
      {u"spCellColor",
       {int32_t{2}, Variant(), COLOR_LIGHT_RED},
       kPropertyPut,
       {"get 2", "put 102=2", "get 67", "put 22=1", "put -501=12632319", "put 215=1", "put 22=2",
        "put -501=12632319", "put 215=1", "put 22=3", "put -501=12632319", "put 215=1", "put 22=2"}},
      {u"sp셀타입",
       {int32_t{2}, int32_t{3}, QOR_xCheckBox},
       kPropertyPut,
       {"put 22=3", "put 102=2", "put 18=10"}},
      {u"sp셀선택모드", {SS_RowMode}, kPropertyPut, {"put 76=2"}},
      {u"spBlockColor", {COLOR_BLACK}, kPropertyPut, {"put 289=8388608"}},
      {u"RowHeight", {int32_t{3}, 20.5}, kPropertyPut, {"put 220[3]=20.5"}},
      {u"Cell",
       {int32_t{2}, int32_t{1}, xCombo, Variant::Null()},
       kPropertyPut,
       {"put 102=2", "put 22=1", "put 145=0"}},
      {u"Cell",
       {int32_t{2}, int32_t{1}, xChk, Variant::Null()},
       kPropertyPut,
       {"put 102=2", "put 22=1", "put -517="}},
      {u"Cell", {int32_t{-1}, int32_t{1}}, kPropertyGet, {}},
      {u"spIME_Mode_Hangle", {int32_t{0}, true}, kMethod, {}},
  };
  for (const Case& c : cases) {
    // The trace names the member and its index in cases, found by pointer difference. A failure
    // then points at one case, such as "spSort #2".
    SCOPED_TRACE(std::string(c.member, c.member + std::char_traits<char16_t>::length(c.member)) + " #" +
                 std::to_string(&c - cases));
    // Take is used here to drop whatever earlier cases and SetUp recorded, so the comparison below
    // sees only this member's calls.
    grid().Take();
    grid().maxRows = 5;  // every case starts from the same grid
    grid().maxCols = 3;
    // HrText turns the failing code into readable text in the assertion message.
    ASSERT_EQ(m_sp.Call(c.member, c.args, c.flags), kOk) << HrText(m_sp.error.scode);
    EXPECT_EQ(grid().Take(), c.calls);
  }
}

TEST_F(QorSpTest, SumsWriteTheRangeBackAndNeedNumbers) {
  grid().maxRows = 3;
  // Cell takes the row first and then the column. Column 2 holds the three texts, and the third
  // argument of spRowSum below names that column.
  grid().Cell(1, 2, u"1,234");
  grid().Cell(2, 2, u"");
  grid().Cell(3, 2, u" 10 ");
  // Passing -1 and 0 by reference makes spRowSum cover every row. It writes the range it used
  // back: here 1 to 3, the grid's maxRows.
  Variant first = int32_t{-1}, last = int32_t{0};
  ASSERT_EQ(m_sp.Call(u"spRowSum", {Variant::Ref(&first), Variant::Ref(&last), int32_t{2}, int32_t{2}}), kOk);
  // Currency counts ten-thousandths. 12440000 is 1244, which is 1234 (the separator dropped) plus
  // 0 for the empty cell plus 10 (the spaces ignored).
  EXPECT_EQ(m_sp.result, Variant(Currency{12440000}));
  EXPECT_EQ(first, Variant(int32_t{1}));
  EXPECT_EQ(last, Variant(int32_t{3}));
  EXPECT_EQ(grid().row, 2) << "the current row ends at nRow";

  // A cell that is not a number makes the sum raise a type mismatch instead of being skipped.
  // first is reset so the range again covers every row.
  grid().Cell(2, 2, u"many");
  first = int32_t{-1};
  EXPECT_EQ(m_sp.Raised(m_sp.Call(u"spRowSum", {Variant::Ref(&first), Variant::Ref(&last), int32_t{2}})),
            RuntimeErrorCode(RuntimeErrorNumber::kTypeMismatch));

  // Row 1 gets the values 1 to 5 in columns 1 to 5. Summing columns 2 to 4 gives 2+3+4 = 9, which
  // is 90000 in ten-thousandths.
  for (int32_t c = 1; c <= 5; ++c)
    grid().Cell(1, c, int32_t{c});
  grid().Take();
  Variant from = int32_t{2}, to = int32_t{4};
  ASSERT_EQ(m_sp.Call(u"spColSum", {int32_t{1}, Variant::Ref(&from), Variant::Ref(&to)}), kOk);
  EXPECT_EQ(m_sp.result, Variant(Currency{90000}));
  const Calls calls = grid().Take();
  // "get 195" appears three times, once for each of the three columns summed.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "get 195"), 3);
}

TEST_F(QorSpTest, WholeTablesGoInAndOut) {
  grid().maxRows = 7;
  grid().maxCols = 2;
  // Table lays out three records of two fields each. Record 2's fields are "b" and 0, and record
  // 3's are "c" and the text "12".
  const SafeArray records = Table(2, 3, {u"a", int32_t{1234567}, u"b", int32_t{0}, u"c", u"12"});
  // The first argument is passed with spaces around it. Column 2 is the one whose numbers come
  // back with thousands separators, and with 0 shown as empty.
  ASSERT_EQ(m_sp.Put(u"spLetTable", {u" 2 ", Variant(), records}), kOk) << HrText(m_sp.error.scode);
  EXPECT_EQ(grid().maxRows, 3) << "exactly the records";
  EXPECT_EQ(grid().cells[std::make_pair(1, 1)], Variant(u"a"));
  EXPECT_EQ(grid().cells[std::make_pair(1, 2)], Variant(u"1,234,567"));
  EXPECT_EQ(grid().cells[std::make_pair(2, 2)], Variant(u"")) << "0 shows empty";
  const Calls calls = grid().Take();
  // "put 168=1" is recorded once per record. "put 220[2]=16" is recorded only once.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "put 168=1"), 3);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "put 220[2]=16"), 1);

  ASSERT_EQ(m_sp.Call(u"spGetTable"), kOk);
  // The returned array includes index 0 in both dimensions, so indexes match the grid's 1-based
  // rows and columns. Its upper bounds equal maxRows and maxCols. Unlike Table's input, the first
  // index is the row: {3, 1} is record 3, field 1.
  const SafeArray& table = m_sp.result.Array();
  EXPECT_EQ(table.UpperBound(0), 3);
  EXPECT_EQ(table.UpperBound(1), 2);
  EXPECT_EQ(table.At({3, 1}), Variant(u"c"));
  EXPECT_EQ(table.At({0, 0}), Variant()) << "row and column 0 stay Empty";

  // A one-dimensional array raises subscript out of range, and a plain text raises a type
  // mismatch.
  SafeArray flat({{0, 3}});
  EXPECT_EQ(m_sp.Raised(m_sp.Put(u"spLetTable", {u"", Variant(), flat})),
            RuntimeErrorCode(RuntimeErrorNumber::kSubscriptOutOfRange));
  EXPECT_EQ(m_sp.Raised(m_sp.Put(u"spLetTable", {u"", Variant(), u"x"})),
            RuntimeErrorCode(RuntimeErrorNumber::kTypeMismatch));
}

TEST_F(QorSpTest, DateTextsAndDuplicateSearch) {
  struct Case {
    const char16_t* member;
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {
      {u"spDateDisposalGet", u"03052024", u"20240305"},
      {u"spDateDisposalGet", u" 03052024 ", u"20240305"},
      {u"spDateDisposalGet", u"2024-03-05", u"2024-03-05"},
      {u"spDateDisposalGet", u"", u""},
      {u"spDateDisposalLet", u"20240305", u"03052024"},
  };
  // spDateDisposalGet trims the text and moves the last four digits of an eight-digit text to the
  // front. Texts with dashes and empty texts come back unchanged. spDateDisposalLet moves the
  // first four digits to the back.
  for (const Case& c : cases) {
    ASSERT_EQ(m_sp.Call(c.member, {c.in}), kOk);
    EXPECT_EQ(m_sp.result, Variant(c.out));
  }
  grid().Cell(2, 1, u"x");
  grid().Cell(2, 3, u" kim ");
  // With QOR_COL the search runs across the columns of row 2 and returns the column of the first
  // match, ignoring surrounding spaces. It returns 0 when nothing matches.
  ASSERT_EQ(m_sp.Call(u"sp중복데이타존재여부", {int32_t{2}, u"kim", QOR_COL}), kOk);
  EXPECT_EQ(m_sp.result, Variant(int32_t{3}));
  ASSERT_EQ(m_sp.Call(u"sp중복데이타존재여부", {int32_t{2}, u"lee", QOR_COL}), kOk);
  EXPECT_EQ(m_sp.result, Variant(int32_t{0}));
  grid().Cell(4, 2, u"lee");
  // With QOR_ROW the search runs down column 2 instead and returns the row, here 4.
  ASSERT_EQ(m_sp.Call(u"sp중복데이타존재여부", {int32_t{2}, u"lee", QOR_ROW}), kOk);
  EXPECT_EQ(m_sp.result, Variant(int32_t{4}));
}

TEST(QorSpTableAdapterTest, CellsColoursAndSortOnAQTableWidget) {
  // Qt widgets need an application object before a QTableWidget can be built.
  EnsureWidgetsApp();
  QTableWidget table(0, 2);
  Invoker sp;
  ASSERT_EQ(OlvixClasses().Create(kQorSpProgId, sp.object), kOk);
  ASSERT_EQ(sp.Call(u"curSP", {Variant(WrapTableWidget(&table))}, kPropertyPutRef), kOk);
  // Setting MaxRows through the adapter resizes the widget's rows directly.
  ASSERT_EQ(sp.Put(u"MaxRows", {int32_t{3}}), kOk);
  EXPECT_EQ(table.rowCount(), 3);
  const char16_t* names[] = {u"lee", u"kim", u"park"};
  for (int32_t r = 1; r <= 3; ++r) {
    // Grid row r and column c map to the widget's item (r-1, c-1).
    ASSERT_EQ(sp.Put(u"Cell", {r, int32_t{1}, xNormal, names[r - 1]}), kOk);
    ASSERT_EQ(sp.Put(u"Cell", {r, int32_t{2}, xNormal, int32_t{r * 10}}), kOk);
  }
  // Row 0 goes to the horizontal header instead of a cell.
  ASSERT_EQ(sp.Put(u"Cell", {int32_t{0}, int32_t{1}, xNormal, u"이름"}), kOk);
  EXPECT_EQ(table.horizontalHeaderItem(0)->text(), QString::fromUtf8("이름"));
  ASSERT_EQ(sp.Get(u"Cell", {int32_t{2}, int32_t{1}}), kOk);
  EXPECT_EQ(sp.result, Variant(u"kim"));

  ASSERT_EQ(sp.Put(u"spCellColor", {int32_t{2}, Variant(), COLOR_BLACK}), kOk);
  // Grid row 2, column 1 is widget item (1, 0).
  EXPECT_EQ(table.item(1, 0)->background().color(), QColor(0, 0, 0x80)) << "COLOR_BLACK is a dark blue";

  // Sorting column 1 ascending reorders the rows from lee, kim, park to kim, lee, park. kim's 20
  // travels with it.
  ASSERT_EQ(sp.Call(u"spSort", {int32_t{1}, true}), kOk);
  EXPECT_EQ(table.item(0, 0)->text(), "kim");
  EXPECT_EQ(table.item(2, 0)->text(), "park");
  EXPECT_EQ(table.item(0, 1)->text(), "20") << "rows move whole";
  // Sorting column 2 descending puts 30 (park) first.
  ASSERT_EQ(sp.Call(u"spSort", {int32_t{2}, false}), kOk);
  EXPECT_EQ(table.item(0, 1)->text(), "30");

  // One record shrinks the widget to one row. Column 2, named in the first argument, shows 5000 as
  // "5,000" and right-aligned.
  ASSERT_EQ(sp.Put(u"spLetTable", {u"2", Variant(), Table(2, 1, {u"x", int32_t{5000}})}), kOk);
  EXPECT_EQ(table.rowCount(), 1);
  EXPECT_EQ(table.item(0, 1)->text(), "5,000");
  EXPECT_TRUE(table.item(0, 1)->textAlignment() & Qt::AlignRight);
}

// Each member that adds or removes rows or columns, on a 5 x 2 table whose cells name themselves: the
// row or column it names goes or comes, every other cell stays where the member leaves it.
TEST(QorSpTableAdapterTest, RowAndColumnMembersKeepTheOtherCells) {
  EnsureWidgetsApp();
  struct Case {
    const char16_t* member;
    std::vector<Variant> args;
    int currentRow, currentCol;  // the table's current cell (0: none)
    bool raises;
    std::vector<std::string> rows;  // the cells of each row afterwards, joined by '|'
  };
  // all is the untouched table, expected after the delete cases that raise.
  const std::vector<std::string> all = {"11|12", "21|22", "31|32", "41|42", "51|52"};
  // The spInsRow case with 9 raises yet still expects a sixth, empty row. The {5, 1} spLineAdd
  // case inserts a column before column 1 and also a row before row 5, so the new row has three
  // empty cells: "||".
  const Case cases[] = {
      {u"spDelRow", {int32_t{2}}, 0, 0, false, {"11|12", "31|32", "41|42", "51|52"}},
      {u"spDelRow", {int32_t{5}}, 0, 0, false, {"11|12", "21|22", "31|32", "41|42"}},
      {u"spDelRow", {}, 3, 1, false, {"11|12", "21|22", "41|42", "51|52"}},
      {u"spDelRow", {}, 0, 0, false, {"21|22", "31|32", "41|42", "51|52"}},  // the first cell is active
      {u"spDelRow", {int32_t{6}}, 0, 0, true, all},
      {u"spInsRow", {int32_t{2}}, 0, 0, false, {"11|12", "|", "21|22", "31|32", "41|42", "51|52"}},
      {u"spInsRow", {}, 4, 2, false, {"11|12", "21|22", "31|32", "|", "41|42", "51|52"}},
      {u"spInsRow", {int32_t{6}}, 0, 0, false, {"11|12", "21|22", "31|32", "41|42", "51|52", "|"}},
      {u"spInsRow", {int32_t{9}}, 0, 0, true, {"11|12", "21|22", "31|32", "41|42", "51|52", "|"}},
      {u"spDelCol", {int32_t{2}}, 0, 0, false, {"11", "21", "31", "41", "51"}},
      {u"spDelCol", {}, 2, 1, false, {"12", "22", "32", "42", "52"}},
      {u"spDelCol", {int32_t{3}}, 0, 0, true, all},
      {u"spInsCol", {int32_t{2}}, 0, 0, false, {"11||12", "21||22", "31||32", "41||42", "51||52"}},
      {u"spInsCol", {}, 1, 1, false, {"|11|12", "|21|22", "|31|32", "|41|42", "|51|52"}},
      {u"spLineAdd", {}, 0, 0, false, {"11|12", "21|22", "31|32", "41|42", "51|52", "|"}},
      {u"spLineAdd",
       {int32_t{0}, int32_t{0}, true},
       0,
       0,
       false,
       {"11|12|", "21|22|", "31|32|", "41|42|", "51|52|"}},
      {u"spLineAdd", {int32_t{2}}, 0, 0, false, {"11|12", "|", "21|22", "31|32", "41|42", "51|52"}},
      {u"spLineAdd",
       {int32_t{0}, int32_t{2}},
       0,
       0,
       false,
       {"11||12", "21||22", "31||32", "41||42", "51||52"}},
      {u"spLineAdd",
       {int32_t{5}, int32_t{1}},
       0,
       0,
       false,
       {"|11|12", "|21|22", "|31|32", "|41|42", "||", "|51|52"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(c.member) + " #" + std::to_string(&c - cases));
    QTableWidget table(5, 2);
    // Each cell's text is (row*10 + column) in 1-based numbers, so item (2, 1) reads "32".
    for (int r = 0; r < 5; ++r)
      for (int col = 0; col < 2; ++col)
        table.setItem(r, col, new QTableWidgetItem(QString::number((r + 1) * 10 + col + 1)));
    // currentRow 0 means no cell is set current. Otherwise the 1-based case numbers are converted
    // to the widget's 0-based ones.
    if (c.currentRow > 0)
      table.setCurrentCell(c.currentRow - 1, c.currentCol - 1);
    // Each case builds its own table and object, so one case's changes cannot leak into the next.
    Invoker sp;
    ASSERT_EQ(OlvixClasses().Create(kQorSpProgId, sp.object), kOk);
    ASSERT_EQ(sp.Call(u"curSP", {Variant(WrapTableWidget(&table))}, kPropertyPutRef), kOk);
    // A case expected to raise must return kException. The error description is printed if it does
    // not.
    EXPECT_EQ(sp.Call(c.member, c.args), c.raises ? kException : kOk)
        << plat::Utf16ToUtf8(sp.error.description);
    EXPECT_EQ(RowsOf(table), c.rows);
  }
}

}  // namespace
}  // namespace tvxtest
