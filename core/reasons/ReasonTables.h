#pragma once
// The two reason-text tables of the main database: DUR_AC, the recent reasons (every typed reason
// that was saved as used, with the time of its last save), and DUR_AC2, the registered reasons (the
// user's own library of texts in a user-chosen order, ROW_IDX ascending; only rows above 0 are read).
//
// One function per statement. Each opens its own connection to the database at `path` (UTF-8), runs
// its statement with bound values, closes the connection and returns a status; none keeps state,
// none logs and none shows anything (a reason text is the user's own words and stays out of the log).
// Texts are stored as UTF-8. Times are local, written as "yyyy-mm-dd hh:mm:ss" so that sorting them as
// text sorts them by time.
//
// Status: 0 done; 1 the database could not be opened (nothing ran), or, for a function of one
// statement, another connection held it past the wait; 2 a statement failed with
// SQLite's constraint result (the text is already stored), or, where a function says so, failed for
// any reason; 3 any other failure (the table is missing, a row could not be read).
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/Clock.h"

namespace core {

// One registered reason as the reason grid keeps it.
struct ReasonRow {
  int index = 0;   // ROW_IDX (0 when NULL)
  int number = 0;  // shown row number: 1 for the first row read, counting up in read order
  int ticked = 0;  // the row's check box; 0 when read
  std::u16string text;
};

// "yyyy-mm-dd hh:mm:ss" of a local time.
std::string ReasonTableTime(const plat::LocalTime& t);

// --- DUR_AC, recent reasons ----------------------------------------------------------------------

// Stores a text with the time of now. 0; 1; 2 already stored (its time is left as it was); 3.
int InsertRecentReason(std::u16string_view text, const std::string& path,
                       const plat::Clock& clock = plat::SystemClock());
// 0; 1; 2 for any failure (a table that exists already gives 2).
int CreateRecentReasonTable(const std::string& path);
// Appends to `texts`, newest first, at most 10 stored texts that begin with `prefix` (ASCII letters
// without regard to case; '%', '_' and '\' in the prefix are taken literally), never the prefix
// itself. 0; 1; 2 the statement failed; 3 a row could not be read (the texts read before stay).
int FindRecentReasons(std::u16string_view prefix, std::vector<std::u16string>& texts,
                      const std::string& path);
// Appends the 20 newest texts other than a single blank, newest first. 0; 1; 2 the statement failed;
// 3 a row could not be read.
int LoadRecentReasons(std::vector<std::u16string>& texts, const std::string& path);
// The text's time becomes now. 0 (also when the text is not stored); 1; 2; 3.
int TouchRecentReason(std::u16string_view text, const std::string& path,
                      const plat::Clock& clock = plat::SystemClock());
// 0 with the number of rows in `count`; 1; 2 the statement failed; 3 the count could not be read. On
// any failure `count` keeps the caller's value.
int CountRecentReasons(const std::string& path, int& count);
// Deletes exactly the `n` oldest rows (time, then insertion order); nothing for n <= 0. 0 (also for a
// constraint failure); 1; 2 any other failure.
int DeleteOldestRecentReasons(const std::string& path, int n);

// --- DUR_AC2, registered reasons -----------------------------------------------------------------

// Appends a text after the last one: its index is MAX(ROW_IDX) + 1, or 1 in an empty table, and is
// written to `newIndex` only once the row is stored. The maximum and the insert form one transaction.
// 0; 1; 3 the maximum could not be read; 2 (already stored) or 3 when the insert failed.
int AppendRegisteredReason(std::u16string_view text, int& newIndex, const std::string& path,
                           const plat::Clock& clock = plat::SystemClock());
// 0; 1; 2 (constraint); 3 any other failure (a table that exists already gives 3).
int CreateRegisteredReasonTable(const std::string& path);
// Appends one ReasonRow per row with ROW_IDX above 0, ROW_IDX ascending, at most `limit`.
// 0; 1; 2 (constraint) or 3 when the statement or a row failed (the rows read before stay).
int LoadRegisteredReasons(std::vector<ReasonRow>& rows, const std::string& path, int limit);
// The text's ROW_IDX becomes `index` and its time now. 0 (also when the text is not stored); 1; 2; 3.
int UpdateRegisteredReasonIndex(std::u16string_view text, int index, const std::string& path,
                                const plat::Clock& clock = plat::SystemClock());
// A move of one row past its neighbour: `firstText` gets `firstIndex` and `secondText` gets
// `secondIndex`, both with the time of now, in one transaction, so the order is never left half
// changed. 0 (also when a text is not stored); 1; 2; 3 (nothing changed).
int UpdateRegisteredReasonIndexes(std::u16string_view firstText, int firstIndex,
                                  std::u16string_view secondText, int secondIndex, const std::string& path,
                                  const plat::Clock& clock = plat::SystemClock());
// The row at `index` gets `text` and the time of now. 0; 1; 2 another row has that text already
// (nothing changes); 3.
int UpdateRegisteredReasonText(std::u16string_view text, int index, const std::string& path,
                               const plat::Clock& clock = plat::SystemClock());
// 0; 1; 2; 3.
int DeleteRegisteredReason(const std::string& path, std::u16string_view text);

}  // namespace core
