#pragma once
// Whether the stores may take a resident number now. Both stores that keep them (the unsent store and
// the reason store) scramble them with the installation's one key (core/records/ResidentScramble.h).
namespace core {

class CppSQLite3DB;

// Whether the main database holds scrambled resident numbers (the unsent store with its kept
// cancellations, or the reason store).
// Both stores share the key, so while either holds rows a missing key must not be made anew: the
// rows it scrambled would become unreadable for good. Raises the database layer's exception.
bool StoredResidentNumbersExist(CppSQLite3DB& db);
// True when a resident number may be stored now: the key exists, or no stored number depends on a
// key that is gone. Logs at level 2 when it refuses.
bool MayStoreResidentNumbers(CppSQLite3DB& db);

}  // namespace core
