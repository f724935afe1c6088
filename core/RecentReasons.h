#pragma once
// The recently used reason texts (table DUR_AC of the main database) as the client object reads and
// writes them, and the drugs whose notices the user silenced for the day (DUR_EXP_MDS). Each call
// opens its own connection to the database at `path` (UTF-8), runs its statements with bound values
// and closes it; the DUR_AC functions do not log. Texts are stored as UTF-8.
//
// Result codes of the DUR_AC functions: 0 done, 1 the database could not be opened, 2 a constraint
// failed (the text is already stored; for the table creation: any failure), 3 another failure (the
// table is missing, a row could not be read).
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

namespace core {

// CREATE TABLE DUR_AC(RS_TXT VARCHAR(200) NOT NULL PRIMARY KEY, CRE_YMD_HMS DATETIME NOT NULL)
int CreateRecentReasonTable(const std::string& path);
// Stores a text with the current local time ("yyyy-mm-dd hh:mm:ss").
int InsertRecentReason(std::u16string_view text, const std::string& path,
                       const plat::Clock& clock = plat::SystemClock());
// Gives a stored text the current local time (0 also when no row has the text).
int TouchRecentReason(std::u16string_view text, const std::string& path,
                      const plat::Clock& clock = plat::SystemClock());
// Appends to `texts` at most 10 stored texts that begin with `prefix` and are not equal to it, newest
// first. The prefix is matched literally ('%', '_' and '\' are no patterns) and without ASCII case.
int FindRecentReasons(std::u16string_view prefix, std::vector<std::u16string>& texts,
                      const std::string& path);

enum class RecentReasonSave {
  Stored,     // the text is stored (with `touch`, with the current time)
  Empty,      // an empty text is never stored
  NotOpened,  // the database could not be opened
  Failed      // it could not be stored
};
// Remembers a typed reason text: inserts it, creating the table and inserting again when it is
// missing; a text already stored keeps its row, with the current time when `touch`.
RecentReasonSave SaveRecentReason(std::u16string_view text, const std::string& path, bool touch,
                                  const plat::Clock& clock = plat::SystemClock());

// Silences a drug's notices for today: its code (wire text) with today's date ("%Y%m%d") in
// DUR_EXP_MDS, created when missing; a row of another day is replaced. True only when written.
bool InsertExpMds(const std::string& drugCode, const std::string& path,
                  const plat::Clock& clock = plat::SystemClock());

}  // namespace core
