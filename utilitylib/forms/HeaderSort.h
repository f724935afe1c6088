#pragma once
// The header's sorting of a table that grid objects wrap. A table whose sorting is on sorts itself
// again at each write to its sort column and places each new cell by its value, so between two writes,
// within a call or across the client's events, the row a number names would change under the client
// and a record would be written into another. A wrapped table therefore never sorts on a write: its
// own sorting is turned off (the form's choice of showing the sort indicator kept), and a click on its
// header sorts it once, by that column, as the user asked, but only where the sort cannot fall between
// two calls that belong together: calls made by one run of the client's code (its start-up code, or
// its handler of one event), which may open loops of its own between two calls. A click that comes
// earlier waits, and then sorts the table once. The indicator shows a column only while the rows are
// in its order: a change of that column's cells, or a row put among the others, takes it away.
//
// Where it sorts: the thread's event loop is about to wait for events (aboutToBlock, which a DoEvents,
// a turn of the loop that does not wait, never is), a moment has passed since the client's last call,
// and
// - no modal window is open, or the table lies in the topmost one. A box or dialog the client opens
//   over the table between two calls (its own, or the library's error box) holds the click until it
//   closes, wherever the client's code runs: also in the program's start-up code, before the program's
//   own loop runs, where the box's loop is the only one;
// - the client's calls are over: the loop that waits is not deeper than the outermost event loop level
//   (QThread::loopLevel) of the calls since they were last over, and at least the first (calls made
//   before any loop runs count as made from the program's loop), so a loop the client's code opens
//   between two calls (a menu's, or one of its own) ends nothing; or the table lies in a modal window
//   that was not open at those calls. Opening a modal dialog that holds the table gives the table to
//   the user (one filled before the dialog's exec sorts while it is open); the calls made while it is
//   open are held to its loop as above.
// Not seen: a loop without a window that the program's start-up code runs between two calls before
// the program's loop runs is taken for the program's loop (nothing that Qt shows tells the two apart);
// a program that waits without a QEventLoop (processEvents with WaitForMoreEvents in a loop of its own
// code) is seen as waiting in the loop it runs in.
//
// The form's own later choice is kept: once it turns sorting off (its header's press selects a column
// again) the header sorts no more, and sorting it turns on again is taken over the same way at the grid
// objects' next call. One header sort per table, a child of it, shared by every grid object over it.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/time/Clock.h"

class QTableWidget;
class QWidget;

namespace olvix {

// How long after a client's call a click still waits.
inline constexpr uint64_t kClientMomentMs = 1000;

class HeaderSort : public QObject {
 public:
  HeaderSort(QTableWidget& table, std::shared_ptr<const plat::Clock> clock);

  // A client's call through a grid object over the table is about to run.
  void ClientCalls();
  // The grid's own sort moved the rows: the header shows no column until the user picks one.
  void ClearIndicator();
  // Whether the form has turned its sorting off since; if so, its header's press is left as the
  // form's call made it.
  bool FormTurnedSortingOff();

 private:
  void Clicked(int column, Qt::SortOrder order);
  void LoopWaits();
  void Settle();
  void Retire();

  QTableWidget& m_table;
  const std::shared_ptr<const plat::Clock> m_clock;
  std::optional<uint64_t> m_lastCall;
  bool m_clientInSequence = false;   // calls came since the client last left the table to the user
  int m_clientLevel = 1;             // the outermost event loop level of those calls
  QPointer<QWidget> m_clientWindow;  // the modal window the table lay in at those calls, or none
  std::optional<std::pair<int, Qt::SortOrder>> m_pending;  // the click that waits
  bool m_sorting = false;
  QTimer m_retry;
};

// Takes over the table's sorting when it is on (see above), and answers the table's header sort, or
// none when the table does not sort by its header. `clock` times the client's calls; the header sort
// holds a share of it for as long as it lives.
HeaderSort* TakeOverSorting(QTableWidget& table, const std::shared_ptr<const plat::Clock>& clock);
// The table's header sort, or none.
HeaderSort* HeaderSortOf(QTableWidget& table);

}  // namespace olvix
