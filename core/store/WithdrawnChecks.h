#pragma once
// The notes beside the unsent store: events of a prescription's life (docs/prescription-life.md) that
// the store could not take when they happened, because another process (a backup, a database browser,
// another session's program) held "tarvenix.db" past the wait of a call. A check, a reason report or a
// cancellation the service took must withdraw the word kept for its prescription; a word the resend sent
// must never go twice; a cancellation kept in unsent mode must replace the kept word; a renumbering must
// move the kept word to the new grant number.
//
// The notes are a database of their own, "tarvenix-withdrawn.db" in the folder of tarvenix.db (table
// DUR_PRSC_WITHDRAWN, one row per event in order; files of older versions hold only the first two kinds
// and read as such). The file is made when a note is written, under the lock "tarvenix-withdrawn.lock",
// with an identity of its own, and removed once its notes are applied: folders without pending notes
// have no file, and nothing here opens a second file then.
//
// Every writer of the kept words applies the pending notes first (read through its connection, attached
// for reading only, so its transaction still commits as one file), in its own write transaction and in
// their order, and records there which notes of which file it applied (DUR_PRSC_NOTES of tarvenix.db),
// so a note is applied once, whatever the journal mode, and reaches the words kept before it was written
// and none kept after. Until then the resend passes over the words a pending note names, and the count
// leaves out those it withdraws.
//
// A notes file that cannot be read (held by another process past the wait, damaged, cut short, another
// user's, a folder) is named in the log with what to do. Words are still kept: the first writer records
// the highest key given as a floor, and the notes written before it, once read, reach only words at or
// below it; the resend sends none of those until then. Notes written after a floor (once the file reads
// again) reach every word kept before them; a file found unreadable again after it changed gets a new
// floor. The notes of older versions tell when they were written only by their local time to the
// second: they are ordered with the floors by it. While the file cannot be read, nothing is told the
// service about a patient whose kept word it may reach (UnreadNotesMayReach).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records/CancelFields.h"
#include "core/store/OwedWords.h"

namespace core {

class CppSQLite3DB;
class CDurDb;

// The notes' database beside the unsent store at `unsentDbPath` (UTF-8).
std::string WithdrawnChecksPath(const std::string& unsentDbPath);

// One event the store could not take.
struct Note {
  enum class Kind {
    Reached,     // a word of the prescription reached the service: its kept word goes
    Sent,        // the word kept under `prscKey` was sent: it goes
    CancelKept,  // the cancellation `cancel` replaces the prescription's kept word
    Renumbered   // the prescription's kept word is kept under `newGrantNo`
  };
  static Note Reached(const StoredPrescription& prescription);
  static Note Sent(const std::string& prscKey);
  static Note CancelKept(const StoredPrescription& prescription, const CancelFields& cancel);
  static Note Renumbered(const StoredPrescription& prescription, const std::string& newGrantNo);

  Kind kind = Kind::Reached;
  std::string prscKey;
  StoredPrescription prescription;  // resident number scrambled
  std::string newGrantNo;
  CancelFields cancel;  // its resident number and grant number are the prescription's
};

// Writes `note`, waiting at most `waitMs` for the notes' lock and database. True when noted; false
// (logged, naming the file) when not.
bool WriteNote(const std::string& unsentDbPath, const Note& note, int waitMs);

// Notes that could not be read for a while: those written until `at` (milliseconds of the system clock
// since 1970) reach only words kept under keys at or below `key`; words kept later stay whatever those
// notes say. A note written after the floor was recorded is not bounded by it.
struct NotesFloor {
  long long key = 0;
  long long at = 0;
};

// The notes as a connection of the store finds them (FindNotes).
struct PendingNotes {
  enum class State {
    None,       // no notes file: nothing is pending and nothing was opened
    Pending,    // the notes are attached to the connection as "withdrawn"
    Unreadable  // a notes file is there and cannot be read (logged)
  };
  State state = State::None;
  std::string path;
  std::string id;        // the file's identity ("" for a file of an older version)
  bool kinds = false;    // the file holds the kinds of notes (else every note is Reached or Sent)
  long long after = 0;   // the notes after this one are pending
  long long last = 0;    // the last note of the file
  bool stamped = false;  // the notes carry the time they were written (files of older versions do not)
  // The floors recorded while the file could not be read, oldest first: a note is bounded by the first
  // one recorded after it was written (a note without its time, by the first one).
  std::vector<NotesFloor> floors;
  bool staleFloors = false;  // floors recorded for another file, to be forgotten
  // Unreadable: how the file looks from outside (inode, size, change time), and how it looked when the
  // last floor was recorded: a file changed since may hold notes written after that floor.
  std::string signature;
  std::string floorSignature;

  bool Any() const { return state == State::Pending && last > after; }
  // The key at or below which words wait while the notes cannot be read: the last floor's.
  KeyFloor HeldBackUpTo() const;
};

// Looks for the notes beside the connection's main database: attaches them when there is a file and it
// can be read. Call outside a transaction. Raises the database layer's exception only for the main
// database.
PendingNotes FindNotes(CppSQLite3DB& db);
// With a write transaction open: applies the pending notes in their order and records them as applied
// (a floor is then forgotten); with unreadable notes, records the floor when there is none; without
// notes, forgets a floor. The number
// of kept words withdrawn. Notes that turn out unreadable on the way leave the store as it was and
// count as unreadable (`notes` says so afterwards). Raises for the main database.
int ApplyNotes(CppSQLite3DB& db, PendingNotes& notes);
// After the transaction of ApplyNotes has committed: detaches the notes and removes their file when every
// note in it is applied (nothing was noted meanwhile).
void DropAppliedNotes(CppSQLite3DB& db, const PendingNotes& notes);
// Whether the word kept under `key` for `prescription` may be sent now: no pending note names it, and
// with unreadable notes it was kept after their floor. Raises for the main database.
bool MaySendKeptWord(CppSQLite3DB& db, const PendingNotes& notes, const std::string& key,
                     const StoredPrescription& prescription);
// Whether a pending note names the prescription (or the key of a word kept for it), so that what it owes
// cannot be told from the store alone; true with unreadable notes. Raises for the main database.
bool NotesName(CppSQLite3DB& db, const PendingNotes& notes, const StoredPrescription& prescription);
// With notes that cannot be read: whether they may withdraw or move a word kept for the patient (the
// resident number scrambled), so that what the patient's prescriptions owe cannot be known until they
// are read. The patient, not one prescription: a renumbering noted onto a grant number moves the word of
// another grant number of the patient. A word kept after their floor was recorded (for the file as it
// is now) is one they do not reach. Raises for the main database.
bool UnreadNotesMayReach(CppSQLite3DB& db, const PendingNotes& notes, const std::string& juminNo);
// The number of kept words no pending note withdraws. Raises for the main database.
int CountOwedWords(CppSQLite3DB& db, const PendingNotes& notes);

// A writer of the kept words: in one write transaction of `db` (open), the pending notes are applied
// and then `change` runs; committed when `change` answers true, else rolled back, notes and all. After
// the commit the applied notes' file goes. False (logged) when the store could not be changed (held by
// another process past the connection's wait, for example) or `change` answered false.
bool ChangeKeptWords(CDurDb& db, const std::function<bool(CDurDb&)>& change);

}  // namespace core
