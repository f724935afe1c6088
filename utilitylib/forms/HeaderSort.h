#pragma once
// The header's sorting of a table that grid objects wrap. A table whose sorting is on sorts itself
// again at each write to its sort column and places each new cell by its value, so between two writes,
// within a call or across the client's events, the row a number names would change under the client
// and a record would be written into another. A wrapped table therefore never sorts on a write: its
// own sorting is turned off (the form's choice of showing the sort indicator kept), and a click on its
// header sorts it once, by that column, as the user asked, but never while a client is using the
// table: only when the client is back in its own event loop, waiting for events, and a moment has
// passed since its last call. A click that comes earlier waits for that, and then sorts the table
// once. The indicator shows a column only while the rows are in its order: a change of that column's
// cells, or a row put among the others, takes it away.
//
// The client's own loop is the one its calls came from: the event loop level (QThread::loopLevel) of
// the outermost call since it last waited there, and at least the first level (calls made before any
// loop runs count as made from the program's loop). Any loop the client opens inside its code runs a
// level deeper: a modal box (its own, or the library's error box), a dialog's exec, a menu. The sort
// runs only when the event dispatcher is about to wait (aboutToBlock) at the own level or an outer
// one, which a DoEvents (a turn of the loop that does not wait) never is; a click that a DoEvents or
// a nested loop delivers waits for it. A program that waits for events without a QEventLoop of its
// own (processEvents with WaitForMoreEvents in a loop of its code) is seen as waiting at the level
// it runs in.
//
// The form's own later choice is kept: once it turns sorting off (its header's press selects a column
// again) the header sorts no more, and sorting it turns on again is taken over the same way at the grid
// objects' next call. One header sort per table, a child of it, shared by every grid object over it.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/time/Clock.h"

class QTableWidget;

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
  bool m_clientInSequence = false;  // a call came since the client last waited in its own loop
  int m_clientLevel = 1;            // the event loop level of the client's own loop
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
