#pragma once
// Stored unsent checks that must never be sent, noted beside the unsent store when the store itself
// cannot be changed: "tarvenix.db" held by another process (a backup, a database browser, another
// session's program) past the wait of a call. A prescription cancelled, or checked again in a newer
// version, must not have its stored copy sent after the cancellation or the newer version; a check the
// resend has sent must not be sent twice.
//
// The notes are a database of their own, "tarvenix-withdrawn.db" in the folder of tarvenix.db, table
// DUR_PRSC_WITHDRAWN. A note names either one stored check by its store key (PRSC_KEY, never given
// twice: exactly the rows that were sent) or every check stored of a prescription (PAT_JUMIN_NO, as
// DUR_PRSC stores it, and PRSC_GRANT_NO). The file is made only when a note is written; folders that
// never needed one do not have it.
//
// Every writer of the unsent store applies the notes first, inside its own write transaction with the
// notes' database attached, so the rows the notes name and the notes go together (one commit over both
// files). A note of a prescription therefore covers the copies stored before it was written and none
// stored after. Until a writer comes, the resend and the count pass over the rows a note names.
#include <optional>
#include <string>

namespace core {

class CppSQLite3DB;

// The notes' database beside the unsent store at `unsentDbPath` (UTF-8).
std::string WithdrawnChecksPath(const std::string& unsentDbPath);

// Notes that no check of this prescription stored now in the unsent store at `unsentDbPath` may be
// sent (`juminNo` in clear). Waits at most `waitMs` for the notes' database. True when noted, and when
// no check can be stored to be sent (the installation has no resident number key, without which none
// is stored or read); false (logged) when the note could not be written.
bool WithdrawStoredChecks(const std::string& unsentDbPath, const std::string& juminNo,
                          const std::string& grantNo, int waitMs);
// Notes that the check stored under `prscKey` was sent: its rows go and it is never sent again. True
// when noted; false (logged) otherwise.
bool WithdrawSentCheck(const std::string& unsentDbPath, const std::string& prscKey, int waitMs);

// Attaches the notes' database, when one exists beside the connection's main database, as
// "withdrawn"; nothing when it is attached already or there is none. Call outside a transaction.
// Raises the database layer's exception.
void AttachWithdrawnChecks(CppSQLite3DB& db);
// With a write transaction open on the connection: deletes the stored checks the notes name (their
// DUR_PRSC, DUR_MEDI and DUR_RESULT rows) and the notes; the number of stored checks deleted. 0 when
// the notes are not attached. Raises.
int ApplyWithdrawnChecks(CppSQLite3DB& db);
// Whether a note names the check stored under `prscKey`; false when the notes are not attached.
// Raises.
bool IsWithdrawn(CppSQLite3DB& db, const std::string& prscKey);
// The number of stored checks that no note names (all of them when the notes are not attached); 0
// when the store has no DUR_PRSC. Raises.
int CountNotWithdrawn(CppSQLite3DB& db);

}  // namespace core
