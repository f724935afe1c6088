#pragma once
// The words kept in "tarvenix.db" that the service is still owed (docs/prescription-life.md): a version,
// kept as a check of the unsent store (a DUR_PRSC row with its DUR_MEDI and DUR_RESULT rows,
// UnsentStore.h), or a cancellation, kept as a DUR_PRSC_CANCEL row (the eight fields of "N0500"). Both
// take their store key (PRSC_KEY) from one sequence that never gives a key twice, and both name their
// prescription by the resident number, scrambled as the unsent store keeps it (ResidentScramble.h), and
// the grant number.
//
// Everything here runs on the caller's connection, inside the caller's transaction when it writes, and
// raises the database layer's exception.
#include <optional>
#include <string>
#include <vector>

#include "core/records/CancelFields.h"
#include "core/records/ResidentScramble.h"
#include "core/store/CppSQLite3.h"

namespace core {

inline constexpr char kCancelTable[] = "DUR_PRSC_CANCEL";

// What the service is still owed for a prescription.
enum class OwedWord {
  Settled,      // nothing
  VersionOwed,  // a check kept in the unsent store, to be sent as "N0400"
  CancelOwed    // a cancellation kept, to be sent as "N0500"
};

// A prescription as the store names it: the resident number scrambled, the grant number.
struct StoredPrescription {
  std::string juminNo;
  std::string grantNo;
};

// Words kept under a key at or below the floor only, when there is one.
using KeyFloor = std::optional<long long>;

// The highest store key ever given in this store (0 in a new one). Keys of rows left by older versions
// count as given.
long long HighestKeyGiven(CppSQLite3DB& db);
// Gives the next store key ("%06.6d") and remembers it as given; a store marked as never having kept a
// word (MarkIfNeverKept) is so no longer, in the same transaction.
std::string TakeStoreKey(CppSQLite3DB& db);

// Whether the store at `storePath` has never given a store key, and so never kept a word, told from
// its file's first bytes alone: no connection, no lock, so also while another process holds it, at the
// cost of one small read. True for a store that is missing or empty, or whose header carries the mark
// of MarkIfNeverKept; false when that cannot be told so (a word was kept, the mark was never made, or
// the store is in WAL mode, whose file header may lag behind what the store holds).
bool NeverKeptAWord(const std::string& storePath);
// Marks the store's header as never having kept a word when no store key was ever given (the mark
// goes with the first key given), in a write transaction of its own; whether it is marked afterwards.
// Raises the database layer's exception.
bool MarkIfNeverKept(CppSQLite3DB& db);

// What the prescription owes by the words kept (at or below the floor).
OwedWord KeptWordOf(CppSQLite3DB& db, const StoredPrescription& prescription, KeyFloor floor = {});
// Whether a word of the patient (the resident number as the store names it) is kept under any grant
// number (at or below the floor).
bool KeptForPatient(CppSQLite3DB& db, const std::string& juminNo, KeyFloor floor = {});
// Deletes the prescription's kept words (at or below the floor) with their rows; how many there were.
int DeleteKeptWords(CppSQLite3DB& db, const StoredPrescription& prescription, KeyFloor floor = {});
// Deletes the word kept under `key` with its rows; whether there was one.
bool DeleteKeptWord(CppSQLite3DB& db, const std::string& key);
// The prescription's kept words (at or below the floor) are kept under `newGrantNo` from now on, and
// what that grant number had kept (at or below the floor) goes: the new number owes what the old one
// did. How many words moved.
int MoveKeptWords(CppSQLite3DB& db, const StoredPrescription& prescription, const std::string& newGrantNo,
                  KeyFloor floor = {});

// The prescription of the word kept under `key` (as the store names it); nothing when none is kept.
std::optional<StoredPrescription> KeptWordPrescription(CppSQLite3DB& db, const std::string& key);

// Keeps a cancellation (its resident number in clear, stored scrambled with `key`) under a new store
// key; the key.
std::string InsertKeptCancel(CppSQLite3DB& db, const CancelFields& cancel, const CResidentScramble& key);
// The cancellation kept under `storeKey`, its resident number in clear; nothing when none is (or its
// number cannot be unscrambled).
std::optional<CancelFields> ReadKeptCancel(CppSQLite3DB& db, const std::string& storeKey,
                                           const CResidentScramble& key);

// A kept word as a resend lists it.
struct KeptWordRef {
  std::string key;
  OwedWord word = OwedWord::VersionOwed;  // or CancelOwed
};
// The kept words in the order they were kept (the time they were stored, then the key), at most
// `limit`.
std::vector<KeptWordRef> ListKeptWords(CppSQLite3DB& db, int limit);
// The number of kept words (0 in a store without the tables).
int CountKeptWords(CppSQLite3DB& db);

}  // namespace core
