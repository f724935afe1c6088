#include "utilitylib/forms/HeaderSort.h"

#include <QAbstractEventDispatcher>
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

// The outermost level of the calls since the client last waited in its own loop is that loop's.
void HeaderSort::ClientCalls() {
  m_lastCall = m_clock->TickCount();
  QThread* thread = m_table.thread();
  if (!QAbstractEventDispatcher::instance(thread))
    return;  // no loop to wait in: nothing to hold a click for
  const int level = std::max(1, thread->loopLevel());
  m_clientLevel = m_clientInSequence ? std::min(m_clientLevel, level) : level;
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
  m_pending = {column, order};  // sorted when the client's loop waits next
}

// A loop the client opened inside its code (a box, a dialog) runs deeper than its own: waiting there
// is no return to it.
void HeaderSort::LoopWaits() {
  if (m_table.thread()->loopLevel() > m_clientLevel)
    return;
  m_clientInSequence = false;
  if (m_pending)
    Settle();
}

// Runs in the client's own loop as it is about to wait: sorts by the waiting click once a moment has
// passed since the client's last call; until then, wakes the loop when it has.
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
