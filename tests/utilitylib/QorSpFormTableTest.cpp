// The grid wrapper on a form's QTableWidget as a billing program drives it: QorSp made by ProgID from
// the registered libolvix.so, the table wrapped through the library's exported entry point. A table
// whose sorting is on keeps every record whole under every member that writes or moves cells, and
// a row or column count the table cannot hold is refused.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>
#include <climits>
#include <functional>

#include "automation/RuntimeError.h"
#include "platform/Text.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/utilitylib/support/RegisteredOlvix.h"
#include "tests/utilitylib/support/TableRows.h"
#include "tests/utilitylib/support/WidgetsApp.h"
#include "utilitylib/classes/OlvixEnums.h"
#include "utilitylib/forms/GridContract.h"

namespace tvxtest {
namespace {

using namespace automation;
using namespace olvix;
using Rows = std::vector<std::string>;

struct Record {
  const char16_t* name;
  int32_t amount;
};
// In the order the client writes them.
const Record kRecords[] = {{u"delta", 400}, {u"alpha", 100}, {u"charlie", 300}, {u"bravo", 200}};

SafeArray RecordBlock() {
  SafeArray block({{0, 2}, {0, 4}});  // (field, record), as a database's record block
  for (int32_t i = 0; i < 4; ++i) {
    block.At({0, i}) = kRecords[i].name;
    block.At({1, i}) = kRecords[i].amount;
  }
  return block;
}

class QorSpFormTableTest : public RegisteredOlvix {
 protected:
  void SetUp() override {
    RegisteredOlvix::SetUp();
    EnsureWidgetsApp();
  }

  // The form's table of two columns whose header sorts by the name, ascending; filled with the four
  // records by the form itself when `filled`, else empty.
  static void PrepareForm(QTableWidget& table, bool filled) {
    table.setColumnCount(2);
    if (filled) {
      table.setRowCount(4);
      for (int r = 0; r < 4; ++r) {
        table.setItem(r, 0, new QTableWidgetItem(QString::fromStdU16String(kRecords[r].name)));
        table.setItem(r, 1, new QTableWidgetItem(QString::number(kRecords[r].amount)));
      }
    }
    table.horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    table.setSortingEnabled(true);
  }

  Invoker Wrapper(QTableWidget& table) {
    Invoker sp = Create(u"Olvix.QorSp");
    EXPECT_EQ(sp.Call(u"curSP", {Variant(WrapTable(&table))}, kPropertyPutRef), kOk);
    return sp;
  }
};

// Each case: what the client calls, the rows as its calls leave them (a row it names is the row it
// gets), and the rows once the form's event loop has run again and the table sorts by its header.
TEST_F(QorSpFormTableTest, RecordsStayWholeOnATableThatSorts) {
  const auto ok = [](Invoker& sp, HRESULT hr) {
    EXPECT_EQ(hr, kOk) << plat::Utf16ToUtf8(sp.error.description);
  };
  const auto writeCells = [ok](int32_t section) {
    return [ok, section](Invoker& sp) {
      ok(sp, sp.Put(u"MaxRows", {int32_t{4}}));
      for (int32_t r = 1; r <= 4; ++r) {
        ok(sp, sp.Put(u"Cell", {r, int32_t{1}, section, kRecords[r - 1].name}));
        ok(sp, sp.Put(u"Cell", {r, int32_t{2}, section, kRecords[r - 1].amount}));
      }
    };
  };
  const auto call = [ok](const char16_t* member, std::vector<Variant> args) {
    return [ok, member, args](Invoker& sp) {
      ok(sp, sp.Call(member, args));
    };
  };
  struct Case {
    const char* what;
    bool formFilled;  // the form filled the table (and it sorted); else the client fills it
    std::function<void(Invoker&)> client;
    Rows named;   // as the client's calls leave the table
    Rows sorted;  // once the form's loop ran
  };
  const Rows byName = {"alpha|100", "bravo|200", "charlie|300", "delta|400"};
  const Rows asWritten = {"delta|400", "alpha|100", "charlie|300", "bravo|200"};
  const Case cases[] = {
      {"Cell", false, writeCells(xNormal), asWritten, byName},
      {"Cell as text", false, writeCells(xChk), asWritten, byName},
      {"spLetTable", false,
       [ok](Invoker& sp) {
         ok(sp, sp.Put(u"spLetTable", {u"", Variant(), RecordBlock()}));
       },
       asWritten, byName},
      {"spSort by amount, descending",
       true,
       call(u"spSort", {int32_t{2}, false}),
       {"delta|400", "charlie|300", "bravo|200", "alpha|100"},
       {"delta|400", "charlie|300", "bravo|200", "alpha|100"}},
      {"spSort by name, descending",
       true,
       call(u"spSort", {int32_t{1}, false}),
       {"delta|400", "charlie|300", "bravo|200", "alpha|100"},
       {"delta|400", "charlie|300", "bravo|200", "alpha|100"}},
      {"spInsRow",
       true,
       call(u"spInsRow", {int32_t{2}}),
       {"alpha|100", "|", "bravo|200", "charlie|300", "delta|400"},
       {"alpha|100", "bravo|200", "charlie|300", "delta|400", "|"}},
      {"spDelRow",
       true,
       call(u"spDelRow", {int32_t{2}}),
       {"alpha|100", "charlie|300", "delta|400"},
       {"alpha|100", "charlie|300", "delta|400"}},
      {"spInsCol",
       true,
       call(u"spInsCol", {int32_t{2}}),
       {"alpha||100", "bravo||200", "charlie||300", "delta||400"},
       {"alpha||100", "bravo||200", "charlie||300", "delta||400"}},
      {"spDelCol",
       true,
       call(u"spDelCol", {int32_t{2}}),
       {"alpha", "bravo", "charlie", "delta"},
       {"alpha", "bravo", "charlie", "delta"}},
      {"spLineAdd of a row and a column",
       true,
       call(u"spLineAdd", {int32_t{3}, int32_t{2}}),
       {"alpha||100", "bravo||200", "||", "charlie||300", "delta||400"},
       {"alpha||100", "bravo||200", "charlie||300", "delta||400", "||"}},
      {"MaxRows and Cell into the new row",
       true,
       [ok](Invoker& sp) {
         ok(sp, sp.Put(u"MaxRows", {int32_t{5}}));
         ok(sp, sp.Put(u"Cell", {int32_t{5}, int32_t{1}, xNormal, u"echo"}));
         ok(sp, sp.Put(u"Cell", {int32_t{5}, int32_t{2}, xNormal, int32_t{50}}));
         ok(sp, sp.Put(u"Cell", {int32_t{1}, int32_t{2}, xNormal, int32_t{150}}));
       },
       {"alpha|150", "bravo|200", "charlie|300", "delta|400", "echo|50"},
       {"alpha|150", "bravo|200", "charlie|300", "delta|400", "echo|50"}},
      {"spCellColor and spLock", true,
       [ok](Invoker& sp) {
         ok(sp, sp.Put(u"spCellColor", {int32_t{2}, Variant(), COLOR_LIGHT_RED}));
         ok(sp, sp.Put(u"spLock", {int32_t{-1}, int32_t{1}, int32_t{0}, int32_t{2}, true}));
       },
       byName, byName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTableWidget table;
    PrepareForm(table, c.formFilled);
    Invoker sp = Wrapper(table);
    c.client(sp);
    EXPECT_EQ(RowsOf(table), c.named) << "before the form's loop ran";
    EXPECT_TRUE(RunUntil([&table] { return table.isSortingEnabled(); }, 5000)) << "the form sorts again";
    EXPECT_EQ(RowsOf(table), c.sorted) << "after the form's loop ran";
  }
}

// A client's sort is the order the table keeps, by the grid's own comparison (numbers as numbers):
// the header sorts by no column until the user picks one, and the rows a later write names are
// those of the client's order. The form's sorting still works.
TEST_F(QorSpFormTableTest, AClientsSortIsTheOrderTheTableKeeps) {
  QTableWidget table;
  PrepareForm(table, true);
  Invoker sp = Wrapper(table);
  ASSERT_EQ(sp.Put(u"Cell", {int32_t{1}, int32_t{2}, xNormal, int32_t{1000}}), kOk);  // alpha's
  ASSERT_EQ(sp.Call(u"spSort", {int32_t{2}, false}), kOk);
  ASSERT_TRUE(RunUntil([&table] { return table.isSortingEnabled(); }, 5000));
  EXPECT_EQ(RowsOf(table), (Rows{"alpha|1000", "delta|400", "charlie|300", "bravo|200"}));
  EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), -1);

  ASSERT_EQ(sp.Put(u"Cell", {int32_t{4}, int32_t{2}, xNormal, int32_t{500}}), kOk);
  ASSERT_EQ(sp.Get(u"Cell", {int32_t{4}, int32_t{1}}), kOk);
  EXPECT_EQ(sp.result, Variant(u"bravo")) << "the row the client named";
  ASSERT_TRUE(RunUntil([&table] { return table.isSortingEnabled(); }, 5000));
  EXPECT_EQ(RowsOf(table), (Rows{"alpha|1000", "delta|400", "charlie|300", "bravo|500"}));

  table.sortByColumn(0, Qt::AscendingOrder);  // the user's click on the name's header
  EXPECT_EQ(RowsOf(table), (Rows{"alpha|1000", "bravo|500", "charlie|300", "delta|400"}));
}

// Counts the table cannot hold are refused before the table is touched; through QorSp's MaxRows and
// on the grid object's own row and column counts, as a client holding it may set them.
TEST_F(QorSpFormTableTest, CountsTheTableCannotHoldAreRefused) {
  QTableWidget table(2, 3);
  Invoker sp = Wrapper(table);
  Invoker grid;
  ASSERT_EQ(sp.Get(u"curSP"), kOk);
  grid.object = sp.result.Object();
  const HRESULT refused = RuntimeErrorCode(RuntimeErrorNumber::kInvalidCall);
  for (const int32_t rows : {INT32_MAX, int32_t{800000000}, int32_t{10000000}}) {
    SCOPED_TRACE(rows);
    EXPECT_EQ(sp.Raised(sp.Put(u"MaxRows", {rows})), refused);
    EXPECT_EQ(table.rowCount(), 2);
  }
  std::vector<Variant> args{INT32_MAX};
  Variant result;
  ErrorInfo error;
  EXPECT_EQ(grid.object->Invoke(grid::kMaxCols, kPropertyPut, args, result, error), kException);
  EXPECT_EQ(error.scode, refused);
  EXPECT_EQ(table.columnCount(), 3);

  ASSERT_EQ(sp.Put(u"MaxRows", {int32_t{1000}}), kOk) << "a count it holds";
  EXPECT_EQ(table.rowCount(), 1000);
  ASSERT_EQ(sp.Put(u"MaxRows", {int32_t{0}}), kOk);
  EXPECT_EQ(table.rowCount(), 0);
}

}  // namespace
}  // namespace tvxtest
