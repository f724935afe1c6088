#pragma once
// What the result windows, the reason library and the automation methods write into the main
// database besides the check itself: a typed reason remembered as recently used, a drug excluded for
// today, and the trimming of the two reason stores when a window opens. Each call opens its own
// connection at `path` (UTF-8) and closes it before returning; none raises.
#include <string>
#include <string_view>

#include "platform/time/Clock.h"

namespace core {

enum SaveReasonResult : int {
  kReasonSaved = 0,        // stored (or stored already)
  kReasonEmpty = 1,        // empty text: nothing done
  kReasonStoreFailed = 2,  // the table was missing and could not be filled: the caller shows "DB ERR"
  kReasonNotOpened = 3,    // the database could not be opened: the windows pass it over silently
};

// Remembers a typed reason in DUR_AC. A text that is stored already gets the time of now when `touch`
// is set (the result windows) and is left alone otherwise (the reason library). A missing table is
// created and the insert tried once more.
SaveReasonResult SaveRecentReason(std::u16string_view text, const std::string& path, bool touch,
                                  const plat::Clock& clock = plat::SystemClock());

// Excludes the drug (`drugCode`, the finding's wire bytes) for today: DUR_EXP_MDS gets the drug with
// today's date, an earlier day's row of the same drug is moved to today. The table is created when
// missing. True only when the row was written; a failure is logged at level 2.
bool InsertExpMds(const std::string& drugCode, const std::string& path,
                  const plat::Clock& clock = plat::SystemClock());

// Trims the reason stores when a result window or the reason library opens: above 500 recent reasons
// the oldest go down to 500; above 100 stored previous reasons the 50 oldest go. Failures are passed
// over.
void TrimReasonTables(const std::string& path);

}  // namespace core
