#pragma once
// The unsent store: check requests kept in the main database until they can be sent. One DUR_PRSC row
// per stored request (its header), DUR_MEDI rows for its medicines and DUR_RESULT rows for its results,
// joined by the six-digit store key PRSC_KEY. The resident number is stored scrambled
// (ResidentScramble.h); rows stored under one installation key are not read or resent without it.
//
// Every operation turns database failures into false (or 0 for the count) with at most one level-2
// log line; only ReadPrscRow and ReadMediRow raise, when their cursor was never filled.
#include <optional>
#include <string>
#include <vector>

#include "core/records/CheckRequestHeader.h"
#include "core/records/DurTableDef.h"
#include "core/records/MedicineRecords.h"
#include "core/store/DurDb.h"
#include "core/store/DurSql.h"

namespace core {

// "%06.6d": six digits, more when the number needs them.
std::string FormatUnsentKey(long long number);

// Gives the header the next store key and inserts its DUR_PRSC row, CPMD_ADM_NM carrying `failure`.
// The key is one more than the highest key ever given in this database (000001 in a new one), so a key
// is never given again after its check was deleted. Refuses a resident number that is not 13
// characters long. On failure the header keeps its old key.
bool InsertUnsentPrsc(C점검일반& header, CDurDb& db, const UnsentFailure& failure);

// Inserts a whole check (the header by InsertUnsentPrsc, its medicines, each given the header's key,
// and its result rows, DUR_RESULT rows filled by the caller, each given the key and RESULT_NO "1", "2",
// ...) in the caller's transaction. False (logged) when a row could not be inserted; the caller rolls
// back, and the header keeps its old key.
bool InsertUnsentCheck(CDurDb& db, C점검일반& header, const std::vector<CMediUnit*>& medicines,
                       std::vector<CDurRow>& resultRows, const UnsentFailure& failure);
// InsertUnsentCheck in a transaction of its own, after the pending notes (WithdrawnChecks.h): either
// everything is stored or nothing is.
bool StoreUnsentCheck(CDurDb& db, C점검일반& header, const std::vector<CMediUnit*>& medicines,
                      std::vector<CDurRow>& resultRows, const UnsentFailure& failure);

// Whether a check of this resident number and grant number is stored; opens its own connection.
bool ExistsUnsentPrsc(const std::string& juminNo, const std::string& grantNo);
// Selects the stored headers of a resident number and grant number into the connection's first
// cursor, highest PAT_SERIAL first; true when there is at least one.
bool SelectUnsentPrsc(const std::string& juminNo, const std::string& grantNo, CDurDb& db);

// Selects the stored header of one store key into the connection's first cursor; true when it is
// still stored. Raises the database layer's exception when the store cannot be read.
bool SelectUnsentPrscByKey(const std::string& prscKey, CDurDb& db);

// Moves the current DUR_PRSC row of the first cursor into `header` (resident number in clear) and
// steps on; false at the end of the rows (the header is left as it was), or when the row cannot be
// unscrambled (logged).
bool ReadPrscRow(C점검일반& header, CDurDb& db);

// Selects the medicine rows of a store key into the connection's second cursor.
bool SelectUnsentMedi(const std::string& prscKey, CDurDb& db);
// Moves the current DUR_MEDI row of the second cursor into `unit` and steps on; false at the end.
// The unit's PRSC_KEY is left as it was (the rows are those of the key they were selected with).
bool ReadMediRow(CMediUnit& unit, CDurDb& db);

// The number of stored checks; 0 (logged) when they cannot be counted, for example without DUR_PRSC.
int GetUnsentCount(CppSQLite3DB& db, CppSQLite3Query& query);
// The number of words kept for the service that may still be sent (checks and cancellations,
// core/store/OwedWords.h; those a pending note withdraws are not counted). Without DUR_PRSC, 0 with the
// level-2 line GetUnsentCount writes; nothing (logged) when the store cannot be read.
std::optional<int> CountUnsentChecks(CDurDb& db);

}  // namespace core
