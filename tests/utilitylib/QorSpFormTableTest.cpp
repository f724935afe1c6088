// The grid wrapper on a form's QTableWidget as a billing program drives it: QorSp made by ProgID from
// the registered libolvix.so, the table wrapped through the library's exported entry point (the
// header's timing of the client's calls on a virtual clock). A table whose sorting is on keeps every
// record whole under every member that writes or moves cells, also when the form's event loop runs
// between the client's writes; a click on its header sorts it once, when the client has left the table
// alone (not in a DoEvents, a box it opened or a loop of its own between two calls, whether its code
// runs before its own loop does or in it) or has given it to the user in a modal dialog, and the
// indicator shows a column only while the rows are in its order; the form's choice of showing the
// indicator, and its later choice of sorting, are kept. A row or column count the table cannot hold is
// refused.
#include <gtest/gtest.h>

#include <QDialog>
#include <QEventLoop>
#include <QHeaderView>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>
#include <functional>
#include <memory>
#include <utility>

#include "automation/RuntimeError.h"
#include "platform/text/Text.h"
#include "platform/time/Clock.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/widgets/OnModal.h"
#include "tests/utilitylib/support/RegisteredOlvix.h"
#include "tests/utilitylib/support/SqliteFiles.h"
#include "tests/utilitylib/support/TableRows.h"
#include "tests/utilitylib/support/WidgetsApp.h"
#include "utilitylib/classes/OlvixEnums.h"
#include "utilitylib/forms/GridContract.h"
#include "utilitylib/forms/HeaderSort.h"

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

  // The user's click on the header of `column`; a table that is a window of its own is shown for it.
  static void ClickHeader(QTableWidget& table, int column) {
    if (table.isWindow()) {
      table.resize(400, 300);
      table.show();
    }
    EXPECT_TRUE(QTest::qWaitForWindowExposed(table.window()));
    QHeaderView* header = table.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
  }

  // A few turns of the form's event loop, as a DoEvents runs them: the loop does not wait for events.
  static void FormLoopRuns() {
    for (int i = 0; i < 3; ++i)
      QCoreApplication::processEvents();
  }

  // The client's code returns to its event loop, which waits for events again (at once: a timer of no
  // interval is due).
  static void ClientReturnsToItsLoop() {
    QEventLoop loop;
    QTimer due;
    due.setSingleShot(true);
    QObject::connect(&due, &QTimer::timeout, &loop, &QEventLoop::quit);
    due.start(0);
    loop.exec();
  }

  // Runs `code` as the client's handler of one event of its own event loop, and returns once the
  // handler has returned and that loop waits again.
  static void InClientsLoop(const std::function<void()>& code) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop, &code] {
      code();
      QTimer::singleShot(0, &loop, &QEventLoop::quit);
    });
    ExecGuarded(loop, 60000, "the client's event");
  }

  // Runs `code` from the loop that runs once it has waited again (a timer, which it waits for, rather
  // than a posted event, which would keep it from waiting).
  static void AfterAWait(QObject* context, std::function<void()> code) {
    auto* due = new QTimer(context);
    due->setSingleShot(true);
    QObject::connect(due, &QTimer::timeout, context, [due, code = std::move(code)] {
      due->deleteLater();
      code();
    });
    due->start(0);
  }

  // The next modal box is answered once `ms` have passed on the clock, its loop waiting meanwhile;
  // `during` runs in it as it shows.
  void AnswerAfter(uint64_t ms, std::function<void()> during = {}) {
    uitest::OnModal<QMessageBox>(
        [clock = m_clock, ms, during](QMessageBox& box) {
          if (during)
            during();
          clock->Advance(ms);
          AfterAWait(&box, [&box] { box.accept(); });
        },
        [] { ADD_FAILURE() << "no box was shown"; });
  }

  // The records by row number into a table of four rows; before the third one's amount, `between`
  // runs; a DoEvents follows each record.
  static void WriteRecords(Invoker& sp, const std::function<void()>& between) {
    for (int32_t r = 1; r <= 4; ++r) {
      const Record& record = kRecords[r - 1];
      EXPECT_EQ(sp.Put(u"Cell", {r, int32_t{1}, xNormal, record.name}), kOk);
      if (r == 3)
        between();
      EXPECT_EQ(sp.Put(u"Cell", {r, int32_t{2}, xNormal, record.amount}), kOk);
      QCoreApplication::processEvents();
    }
  }

  // The client's own modal box, modal to the whole program.
  static void ClientsBox() {
    QMessageBox box(QMessageBox::Information, QStringLiteral("청구"), QStringLiteral("저장할까요?"));
    box.exec();
  }

  // The user's click on the header of `column`, after which the form's loop waits again.
  static void UserClicksHeader(QTableWidget& table, int column) {
    ClickHeader(table, column);
    ClientReturnsToItsLoop();
  }

  // The client has returned to its loop, and a moment has passed since its last call.
  void ClientLeavesTheTableAlone() {
    ClientReturnsToItsLoop();
    m_clock->Advance(kClientMomentMs);
    ClientReturnsToItsLoop();
  }

  Invoker Wrapper(QTableWidget& table) {
    Invoker sp = Create(u"Olvix.QorSp");
    EXPECT_EQ(sp.Call(u"curSP", {Variant(WrapTable(&table, m_clock))}, kPropertyPutRef), kOk);
    return sp;
  }

  std::shared_ptr<plat::FakeClock> m_clock = std::make_shared<plat::FakeClock>();  // shared with the library
};

// Each case: what the client calls, and the rows as its calls leave them (a row it names is the row it
// gets), which they stay once the form's event loop has run again.
TEST_F(QorSpFormTableTest, RecordsStayWholeOnATableThatSorts) {
  const auto ok = [](Invoker& sp, HRESULT hr) {
    EXPECT_EQ(hr, kOk) << plat::Utf16ToUtf8(sp.error.description);
  };
  // Each record's fields by row number; `turn` runs between every two writes.
  const auto writeCells = [ok](
                              int32_t section,
                              std::function<void()> turn = [] {}) -> std::function<void(Invoker&)> {
    return [ok, section, turn](Invoker& sp) {
      ok(sp, sp.Put(u"MaxRows", {int32_t{4}}));
      for (int32_t r = 1; r <= 4; ++r) {
        turn();
        ok(sp, sp.Put(u"Cell", {r, int32_t{1}, section, kRecords[r - 1].name}));
        turn();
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
    Rows named;  // as the client's calls leave the table, and as it stays
  };
  const Rows byName = {"alpha|100", "bravo|200", "charlie|300", "delta|400"};
  const Rows asWritten = {"delta|400", "alpha|100", "charlie|300", "bravo|200"};
  const Case cases[] = {
      {"Cell", false, writeCells(xNormal), asWritten},
      {"Cell as text", false, writeCells(xChk), asWritten},
      {"Cell, the form's loop running between every two writes", false,
       writeCells(xNormal, [] { QCoreApplication::processEvents(); }), asWritten},
      {"the names in one event, the amounts by row number in a later one", false,
       [ok](Invoker& sp) {
         ok(sp, sp.Put(u"MaxRows", {int32_t{4}}));
         for (int32_t r = 1; r <= 4; ++r)
           ok(sp, sp.Put(u"Cell", {r, int32_t{1}, xNormal, kRecords[r - 1].name}));
         FormLoopRuns();
         for (int32_t r = 1; r <= 4; ++r)
           ok(sp, sp.Put(u"Cell", {r, int32_t{2}, xNormal, kRecords[r - 1].amount}));
       },
       asWritten},
      {"spSort on the empty table, then a record in each event", false,
       [ok, writeCells](Invoker& sp) {
         ok(sp, sp.Call(u"spSort", {int32_t{1}, true}));
         FormLoopRuns();
         writeCells(xNormal, FormLoopRuns)(sp);
       },
       asWritten},
      {"spLetTable", false,
       [ok](Invoker& sp) {
         ok(sp, sp.Put(u"spLetTable", {u"", Variant(), RecordBlock()}));
       },
       asWritten},
      {"spSort by amount, descending",
       true,
       call(u"spSort", {int32_t{2}, false}),
       {"delta|400", "charlie|300", "bravo|200", "alpha|100"}},
      {"spSort by name, descending",
       true,
       call(u"spSort", {int32_t{1}, false}),
       {"delta|400", "charlie|300", "bravo|200", "alpha|100"}},
      {"spInsRow",
       true,
       call(u"spInsRow", {int32_t{2}}),
       {"alpha|100", "|", "bravo|200", "charlie|300", "delta|400"}},
      {"spDelRow", true, call(u"spDelRow", {int32_t{2}}), {"alpha|100", "charlie|300", "delta|400"}},
      {"spInsCol",
       true,
       call(u"spInsCol", {int32_t{2}}),
       {"alpha||100", "bravo||200", "charlie||300", "delta||400"}},
      {"spDelCol", true, call(u"spDelCol", {int32_t{2}}), {"alpha", "bravo", "charlie", "delta"}},
      {"spLineAdd of a row and a column",
       true,
       call(u"spLineAdd", {int32_t{3}, int32_t{2}}),
       {"alpha||100", "bravo||200", "||", "charlie||300", "delta||400"}},
      {"MaxRows and Cell into the new row",
       true,
       [ok](Invoker& sp) {
         ok(sp, sp.Put(u"MaxRows", {int32_t{5}}));
         ok(sp, sp.Put(u"Cell", {int32_t{5}, int32_t{1}, xNormal, u"aardvark"}));
         ok(sp, sp.Put(u"Cell", {int32_t{5}, int32_t{2}, xNormal, int32_t{50}}));
         ok(sp, sp.Put(u"Cell", {int32_t{1}, int32_t{2}, xNormal, int32_t{150}}));
       },
       {"alpha|150", "bravo|200", "charlie|300", "delta|400", "aardvark|50"}},
      {"spCellColor and spLock", true,
       [ok](Invoker& sp) {
         ok(sp, sp.Put(u"spCellColor", {int32_t{2}, Variant(), COLOR_LIGHT_RED}));
         ok(sp, sp.Put(u"spLock", {int32_t{-1}, int32_t{1}, int32_t{0}, int32_t{2}, true}));
       },
       byName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTableWidget table;
    PrepareForm(table, c.formFilled);
    Invoker sp = Wrapper(table);
    c.client(sp);
    EXPECT_EQ(RowsOf(table), c.named) << "as the client's calls left it";
    FormLoopRuns();
    EXPECT_EQ(RowsOf(table), c.named) << "after the form's loop ran";
  }
}

// A click on the header sorts the wrapped table once, by that column; the client's later writes move
// no row. Once the form turns its sorting off, its choice is kept and the header sorts no more.
TEST_F(QorSpFormTableTest, AHeaderClickSortsOnceAndTheFormsChoiceIsKept) {
  QTableWidget table;
  PrepareForm(table, true);
  Invoker sp = Wrapper(table);
  ASSERT_EQ(sp.Put(u"Cell", {int32_t{4}, int32_t{2}, xNormal, int32_t{150}}), kOk);  // delta's
  FormLoopRuns();
  EXPECT_EQ(RowsOf(table), (Rows{"alpha|100", "bravo|200", "charlie|300", "delta|150"}));

  ClientLeavesTheTableAlone();
  UserClicksHeader(table, 1);  // the amount's
  EXPECT_EQ(RowsOf(table), (Rows{"alpha|100", "delta|150", "bravo|200", "charlie|300"}));
  EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), 1);
  EXPECT_TRUE(table.selectedItems().isEmpty()) << "the click selected the column, as no sorting table does";
  ASSERT_EQ(sp.Put(u"Cell", {int32_t{1}, int32_t{2}, xNormal, int32_t{900}}), kOk);  // alpha's
  FormLoopRuns();
  EXPECT_EQ(RowsOf(table), (Rows{"alpha|900", "delta|150", "bravo|200", "charlie|300"}));

  ASSERT_EQ(sp.Put(u"Cell", {int32_t{2}, int32_t{2}, xNormal, int32_t{160}}), kOk);  // delta's
  table.setSortingEnabled(false);  // the form's own choice, before its loop runs again
  FormLoopRuns();
  EXPECT_FALSE(table.isSortingEnabled());
  ClientLeavesTheTableAlone();
  UserClicksHeader(table, 0);
  EXPECT_EQ(RowsOf(table), (Rows{"alpha|900", "delta|160", "bravo|200", "charlie|300"}));
  ASSERT_EQ(sp.Put(u"Cell", {int32_t{3}, int32_t{2}, xNormal, int32_t{5}}), kOk);
  FormLoopRuns();
  EXPECT_FALSE(table.isSortingEnabled()) << "the grid's calls leave the form's choice";
  EXPECT_EQ(RowsOf(table), (Rows{"alpha|900", "delta|160", "bravo|5", "charlie|300"}));
}

// The clock the table is wrapped with is shared: its giver may drop its own share at once, and the
// table's header goes on timing the client's calls by it; the library lets it go with the table and
// the grid object.
TEST_F(QorSpFormTableTest, TheTablesClockLivesAsLongAsTheLibraryUsesIt) {
  const std::weak_ptr<plat::FakeClock> clock = m_clock;
  {
    QTableWidget table;
    PrepareForm(table, true);
    Invoker sp = Wrapper(table);
    m_clock.reset();  // the giver's share
    ASSERT_FALSE(clock.expired()) << "the library holds its own share";
    ASSERT_EQ(sp.Put(u"Cell", {int32_t{4}, int32_t{2}, xNormal, int32_t{150}}), kOk);  // delta's
    ClientReturnsToItsLoop();
    clock.lock()->Advance(kClientMomentMs);
    UserClicksHeader(table, 1);  // the amount's
    EXPECT_EQ(RowsOf(table), (Rows{"alpha|100", "delta|150", "bravo|200", "charlie|300"}));
  }
  EXPECT_TRUE(clock.expired()) << "let go with the table and the grid object";
}

// The user clicks the name's header while a client fills the table by row number, its code running
// as the handlers of events of its own event loop, or as the program's start-up code before that loop
// runs: during a DoEvents between a record's name and its amount (with or without a modal box after
// it, the client's own or the library's error box, answered 3 s later, or a loop of the client's own
// that waits 3 s), during a box the client shows over another of its windows (which leaves the table
// free), or between the client's code that wrote the names and the code that writes the amounts.
// Every record stays whole; the click waits until the client's code has returned to its own loop and
// a moment has passed since its last call, and then sorts the table once.
TEST_F(QorSpFormTableTest, AHeaderClickWaitsUntilTheClientHasLeftTheTableAlone) {
  const auto ok = [](Invoker& sp, HRESULT hr) {
    EXPECT_EQ(hr, kOk) << plat::Utf16ToUtf8(sp.error.description);
  };
  const Rows asWritten = {"delta|400", "alpha|100", "charlie|300", "bravo|200"};
  const auto write = [ok](Invoker& sp, int32_t row, int32_t col) {
    const Record& record = kRecords[row - 1];
    ok(sp, sp.Put(u"Cell", {row, col, xNormal, col == 1 ? Variant(record.name) : Variant(record.amount)}));
  };
  // The records by row number; before the third one's amount, `between` runs.
  const auto records = [](std::function<void()> between) {
    return [between](Invoker& sp, const std::function<void()>&) {
      WriteRecords(sp, between);
    };
  };
  // The one the library shows for a copy that fails.
  const auto librarysBox = [this] {
    Exec(m_home.file("from.db"), "CREATE TABLE IF NOT EXISTS t(a TEXT, b INTEGER);");
    Exec(m_home.file("to.db"), "CREATE TABLE IF NOT EXISTS t(a TEXT);");
    Invoker db = Create(u"Olvix.QorDB"), from = Create(u"Olvix.Connection"), to = Create(u"Olvix.Connection");
    db.Put(u"DB_Type", {int32_t{0}});
    for (const auto& [cn, file] : {std::pair{&from, "from.db"}, std::pair{&to, "to.db"}}) {
      db.Put(u"MDB_Path", {plat::Utf8ToUtf16(m_home.file(file))});
      EXPECT_EQ(db.Call(u"DB_Connection", {Variant(cn->object)}), kOk);
    }
    EXPECT_EQ(db.Call(u"ActionTableToTableRecordIns", {Variant(from.object), Variant(to.object), u"t"}), kOk);
    EXPECT_EQ(db.result, Variant(false));
  };
  // A box over another window of the client's, modal to that window only.
  const auto boxOverAnotherWindow = [] {
    QWidget other;
    other.resize(200, 100);
    other.show();
    QMessageBox box(QMessageBox::Information, QStringLiteral("청구"), QStringLiteral("저장할까요?"),
                    QMessageBox::Ok, &other);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
  };
  // A loop of the client's own, without a window, that waits 3 s.
  const auto ownLoop = [this] {
    QEventLoop loop;
    AfterAWait(&loop, [this, &loop] {
      m_clock->Advance(3000);
      AfterAWait(&loop, [&loop] { loop.quit(); });
    });
    ExecGuarded(loop, 60000, "the client's own loop");
  };
  using Event = std::function<void(Invoker&, const std::function<void()>& click)>;
  const auto clickDuringDoEvents = [](const std::function<void()>& click) {
    click();
    QCoreApplication::processEvents();
  };
  struct Case {
    const char* what;
    std::vector<Event>
        events;      // each the client's handler of one event of its loop, or in turn its start-up code
    bool atStartUp;  // run as the start-up code too
  };
  const Case cases[] = {
      {"during a DoEvents between the third record's name and its amount",
       {[records, clickDuringDoEvents](Invoker& sp, const std::function<void()>& click) {
         records([&] { clickDuringDoEvents(click); })(sp, click);
       }},
       true},
      {"during a DoEvents, then the client's box answered after 3 s",
       {[this, records, clickDuringDoEvents](Invoker& sp, const std::function<void()>& click) {
         records([&] {
           clickDuringDoEvents(click);
           AnswerAfter(3000);
           ClientsBox();
         })(sp, click);
       }},
       true},
      {"during a DoEvents, then the library's error box answered after 3 s",
       {[this, records, clickDuringDoEvents, librarysBox](Invoker& sp, const std::function<void()>& click) {
         records([&] {
           clickDuringDoEvents(click);
           AnswerAfter(3000);
           librarysBox();
         })(sp, click);
       }},
       true},
      {"during the client's box over another of its windows, answered after 3 s",
       {[this, records, boxOverAnotherWindow](Invoker& sp, const std::function<void()>& click) {
         records([&] {
           AnswerAfter(3000, click);
           boxOverAnotherWindow();
         })(sp, click);
       }},
       true},
      // Before the program's loop runs, such a loop is taken for the program's own (a limit).
      {"during a DoEvents, then a loop of the client's own that waits 3 s",
       {[records, clickDuringDoEvents, ownLoop](Invoker& sp, const std::function<void()>& click) {
         records([&] {
           clickDuringDoEvents(click);
           ownLoop();
         })(sp, click);
       }},
       false},
      {"between the client's code of the names and its code of the amounts",
       {[write](Invoker& sp, const std::function<void()>&) {
          for (int32_t r = 1; r <= 4; ++r)
            write(sp, r, 1);
        },
        [](Invoker&, const std::function<void()>& click) { click(); },
        [write](Invoker& sp, const std::function<void()>&) {
          for (int32_t r = 1; r <= 4; ++r)
            write(sp, r, 2);
        }},
       true},
  };
  for (const bool startUp : {false, true}) {
    SCOPED_TRACE(startUp ? "the program's start-up code, before its loop runs"
                         : "handlers of its loop's events");
    for (const Case& c : cases) {
      if (startUp && !c.atStartUp)
        continue;
      SCOPED_TRACE(c.what);
      QTableWidget table;
      PrepareForm(table, false);
      table.resize(400, 300);
      table.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
      Invoker sp = Wrapper(table);
      ok(sp, sp.Put(u"MaxRows", {int32_t{4}}));
      for (const Event& event : c.events) {
        const auto code = [&] {
          event(sp, [&table] { ClickHeader(table, 0); });
        };
        if (startUp)
          code();
        else
          InClientsLoop(code);
      }
      EXPECT_EQ(RowsOf(table), asWritten) << "as the client's calls left it";
      ClientReturnsToItsLoop();
      EXPECT_EQ(RowsOf(table), asWritten) << "within a moment of the client's last call";
      m_clock->Advance(kClientMomentMs);
      ClientReturnsToItsLoop();
      EXPECT_EQ(RowsOf(table), (Rows{"alpha|100", "bravo|200", "charlie|300", "delta|400"})) << "sorted once";
      EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), 0);
      ok(sp, sp.Put(u"Cell", {int32_t{1}, int32_t{1}, xNormal, u"zulu"}));  // alpha's row
      ClientLeavesTheTableAlone();
      EXPECT_EQ(RowsOf(table), (Rows{"zulu|100", "bravo|200", "charlie|300", "delta|400"}))
          << "and only once";
    }
  }
}

// The table of the client's modal dialog sorts on a click on its header while the dialog is open, once
// a moment has passed since the client's last call: filled before the dialog opens, by the handler
// that opens it or by the start-up code of a program whose main window the dialog is, or by the
// dialog's own handler. Calls made while it is open are held to its loop: a click in a DoEvents of
// the dialog's handler, followed by a box of 3 s between two writes, leaves every record whole and
// sorts the table once the handler has returned.
TEST_F(QorSpFormTableTest, AModalDialogsTableSortsOnAHeaderClick) {
  const Rows asWritten = {"delta|400", "alpha|100", "charlie|300", "bravo|200"};
  const Rows byName = {"alpha|100", "bravo|200", "charlie|300", "delta|400"};
  const auto fill = [](Invoker& sp) {
    EXPECT_EQ(sp.Put(u"MaxRows", {int32_t{4}}), kOk);
    WriteRecords(sp, [] {});
  };
  using Event = std::function<void(Invoker&, const std::function<void()>& click)>;
  const Event clickOnly = [](Invoker&, const std::function<void()>& click) {
    click();
  };
  struct Case {
    const char* what;
    bool startUp;  // the start-up code opens the dialog, else a handler of the client's loop
    std::function<void(Invoker&)> beforeExec;  // the opener's calls before the dialog opens
    std::vector<Event> inDialog;               // each the dialog's handler of one event of its loop
  };
  const Case cases[] = {
      {"filled by the handler that opens it", false, fill, {clickOnly}},
      {"filled by the start-up code of a program whose main window it is", true, fill, {clickOnly}},
      {"filled by its own handler",
       false,
       {},
       {[fill](Invoker& sp, const std::function<void()>&) { fill(sp); }, clickOnly}},
      {"its handler writes with a click in a DoEvents and its box of 3 s between two writes",
       false,
       [](Invoker& sp) { EXPECT_EQ(sp.Put(u"MaxRows", {int32_t{4}}), kOk); },
       {[this](Invoker& sp, const std::function<void()>& click) {
         WriteRecords(sp, [&] {
           click();
           QCoreApplication::processEvents();
           AnswerAfter(3000);
           ClientsBox();
         });
       }}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDialog dialog;
    auto* table = new QTableWidget(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(table);
    dialog.resize(400, 300);
    PrepareForm(*table, false);
    Invoker sp = Wrapper(*table);
    const std::function<void()> click = [table] {
      ClickHeader(*table, 0);
    };
    Rows beforeTheMoment, whileOpen;
    int indicatorWhileOpen = -1;
    // The dialog's events one after another, each after its loop waited; then the user leaves it.
    std::vector<std::function<void()>> turns;
    for (const Event& event : c.inDialog)
      turns.push_back([&sp, &click, &event] { event(sp, click); });
    turns.push_back([&] {
      beforeTheMoment = RowsOf(*table);
      m_clock->Advance(kClientMomentMs);
    });
    turns.push_back([&] {
      whileOpen = RowsOf(*table);
      indicatorWhileOpen = table->horizontalHeader()->sortIndicatorSection();
      dialog.accept();
    });
    std::function<void(size_t)> turn = [&](size_t i) {
      AfterAWait(&dialog, [&, i] {
        turns[i]();
        if (i + 1 < turns.size())
          turn(i + 1);
      });
    };
    const auto opens = [&] {
      if (c.beforeExec)
        c.beforeExec(sp);
      uitest::OnModal<QDialog>([&](QDialog&) { turn(0); },
                               [] { ADD_FAILURE() << "the dialog did not open"; });
      dialog.exec();
    };
    if (c.startUp)
      opens();
    else
      InClientsLoop(opens);
    EXPECT_EQ(beforeTheMoment, asWritten) << "within a moment of the client's last call";
    EXPECT_EQ(whileOpen, byName) << "sorted while the dialog is open";
    EXPECT_EQ(indicatorWhileOpen, 0);
    EXPECT_EQ(RowsOf(*table), byName);
  }
}

// The header's indicator shows a column only while the rows are in its order: the form's sort stays
// shown until a write changes that column; a client's write elsewhere keeps it. The form's choice of
// showing the indicator at all is kept, and a header it hid still sorts on a click; once the form
// turns its sorting off, the header sorts no more.
TEST_F(QorSpFormTableTest, TheIndicatorShowsOnlyAnOrderTheRowsAreInAsTheFormShowsIt) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "the form shows its indicator" : "the form hid its indicator");
    QTableWidget table;
    PrepareForm(table, true);
    table.horizontalHeader()->setSortIndicatorShown(shown);
    Invoker sp = Wrapper(table);
    QHeaderView* header = table.horizontalHeader();
    EXPECT_EQ(header->isSortIndicatorShown(), shown);
    EXPECT_EQ(header->sortIndicatorSection(), 0) << "the rows are in the form's order";

    ASSERT_EQ(sp.Put(u"Cell", {int32_t{2}, int32_t{2}, xNormal, int32_t{250}}), kOk);  // bravo's amount
    EXPECT_EQ(header->sortIndicatorSection(), 0) << "the names are still in order";
    ASSERT_EQ(sp.Put(u"Cell", {int32_t{1}, int32_t{1}, xNormal, u"zulu"}), kOk);  // alpha's name
    FormLoopRuns();
    EXPECT_EQ(RowsOf(table), (Rows{"zulu|100", "bravo|250", "charlie|300", "delta|400"}));
    EXPECT_EQ(header->sortIndicatorSection(), -1) << "the names are out of order";
    EXPECT_EQ(header->isSortIndicatorShown(), shown);

    ClientLeavesTheTableAlone();
    UserClicksHeader(table, 1);  // the amount's
    EXPECT_EQ(RowsOf(table), (Rows{"zulu|100", "bravo|250", "charlie|300", "delta|400"}));
    UserClicksHeader(table, 1);  // again: descending
    EXPECT_EQ(RowsOf(table), (Rows{"delta|400", "charlie|300", "bravo|250", "zulu|100"}));
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->isSortIndicatorShown(), shown);

    table.setSortingEnabled(false);  // the form's own choice
    ASSERT_EQ(sp.Put(u"Cell", {int32_t{1}, int32_t{2}, xNormal, int32_t{5}}), kOk);
    ClientLeavesTheTableAlone();
    UserClicksHeader(table, 0);
    EXPECT_FALSE(table.isSortingEnabled());
    EXPECT_EQ(RowsOf(table), (Rows{"delta|5", "charlie|300", "bravo|250", "zulu|100"})) << "no more sorting";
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
  FormLoopRuns();
  EXPECT_EQ(RowsOf(table), (Rows{"alpha|1000", "delta|400", "charlie|300", "bravo|200"}));
  EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), -1);

  ASSERT_EQ(sp.Put(u"Cell", {int32_t{4}, int32_t{2}, xNormal, int32_t{500}}), kOk);
  ASSERT_EQ(sp.Get(u"Cell", {int32_t{4}, int32_t{1}}), kOk);
  EXPECT_EQ(sp.result, Variant(u"bravo")) << "the row the client named";
  FormLoopRuns();
  EXPECT_EQ(RowsOf(table), (Rows{"alpha|1000", "delta|400", "charlie|300", "bravo|500"}));

  ClientLeavesTheTableAlone();
  UserClicksHeader(table, 0);  // the user's click on the name's header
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
