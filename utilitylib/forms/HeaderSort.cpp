#include "utilitylib/forms/HeaderSort.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QThread>
#include <algorithm>

namespace olvix {
namespace {

constexpr char kHeaderSortName[] = "olvixHeaderSort";

// A change of these roles can change a row's place in the sort order (the text it compares by).
bool ChangesOrder(const QList<int>& roles) {
  return roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole);
}

// The modal window the table lies in: the nearest of the table and its parents (across the windows
// they own) that is a modal window on screen; none when it lies in none.
QWidget* ModalHolder(QWidget& table) {
  for (QWidget* w = &table; w; w = w->parentWidget()) {
    if (w->isWindow() && w->isModal() && w->isVisible())
      return w;
  }
  return nullptr;
}

// Whether a modal window is open on top that the table does not lie in (one that is no widget is such
// a window too): the user cannot reach the table, and whoever opened that window is not done.
bool Covered(const QWidget& table) {
  if (!QGuiApplication::modalWindow())
    return false;
  const QWidget* top = QApplication::activeModalWidget();
  for (const QWidget* w = &table; w; w = w->parentWidget()) {
    if (w == top)
      return false;
  }
  return true;
}

}  // namespace

HeaderSort::HeaderSort(QTableWidget& table, std::shared_ptr<const plat::Clock> clock)
    : QObject(&table), m_table(table), m_clock(std::move(clock)) {
  setObjectName(kHeaderSortName);
  // The retry only wakes the loop once the moment has passed: the loop then waits again, and the
  // sort runs there if that loop is the client's own.
  m_retry.setSingleShot(true);
  connect(table.horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &HeaderSort::Clicked);
  if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(table.thread()))
    connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &HeaderSort::LoopWaits);
  QAbstractItemModel* model = table.model();
  connect(model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
            const int column = m_table.horizontalHeader()->sortIndicatorSection();
            if (column >= first.column() && column <= last.column() && ChangesOrder(roles))
              ClearIndicator();
          });
  // Rows added at the end are in order (empty rows go last, as the table's own sort puts them); any
  // put among the others are not.
  connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int, int last) {
    if (last < m_table.rowCount() - 1)
      ClearIndicator();
  });
}

// The outermost level of the calls since the client last left the table to the user is the level of
// the loop they came from. Calls made in a modal window that holds the table, after calls made before
// it opened, begin afresh: those were handed to the user with the window.
void HeaderSort::ClientCalls() {
  m_lastCall = m_clock->TickCount();
  QThread* thread = m_table.thread();
  if (!QAbstractEventDispatcher::instance(thread))
    return;  // no loop to wait in: nothing to hold a click for
  const int level = std::max(1, thread->loopLevel());
  QWidget* holder = ModalHolder(m_table);
  const bool afresh = !m_clientInSequence || (holder && holder != m_clientWindow);
  m_clientLevel = afresh ? level : std::min(m_clientLevel, level);
  m_clientWindow = holder;
  m_clientInSequence = true;
}

// Not while the form's own sorting is on again: its indicator is what it sorts by.
void HeaderSort::ClearIndicator() {
  QHeaderView* header = m_table.horizontalHeader();
  if (!m_sorting && !m_table.isSortingEnabled() && header->sortIndicatorSection() >= 0)
    header->setSortIndicator(-1, header->sortIndicatorOrder());
}

// The table connects its header's press to the selection of a column when its sorting is turned off,
// and the take-over took that away: a press that selects again is the form's own call.
bool HeaderSort::FormTurnedSortingOff() {
  QHeaderView* header = m_table.horizontalHeader();
  if (!QObject::disconnect(header, &QHeaderView::sectionPressed, &m_table, nullptr))
    return false;
  const bool shown = header->isSortIndicatorShown();
  m_table.setSortingEnabled(false);  // connects the press again, as the form's call did
  header->setSortIndicatorShown(shown);
  return true;
}

void HeaderSort::Retire() {
  setObjectName(QString());  // no grid object finds it again
  m_pending.reset();
  m_retry.stop();
  deleteLater();
}

void HeaderSort::Clicked(int column, Qt::SortOrder order) {
  if (m_sorting || column < 0 || m_table.isSortingEnabled())
    return;
  if (FormTurnedSortingOff()) {
    Retire();
    return;
  }
  m_pending = {column, order};  // sorted when a loop waits where it may (LoopWaits)
}

// A modal window over the table (a box or dialog the client opened between two calls, or one the
// user works in elsewhere) holds the click. Else the waiting loop ends the client's calls when it is
// not deeper than the loop they came from, or when the table lies in a modal window opened after them;
// a loop the client's code opened between two calls waits deeper, and ends nothing.
void HeaderSort::LoopWaits() {
  if (Covered(m_table))
    return;
  if (m_clientInSequence) {
    QWidget* holder = ModalHolder(m_table);
    const bool handedOver = holder && holder != m_clientWindow;
    if (!handedOver && m_table.thread()->loopLevel() > m_clientLevel)
      return;
    m_clientInSequence = false;
  }
  if (m_pending)
    Settle();
}

// Runs as a loop that may sort is about to wait: sorts by the waiting click once a moment has passed
// since the client's last call; until then, wakes the loop when it has.
void HeaderSort::Settle() {
  const uint64_t since = m_lastCall ? m_clock->TickCount() - *m_lastCall : kClientMomentMs;
  if (since < kClientMomentMs) {
    m_retry.start(static_cast<int>(kClientMomentMs - since));
    return;
  }
  const auto [column, order] = *m_pending;
  m_pending.reset();
  m_retry.stop();
  // The form's choice meanwhile rules: its own sorting on again, or none; a column the client took
  // away meanwhile sorts nothing.
  if (m_table.isSortingEnabled() || column >= m_table.columnCount())
    return;
  if (FormTurnedSortingOff()) {
    Retire();
    return;
  }
  m_sorting = true;
  m_table.sortItems(column, order);
  m_table.horizontalHeader()->setSortIndicator(column, order);  // the click's, also when a write took it away
  m_sorting = false;
}

HeaderSort* HeaderSortOf(QTableWidget& table) {
  return dynamic_cast<HeaderSort*>(table.findChild<QObject*>(kHeaderSortName, Qt::FindDirectChildrenOnly));
}

HeaderSort* TakeOverSorting(QTableWidget& table, const std::shared_ptr<const plat::Clock>& clock) {
  QHeaderView* header = table.horizontalHeader();
  HeaderSort* sort = HeaderSortOf(table);
  if (sort && sort->FormTurnedSortingOff()) {
    delete sort;
    sort = nullptr;
  }
  if (!table.isSortingEnabled())
    return sort;
  const bool shown = header->isSortIndicatorShown();
  table.setSortingEnabled(false);
  header->setSortIndicatorShown(shown);
  // As with the table's own sorting: a press on a section selects nothing.
  QObject::disconnect(header, &QHeaderView::sectionPressed, &table, nullptr);
  QObject::disconnect(header, &QHeaderView::sectionEntered, &table, nullptr);
  return sort ? sort : new HeaderSort(table, clock);
}

}  // namespace olvix
