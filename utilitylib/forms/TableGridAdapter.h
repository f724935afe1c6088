#pragma once
// A QTableWidget as the spreadsheet grid that QorSp drives: it answers the grid's dispatch ids
// (GridContract.h). Grid row and column 0 are the table's headers, 1 and on its cells. Ids whose
// meaning inside the grid is left open are accepted and do nothing, except 168, which right-aligns
// the current cell. Sort order 0 is ascending; colours are BGR colour references. The row and column
// actions move cells and keep the counts, as QorSp expects of its grid; the active cell is the first
// one until another is chosen. A wrapped table never sorts on a write, so each row a client names stays
// that row for as long as it drives the grid: a table whose sorting is on has it turned off, and a click
// on its header sorts it once, when no client is using the table (HeaderSort.h; the form's later choice
// to turn sorting off or on again is kept); after a sort by the grid the header shows no column,
// keeping the grid's order.
// Row and column counts that would give the table more than 2^24 cells are refused (error 5).
#include <memory>

#include "automation/ObjectRef.h"
#include "platform/time/Clock.h"

class QTableWidget;

namespace olvix {

// A grid object over `table` (which stays owned by its form; calls after it is gone fail); `clock`
// (the system's when none is given) times its calls for the table's header sort (HeaderSort.h). The
// grid object and the header sort each hold a share of it, so it lives as long as either uses it.
automation::ObjectRef WrapTableWidget(QTableWidget* table, std::shared_ptr<const plat::Clock> clock = {});

}  // namespace olvix
