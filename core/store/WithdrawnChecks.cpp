#include "core/store/WithdrawnChecks.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/logs/LastLine.h"
#include "core/records/ResidentScramble.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurDb.h"
#include "platform/files/Files.h"
#include "platform/text/Text.h"

namespace core {

namespace {

constexpr char kFileName[] = "tarvenix-withdrawn.db";
constexpr char kLockName[] = "tarvenix-withdrawn.lock";
constexpr char kSchema[] = "withdrawn";
constexpr char kNotes[] = "withdrawn.DUR_PRSC_WITHDRAWN";
// In tarvenix.db: which notes of which file are applied, and the floors of notes that could not be read
// (the state table's own FLOOR_KEY and FLOOR_SET hold the last floor, as older versions read it).
constexpr char kStateTable[] = "DUR_PRSC_NOTES";
constexpr char kFloorTable[] = "DUR_PRSC_FLOORS";

constexpr char kCreateNotesSql[] =
    "CREATE TABLE DUR_PRSC_WITHDRAWN (PRSC_KEY VARCHAR2(6), PAT_JUMIN_NO VARCHAR2(13), "
    "PRSC_GRANT_NO VARCHAR2(13), CRE_YMD_HMS DATE, NOTE_KIND VARCHAR2(1), NEW_GRANT_NO VARCHAR2(13), "
    "PRSC_MAKE VARCHAR2(1), PRSC_DD VARCHAR2(8), PRSC_ADM_SYM VARCHAR2(8), RS_CD VARCHAR2(2), "
    "RS_TXT VARCHAR2(200), CPMD_ADM_SYM VARCHAR2(8), NOTED_AT INTEGER)";
// The columns a file of an older version lacks (it holds the first four).
constexpr const char* kAddedColumns[] = {"NOTE_KIND",    "NEW_GRANT_NO", "PRSC_MAKE", "PRSC_DD",
                                         "PRSC_ADM_SYM", "RS_CD",        "RS_TXT",    "CPMD_ADM_SYM"};
// So that finding the notes of one kept word costs the same with ten notes or ten thousand.
constexpr const char* kIndexSql[] = {
    "CREATE INDEX IF NOT EXISTS DUR_PRSC_WITHDRAWN_KEY ON DUR_PRSC_WITHDRAWN (PRSC_KEY)",
    "CREATE INDEX IF NOT EXISTS DUR_PRSC_WITHDRAWN_PRSC ON DUR_PRSC_WITHDRAWN (PAT_JUMIN_NO, PRSC_GRANT_NO)",
    "CREATE INDEX IF NOT EXISTS DUR_PRSC_WITHDRAWN_NEW ON DUR_PRSC_WITHDRAWN (PAT_JUMIN_NO, NEW_GRANT_NO)",
    "CREATE INDEX IF NOT EXISTS DUR_PRSC_WITHDRAWN_KIND ON DUR_PRSC_WITHDRAWN (NOTE_KIND)"};

char KindLetter(Note::Kind kind) {
  switch (kind) {
    case Note::Kind::Reached:
      return 'R';
    case Note::Kind::Sent:
      return 'S';
    case Note::Kind::CancelKept:
      return 'C';
    case Note::Kind::Renumbered:
      return 'N';
  }
  return 'R';
}

std::string LockPath(const std::string& notesPath) {
  return plat::FolderOf(notesPath) + "/" + kLockName;
}

bool Attached(CppSQLite3DB& db) {
  return sqlite3_db_filename(db.handle(), kSchema) != nullptr;
}

void Detach(CppSQLite3DB& db) {
  try {
    if (Attached(db))
      db.execDML("DETACH DATABASE withdrawn");
  } catch (const CppSQLite3Exception&) {
    // Still attached (a statement of it open): the connection ends soon and lets it go then.
  }
}

// Milliseconds of the system clock since 1970: when a note was written and a floor recorded. Every
// process of the machine reads the same clock.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One line for each new reason a notes file cannot be read, naming it and saying what to do; the same
// again is not repeated on every check. A file another process holds is only busy: it is read again by
// itself once that process lets it go.
void LogUnreadable(const std::string& path, const std::string& why, bool busy = false) {
  if (busy)
    CountStoreHeld();
  const std::string line =
      busy ? "Unsent store: the notes of withdrawn checks " + path + " are held by another process (" + why +
                 "); new checks are still kept, the stored checks they may withdraw wait until they are "
                 "free, which needs nothing done unless that process holds them for good"
           : "Unsent store: the notes of withdrawn checks " + path + " cannot be read (" + why +
                 "); new checks are still kept, the stored checks it may withdraw are not sent until it can "
                 "be read. Give it back to this user (chown, chmod 600), or move it away when it is "
                 "damaged: the checks it held back are then sent as they are";
  static LastLine last;
  if (last.Take(line))
    g_durLogger.Log(line, nullptr, LOG_ERROR, rc::kLocalDbError);
}

// How the notes file looks from outside, read without opening it: a note written into it changes this.
std::string OutsideSignature(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return {};
  return plat::FormatC("%llu:%lld:%lld.%09ld:%lld.%09ld", static_cast<unsigned long long>(st.st_ino),
                       static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                       st.st_mtim.tv_nsec, static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
}

struct NotesState {
  std::string id;
  long long last = 0;
  std::vector<NotesFloor> floors;
  std::string floorSignature;
  bool present = false;
};

// A julianday time (as older versions recorded a floor, and as a notes file records when it was made)
// in milliseconds since 1970.
long long JulianDayMs(double julianDay) {
  return static_cast<long long>((julianDay - 2440587.5) * 86400000.0);
}

NotesState ReadState(CppSQLite3DB& db) {
  NotesState state;
  if (!db.tableExists(kStateTable))
    return state;
  const CppSQLite3Table t =
      db.getTable(std::string("SELECT NOTES_ID, LAST_NOTE, FLOOR_KEY, FLOOR_SET FROM ") + kStateTable);
  if (t.numRows() == 0)
    return state;
  state.present = true;
  state.id = t.getStringField(0);
  state.last = t.fieldIsNull(1) ? 0 : std::stoll(t.getStringField(1));
  if (db.tableExists(kFloorTable)) {
    for (CppSQLite3Query q = db.execQuery(std::string("SELECT FLOOR_KEY, FLOOR_AT, FILE_SIG FROM ") +
                                          kFloorTable + " ORDER BY FLOOR_AT, FLOOR_KEY");
         !q.eof(); q.nextRow()) {
      state.floors.push_back({std::stoll(q.getStringField(0)), std::stoll(q.getStringField(1))});
      state.floorSignature = q.getStringField(2);
    }
  }
  if (state.floors.empty() && !t.fieldIsNull(2)) {
    // A floor an older version recorded: it bounds every note written before it.
    state.floors.push_back({std::stoll(t.getStringField(2)),
                            t.fieldIsNull(3) ? 0 : JulianDayMs(std::stod(t.getStringField(3)))});
  }
  return state;
}

void WriteState(CppSQLite3DB& db, const std::string& id, long long last,
                const std::vector<NotesFloor>& floors, const std::string& floorSignature) {
  // Looked for first: the look is a statement the connection keeps prepared, a CREATE is compiled anew.
  if (!db.tableExists(kStateTable))
    db.execDML(std::string("CREATE TABLE IF NOT EXISTS ") + kStateTable +
               " (NOTES_ID TEXT, LAST_NOTE INTEGER, FLOOR_KEY INTEGER, FLOOR_SET REAL)");
  if (!db.tableExists(kFloorTable))
    db.execDML(std::string("CREATE TABLE IF NOT EXISTS ") + kFloorTable +
               " (FLOOR_KEY INTEGER NOT NULL, FLOOR_AT INTEGER NOT NULL, FILE_SIG TEXT)");
  db.execDML(std::string("DELETE FROM ") + kStateTable);
  // Row by row (a DELETE without WHERE clears the table's page even when it holds no row, one more page
  // for the transaction to write).
  db.execDML(std::string("DELETE FROM ") + kFloorTable + " WHERE 1");
  // The last floor also where older versions look for the one floor they know.
  const std::string lastKey = floors.empty() ? std::string() : std::to_string(floors.back().key);
  db.execDML(std::string("INSERT INTO ") + kStateTable +
                 " (NOTES_ID, LAST_NOTE, FLOOR_KEY, FLOOR_SET) VALUES (?, ?, CAST(NULLIF(?, '') AS INTEGER), "
                 "CASE WHEN ? = '' THEN NULL ELSE julianday('now') END)",
             {id, std::to_string(last), lastKey, lastKey});
  for (const NotesFloor& floor : floors)
    db.execDML(
        std::string("INSERT INTO ") + kFloorTable + " (FLOOR_KEY, FLOOR_AT, FILE_SIG) VALUES (?, ?, ?)",
        {std::to_string(floor.key), std::to_string(floor.at), floorSignature});
}

// When note `w` was written (SQL), in milliseconds of the system clock since 1970: the time it carries;
// for a note of an older version, which carries none, the local time it was written at to the second
// (CRE_YMD_HMS, as every version wrote it), read as the start of that second in this machine's time
// zone, so that a note of the same second as a floor counts as written before it. NULL when neither
// can be read.
std::string NoteWrittenAt(const PendingNotes& notes) {
  const std::string local = "CAST(strftime('%s', w.CRE_YMD_HMS, 'utc') AS INTEGER) * 1000";
  return notes.stamped ? "COALESCE(w.NOTED_AT, " + local + ")" : local;
}

// The key that bounds note `w` of the notes (SQL, its values among the parameters): the first floor
// recorded after the note was written (the first floor when its time cannot be read); NULL when none
// was. Empty when there is no floor.
std::string NoteBound(const PendingNotes& notes, SqlParams& params) {
  if (notes.floors.empty())
    return {};
  const std::string at = NoteWrittenAt(notes);
  std::string bound = "CASE WHEN " + at + " IS NULL THEN CAST(? AS INTEGER)";
  params.push_back(std::to_string(notes.floors.front().key));
  for (const NotesFloor& floor : notes.floors) {
    // A note of the same millisecond as the floor counts as written before it.
    bound += " WHEN " + at + " <= CAST(? AS INTEGER) THEN CAST(? AS INTEGER)";
    params.push_back(std::to_string(floor.at));
    params.push_back(std::to_string(floor.key));
  }
  return bound + " ELSE NULL END";
}

// " AND (the bound of note `w` allows the word whose key is `key`)": `key` an SQL expression of the key
// as a number, whose values are `keyParams`; empty without floors.
std::string WithinBound(const PendingNotes& notes, const std::string& key, const SqlParams& keyParams,
                        SqlParams& params) {
  SqlParams boundParams;
  const std::string bound = NoteBound(notes, boundParams);
  if (bound.empty())
    return {};
  params.insert(params.end(), boundParams.begin(), boundParams.end());
  params.insert(params.end(), keyParams.begin(), keyParams.end());
  params.insert(params.end(), boundParams.begin(), boundParams.end());
  return " AND ((" + bound + ") IS NULL OR " + key + " <= (" + bound + "))";
}

// The bound of one note written at `notedAt` (NoteWrittenAt; nothing when that cannot be read), as
// NoteBound says.
KeyFloor BoundOf(const PendingNotes& notes, std::optional<long long> notedAt) {
  if (notes.floors.empty())
    return std::nullopt;
  if (!notedAt)
    return notes.floors.front().key;
  for (const NotesFloor& floor : notes.floors) {
    if (*notedAt <= floor.at)
      return floor.key;
  }
  return std::nullopt;
}

// The condition that a note pending in (after, upTo] withdraws the kept word of table `table`: it names
// the word's key (Sent) or its prescription (Reached; in a file of an older version every note that
// names a prescription is one), and its floor, if any, does not keep the word from it. The other kinds
// are applied one by one. The notes are found by the key or the prescription, whose indexes pick out a
// few, never by their kind, which most of them share.
std::string WithdrawnBy(const std::string& table, long long after, long long upTo, const PendingNotes& notes,
                        SqlParams& params) {
  const std::string key = "CAST(" + table + ".PRSC_KEY AS INTEGER)";
  std::string condition = std::string("(EXISTS (SELECT 1 FROM ") + kNotes + " w WHERE w.PRSC_KEY = " + table +
                          ".PRSC_KEY AND w.rowid > ? AND w.rowid <= ?";
  params.push_back(std::to_string(after));
  params.push_back(std::to_string(upTo));
  condition += WithinBound(notes, key, {}, params);
  condition += std::string(") OR EXISTS (SELECT 1 FROM ") + kNotes + " w WHERE w.PAT_JUMIN_NO = " + table +
               ".PAT_JUMIN_NO AND w.PRSC_GRANT_NO = " + table + ".PRSC_GRANT_NO" +
               (notes.kinds ? " AND +w.NOTE_KIND = 'R'" : "") + " AND w.rowid > ? AND w.rowid <= ?";
  params.push_back(std::to_string(after));
  params.push_back(std::to_string(upTo));
  condition += WithinBound(notes, key, {}, params);
  return condition + "))";
}

// Deletes the kept words that the Reached and Sent notes in (after, upTo] name.
int ApplyRange(CppSQLite3DB& db, long long after, long long upTo, const PendingNotes& notes) {
  if (upTo <= after)
    return 0;
  // Most notes name no kept word (checks the service took while the store was held, of prescriptions
  // that owed nothing): one look tells, before the deletes, which are compiled only when they have
  // something to do.
  const bool checks = db.tableExists("DUR_PRSC");
  const bool cancels = db.tableExists(kCancelTable);
  {
    SqlParams params;
    std::string any;
    const std::pair<const char*, bool> tables[] = {{"DUR_PRSC", checks}, {kCancelTable, cancels}};
    for (const auto& [table, exists] : tables) {
      if (!exists)
        continue;
      any += std::string(any.empty() ? "SELECT " : " OR ") + "EXISTS (SELECT 1 FROM " + table + " WHERE " +
             WithdrawnBy(table, after, upTo, notes, params) + ")";
    }
    if (any.empty() || db.execScalar(any, params) == 0)
      return 0;
  }
  int withdrawn = 0;
  if (checks) {
    SqlParams params;
    const std::string condition = WithdrawnBy("DUR_PRSC", after, upTo, notes, params);
    for (const char* table : {"DUR_MEDI", "DUR_RESULT"}) {
      if (db.tableExists(table))
        db.execDML(std::string("DELETE FROM ") + table +
                       " WHERE PRSC_KEY IN (SELECT PRSC_KEY FROM DUR_PRSC WHERE " + condition + ")",
                   params);
    }
    withdrawn += db.execDML("DELETE FROM DUR_PRSC WHERE " + condition, params);
  }
  if (cancels) {
    SqlParams params;
    const std::string condition = WithdrawnBy(kCancelTable, after, upTo, notes, params);
    withdrawn += db.execDML(std::string("DELETE FROM ") + kCancelTable + " WHERE " + condition, params);
  }
  return withdrawn;
}

// Whether a word of the prescription is kept under a key above `floor`.
bool KeptAbove(CppSQLite3DB& db, const StoredPrescription& prescription, long long floor) {
  for (const char* table : {"DUR_PRSC", kCancelTable}) {
    if (db.tableExists(table) &&
        db.execScalar(std::string("SELECT COUNT(0) FROM ") + table +
                          " WHERE PAT_JUMIN_NO = ? AND PRSC_GRANT_NO = ? AND CAST(PRSC_KEY AS INTEGER) > "
                          "CAST(? AS INTEGER)",
                      {prescription.juminNo, prescription.grantNo, std::to_string(floor)}) > 0)
      return true;
  }
  return false;
}

// Applies the notes in (after, last]: the Reached and Sent ones as sets between the others, which go
// one by one in their places, each within its own floor.
int ApplyPending(CppSQLite3DB& db, const PendingNotes& notes) {
  int withdrawn = 0;
  long long done = notes.after;
  // Most files hold only Reached and Sent notes: whether any of the other kinds is pending is asked first,
  // kind by kind, each an index lookup (the ordered query below builds temporary tables for its list of
  // kinds).
  const SqlParams range = {std::to_string(notes.after), std::to_string(notes.last)};
  const std::string ofKind = std::string("SELECT 1 FROM ") + kNotes + " WHERE NOTE_KIND = ";
  if (notes.kinds &&
      db.execScalar("SELECT EXISTS (" + ofKind + "'C' AND rowid > ?1 AND rowid <= ?2) OR EXISTS (" + ofKind +
                        "'N' AND rowid > ?1 AND rowid <= ?2)",
                    range) != 0) {
    std::optional<CResidentScramble> key;
    CppSQLite3Query q = db.execQuery(
        std::string("SELECT rowid, NOTE_KIND, PAT_JUMIN_NO, PRSC_GRANT_NO, NEW_GRANT_NO, PRSC_MAKE, PRSC_DD, "
                    "PRSC_ADM_SYM, RS_CD, RS_TXT, CPMD_ADM_SYM, ") +
            NoteWrittenAt(notes) + " FROM " + kNotes +
            " w WHERE NOTE_KIND IN ('C', 'N') AND rowid > ? AND rowid <= ? ORDER BY rowid",
        {std::to_string(notes.after), std::to_string(notes.last)});
    for (; !q.eof(); q.nextRow()) {
      const long long at = std::stoll(q.getStringField(0));
      withdrawn += ApplyRange(db, done, at - 1, notes);
      done = at;
      const KeyFloor bound =
          BoundOf(notes, q.fieldIsNull(11) ? std::nullopt
                                           : std::optional<long long>(std::stoll(q.getStringField(11))));
      const StoredPrescription prescription{q.getStringField(2), q.getStringField(3)};
      if (q.getStringField(1) == "N") {
        // A word kept under the new number after the renumbering was noted is newer than what moves:
        // the old number's word then only goes.
        const StoredPrescription renumbered{prescription.juminNo, q.getStringField(4)};
        if (bound && KeptAbove(db, renumbered, *bound))
          withdrawn += DeleteKeptWords(db, prescription, bound) + DeleteKeptWords(db, renumbered, bound);
        else
          MoveKeptWords(db, prescription, renumbered.grantNo, bound);
        continue;
      }
      if (!key)
        key = CResidentScramble::Load();
      if (!key) {
        // Without the key no word can be kept or read; the cancellation goes with the rest of them.
        withdrawn += DeleteKeptWords(db, prescription, bound);
        continue;
      }
      CancelFields cancel;
      cancel.prscMake = q.getStringField(5);
      cancel.patJuminNo = key->Apply(prescription.juminNo);
      cancel.prscDate = q.getStringField(6);
      cancel.yKiHo = q.getStringField(7);
      cancel.mprscGrantNo = prescription.grantNo;
      cancel.reasonCd = q.getStringField(8);
      cancel.reasonText = q.getStringField(9);
      cancel.MakerCode = q.getStringField(10);
      // The cancellation replaces the word kept when it was noted. When that word is gone, a newer event
      // took its place while the notes could not be read (a version kept, a check the service took),
      // and the cancellation is older than what stands.
      const int replaced = DeleteKeptWords(db, prescription, bound);
      withdrawn += replaced;
      if (replaced > 0 && KeptWordOf(db, prescription) == OwedWord::Settled)
        InsertKeptCancel(db, cancel, *key);
    }
  }
  withdrawn += ApplyRange(db, done, notes.last, notes);
  return withdrawn;
}

// Whether the attached notes can be read whole now (after a failure on the way, which of the two
// databases failed).
bool NotesReadable(CppSQLite3DB& db, std::string& why) {
  try {
    const CppSQLite3Table t = db.getTable("PRAGMA withdrawn.quick_check");
    if (t.numRows() == 1 && t.getStringField(0) == "ok")
      return true;
    why = t.numRows() > 0 ? t.getStringField(0) : "no answer";
  } catch (const CppSQLite3Exception& e) {
    why = e.errorMessage();
  }
  return false;
}

// The notes file as a URI that opens it for reading only.
std::string ReadOnlyUri(const std::string& path) {
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#')
      uri += plat::FormatC("%%%02X", static_cast<unsigned char>(c));
    else
      uri += c;
  }
  return uri + "?mode=ro";
}

// Ends a read transaction that a failure left open (SQLite has ended it itself after some failures).
void EndRead(CppSQLite3DB& db) {
  if (sqlite3_get_autocommit(db.handle()) != 0)
    return;
  try {
    db.execDML("ROLLBACK");
  } catch (const CppSQLite3Exception&) {
    // Ended meanwhile.
  }
}

// A write that failed for want of room: the disk full, the user's quota or file size limit reached.
bool NoSpaceLeft(const CppSQLite3Exception& e, int systemErrno) {
  const int primary = e.errorCode() & 0xFF;
  return primary == SQLITE_FULL || (primary == SQLITE_IOERR &&
                                    (systemErrno == ENOSPC || systemErrno == EDQUOT || systemErrno == EFBIG));
}

bool Exists(const std::string& path, std::string& why) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0)
    return true;
  if (errno == ENOENT)
    return false;
  why = std::strerror(errno);
  return true;
}

}  // namespace

Note Note::Reached(const StoredPrescription& prescription) {
  Note note;
  note.prescription = prescription;
  return note;
}

Note Note::Sent(const std::string& prscKey) {
  Note note;
  note.kind = Kind::Sent;
  note.prscKey = prscKey;
  return note;
}

Note Note::CancelKept(const StoredPrescription& prescription, const CancelFields& cancel) {
  Note note = Reached(prescription);
  note.kind = Kind::CancelKept;
  note.cancel = cancel;
  return note;
}

Note Note::Renumbered(const StoredPrescription& prescription, const std::string& newGrantNo) {
  Note note = Reached(prescription);
  note.kind = Kind::Renumbered;
  note.newGrantNo = newGrantNo;
  return note;
}

std::string WithdrawnChecksPath(const std::string& unsentDbPath) {
  return plat::FolderOf(unsentDbPath) + "/" + kFileName;
}

bool WriteNote(const std::string& unsentDbPath, const Note& note, int waitMs) {
  const std::string path = WithdrawnChecksPath(unsentDbPath);
  const plat::FileLock lock(LockPath(path), waitMs, true);
  if (!lock.Held()) {
    LogUnreadable(path, "its lock " + LockPath(path) + " cannot be had");
    g_durLogger.Log("Unsent store: an event that the store could not take was not noted", nullptr, LOG_ERROR,
                    0);
    return false;
  }
  std::string why;
  const bool existed = Exists(path, why);
  CppSQLite3DB db;
  try {
    db.setBusyTimeout(waitMs);
    db.open(path);
    DbTransaction transaction(db);
    if (!db.tableExists("DUR_PRSC_WITHDRAWN")) {
      db.execDML(kCreateNotesSql);
      db.execDML("CREATE TABLE DUR_NOTES_ID (ID TEXT NOT NULL, CREATED REAL NOT NULL)");
      db.execDML("INSERT INTO DUR_NOTES_ID VALUES (lower(hex(randomblob(8))), julianday('now'))");
    } else {
      // A file of an older version: it keeps its notes and its (empty) identity, and takes the kinds.
      for (const char* column : kAddedColumns) {
        if (db.execScalar("SELECT COUNT(0) FROM pragma_table_info('DUR_PRSC_WITHDRAWN') WHERE name = ?",
                          {column}) == 0)
          db.execDML(std::string("ALTER TABLE DUR_PRSC_WITHDRAWN ADD COLUMN ") + column + " VARCHAR2(200)");
      }
      if (db.execScalar("SELECT COUNT(0) FROM pragma_table_info('DUR_PRSC_WITHDRAWN') WHERE name = ?",
                        {"NOTED_AT"}) == 0)
        db.execDML("ALTER TABLE DUR_PRSC_WITHDRAWN ADD COLUMN NOTED_AT INTEGER");
    }
    for (const char* sql : kIndexSql)
      db.execDML(sql);
    const Note::Kind kind = note.kind;
    const bool byKey = kind == Note::Kind::Sent;
    db.execDML(
        "INSERT INTO DUR_PRSC_WITHDRAWN (PRSC_KEY, PAT_JUMIN_NO, PRSC_GRANT_NO, CRE_YMD_HMS, NOTE_KIND, "
        "NEW_GRANT_NO, PRSC_MAKE, PRSC_DD, PRSC_ADM_SYM, RS_CD, RS_TXT, CPMD_ADM_SYM, NOTED_AT) VALUES "
        "(NULLIF(?, ''), NULLIF(?, ''), NULLIF(?, ''), datetime('now','localtime'), ?, NULLIF(?, ''), ?, ?, "
        "?, ?, ?, ?, CAST(? AS INTEGER))",
        {byKey ? note.prscKey : std::string(), byKey ? std::string() : note.prescription.juminNo,
         byKey ? std::string() : note.prescription.grantNo, std::string(1, KindLetter(kind)), note.newGrantNo,
         note.cancel.prscMake, note.cancel.prscDate, note.cancel.yKiHo, note.cancel.reasonCd,
         note.cancel.reasonText, note.cancel.MakerCode, std::to_string(NowMs())});
    transaction.Commit();
    g_durLogger.Log("Unsent store: it cannot be changed now; the change is noted in " + path, nullptr,
                    LOG_INFO, 0);
    return true;
  } catch (const CppSQLite3Exception& e) {
    // The system's reason of a failed write: SQLite keeps it for most statements, not for a commit, whose
    // failed write is the last failure of the thread then.
    const int failure = errno;
    const int recorded = db.isOpen() ? sqlite3_system_errno(db.handle()) : 0;
    const bool full = NoSpaceLeft(e, recorded != 0 ? recorded : failure);
    db.close();
    // A file made for this note and left without it holds nothing: it goes, and the next note makes it
    // anew (the lock keeps every other writer and the remover out meanwhile).
    if (!existed) {
      ::unlink(path.c_str());
      ::unlink((path + "-journal").c_str());
    }
    if (full)
      g_durLogger.Log("Unsent store: the notes of withdrawn checks " + path +
                          " cannot be written: the disk has no space left for them (" + e.errorMessage() +
                          "). Make room on the disk; nothing has to be done with the file",
                      nullptr, LOG_ERROR, rc::kLocalDbError);
    else
      LogUnreadable(path, e.errorMessage(), e.isBusy());
    g_durLogger.Log("Unsent store: an event that the store could not take was not noted", nullptr, LOG_ERROR,
                    0);
    return false;
  }
}

PendingNotes FindNotes(CppSQLite3DB& db) {
  PendingNotes notes;
  const char* main = sqlite3_db_filename(db.handle(), "main");
  if (main == nullptr || *main == '\0')
    return notes;
  notes.path = WithdrawnChecksPath(main);
  // An attachment of an earlier look may be of a file removed since: the notes are looked at afresh.
  Detach(db);
  std::string why;
  if (!Exists(notes.path, why))
    return notes;
  double created = 0;
  bool busy = false;
  // The notes are attached for reading only: the store's write transactions (begun IMMEDIATE, which
  // takes every database attached for writing into the transaction) then lock nothing of them and
  // commit as one file, not through a super-journal with its four further syncs. A file that a writer
  // left half-written (its hot journal) can be read only once the journal is rolled back, which needs
  // it attached for writing: then it is. The notes and the store's record of them are read in one read
  // transaction: each statement outside one would take and let go the shared locks of both files.
  bool reading = false;
  for (const bool readOnly : {true, false}) {
    if (!why.empty())
      break;
    try {
      db.execDML("ATTACH DATABASE ? AS withdrawn", {readOnly ? ReadOnlyUri(notes.path) : notes.path});
      db.execDML("BEGIN");
      reading = true;
      notes.state = PendingNotes::State::Pending;
      if (db.execScalar("SELECT COUNT(0) FROM withdrawn.sqlite_master WHERE type = 'table' AND name = ?",
                        {"DUR_PRSC_WITHDRAWN"}) > 0) {
        // By the schema the transaction reads (the statement above made sure it is current): the
        // columns the file has, files of older versions lacking some.
        const auto has = [&](const char* table, const char* column) {
          return sqlite3_table_column_metadata(db.handle(), kSchema, table, column, nullptr, nullptr, nullptr,
                                               nullptr, nullptr) == SQLITE_OK;
        };
        if (has("DUR_NOTES_ID", nullptr)) {
          const CppSQLite3Table id = db.getTable("SELECT ID, CREATED FROM withdrawn.DUR_NOTES_ID");
          if (id.numRows() > 0) {
            notes.id = id.getStringField(0);
            created = id.fieldIsNull(1) ? 0 : std::stod(id.getStringField(1));
          }
        }
        notes.kinds = has("DUR_PRSC_WITHDRAWN", "NOTE_KIND");
        notes.stamped = has("DUR_PRSC_WITHDRAWN", "NOTED_AT");
        notes.last = db.execScalar(std::string("SELECT MAX(rowid) FROM ") + kNotes);
      }
      break;
    } catch (const CppSQLite3Exception& e) {
      EndRead(db);
      reading = false;
      Detach(db);
      const std::string path = notes.path;
      notes = PendingNotes();
      notes.path = path;
      created = 0;
      if (readOnly && (e.errorCode() & 0xFF) == SQLITE_READONLY)
        continue;
      why = e.errorMessage();
      busy = e.isBusy();
      break;
    }
  }
  NotesState state;
  try {
    state = ReadState(db);
  } catch (const CppSQLite3Exception&) {
    EndRead(db);
    throw;
  }
  if (reading)
    db.execDML("COMMIT");
  notes.floors = state.floors;
  notes.floorSignature = state.floorSignature;
  if (!why.empty()) {
    notes.state = PendingNotes::State::Unreadable;
    notes.signature = OutsideSignature(notes.path);
    LogUnreadable(notes.path, why, busy);
    return notes;
  }
  notes.after = state.present && state.id == notes.id ? state.last : 0;
  // Floors belong to the file that could not be read; a file made after the last was recorded is
  // another one (a millisecond either way counts as the same file, whose notes the floors then bound).
  if (!notes.floors.empty() && created > 0 && JulianDayMs(created) > notes.floors.back().at + 1) {
    notes.floors.clear();
    notes.staleFloors = true;
  }
  return notes;
}

int ApplyNotes(CppSQLite3DB& db, PendingNotes& notes) {
  if (notes.state == PendingNotes::State::None) {
    // Notes that could not be read are gone: their floors go too, so that notes unreadable later get
    // floors of their own.
    if (db.tableExists(kStateTable)) {
      const NotesState state = ReadState(db);
      if (!state.floors.empty())
        WriteState(db, state.id, state.last, {}, {});
    }
    return 0;
  }
  if (notes.state == PendingNotes::State::Unreadable) {
    // A first floor; or a new one when the file changed since the last was recorded (it read again
    // meanwhile, and notes may have been written into it that the last floor must not bound).
    if (notes.floors.empty() || notes.signature != notes.floorSignature) {
      notes.floors.push_back({HighestKeyGiven(db), NowMs()});
      notes.floorSignature = notes.signature;
      const NotesState state = ReadState(db);
      WriteState(db, state.id, state.last, notes.floors, notes.floorSignature);
    }
    return 0;
  }
  if (!notes.Any()) {
    if (notes.staleFloors)
      WriteState(db, notes.id, notes.last, {}, {});
    return 0;
  }
  db.execDML("SAVEPOINT notes");
  int withdrawn = 0;
  try {
    withdrawn = ApplyPending(db, notes);
    WriteState(db, notes.id, notes.last, {}, {});
    db.execDML("RELEASE notes");
  } catch (const CppSQLite3Exception& e) {
    db.execDML("ROLLBACK TO notes");
    db.execDML("RELEASE notes");
    std::string why;
    if (NotesReadable(db, why))
      throw;
    // The notes, not the store: the store stays as it was and the notes count as unreadable.
    LogUnreadable(notes.path, why.empty() ? e.errorMessage() : why, e.isBusy());
    notes.state = PendingNotes::State::Unreadable;
    notes.signature = OutsideSignature(notes.path);
    if (notes.staleFloors)
      notes.floors.clear();
    return ApplyNotes(db, notes);
  }
  if (withdrawn > 0) {
    g_durLogger.Log(
        plat::FormatC("Unsent store: %d stored words that must not be sent were withdrawn", withdrawn),
        nullptr, LOG_INFO, 0);
  }
  return withdrawn;
}

void DropAppliedNotes(CppSQLite3DB& db, const PendingNotes& notes) {
  if (notes.state != PendingNotes::State::Pending)
    return;
  // Only while no note is written, and only a file whose every note is applied: what the notes hold
  // now is read on the attachment, which sees the file as it is since the transaction ended.
  bool applied = false;
  {
    const plat::FileLock lock(LockPath(notes.path), 0, true);
    if (lock.Held()) {
      try {
        applied = db.execScalar(std::string("SELECT COUNT(0) FROM ") + kNotes + " WHERE rowid > ?",
                                {std::to_string(notes.last)}) == 0;
      } catch (const CppSQLite3Exception&) {
        applied = false;
      }
      Detach(db);
      if (applied) {
        ::unlink(notes.path.c_str());
        ::unlink((notes.path + "-journal").c_str());
      }
    }
  }
  Detach(db);
}

KeyFloor PendingNotes::HeldBackUpTo() const {
  if (floors.empty())
    return std::nullopt;
  return floors.back().key;
}

bool MaySendKeptWord(CppSQLite3DB& db, const PendingNotes& notes, const std::string& key,
                     const StoredPrescription& prescription) {
  if (notes.state == PendingNotes::State::None)
    return true;
  if (notes.state == PendingNotes::State::Unreadable) {
    // A file changed since its last floor may hold notes that floor does not bound: everything waits
    // for the next writer's floor.
    const KeyFloor floor = notes.HeldBackUpTo();
    return floor && notes.signature == notes.floorSignature && std::stoll(key) > *floor;
  }
  if (!notes.Any())
    return true;
  // A pending note names it when it names its key or its prescription (a renumbering onto its grant
  // number replaces it), and its floor, if any, does not keep the word from it.
  SqlParams params = {std::to_string(notes.after), key, prescription.juminNo, prescription.grantNo};
  std::string sql =
      std::string("SELECT COUNT(0) FROM ") + kNotes +
      " w WHERE w.rowid > ? AND (w.PRSC_KEY = ? OR (w.PAT_JUMIN_NO = ? AND w.PRSC_GRANT_NO = ?)";
  if (notes.kinds) {
    sql += " OR (w.NOTE_KIND = 'N' AND w.PAT_JUMIN_NO = ? AND w.NEW_GRANT_NO = ?)";
    params.push_back(prescription.juminNo);
    params.push_back(prescription.grantNo);
  }
  sql += ")" + WithinBound(notes, "CAST(? AS INTEGER)", {key}, params);
  return db.execScalar(sql, params) == 0;
}

bool NotesName(CppSQLite3DB& db, const PendingNotes& notes, const StoredPrescription& prescription) {
  if (notes.state == PendingNotes::State::Unreadable)
    return true;
  if (!notes.Any())
    return false;
  const std::string after = std::to_string(notes.after);
  if (db.execScalar(std::string("SELECT COUNT(0) FROM ") + kNotes +
                        " WHERE rowid > ? AND PAT_JUMIN_NO = ? AND PRSC_GRANT_NO = ?",
                    {after, prescription.juminNo, prescription.grantNo}) > 0)
    return true;
  if (notes.kinds &&
      db.execScalar(std::string("SELECT COUNT(0) FROM ") + kNotes +
                        " WHERE rowid > ? AND NOTE_KIND = 'N' AND PAT_JUMIN_NO = ? AND NEW_GRANT_NO = ?",
                    {after, prescription.juminNo, prescription.grantNo}) > 0)
    return true;
  // A word of it the resend sent.
  for (const char* table : {"DUR_PRSC", kCancelTable}) {
    if (db.tableExists(table) &&
        db.execScalar(std::string("SELECT COUNT(0) FROM ") + table + " t WHERE t.PAT_JUMIN_NO = ? AND " +
                          "t.PRSC_GRANT_NO = ? AND EXISTS (SELECT 1 FROM " + kNotes +
                          " w WHERE w.PRSC_KEY = t.PRSC_KEY AND w.rowid > ?)",
                      {prescription.juminNo, prescription.grantNo, after}) > 0)
      return true;
  }
  return false;
}

bool UnreadNotesMayReach(CppSQLite3DB& db, const PendingNotes& notes, const std::string& juminNo) {
  if (notes.state != PendingNotes::State::Unreadable)
    return false;
  // Without a floor for the file as it is now, every word kept so far lies below the one the next writer
  // records.
  const KeyFloor floor = notes.signature == notes.floorSignature ? notes.HeldBackUpTo() : std::nullopt;
  return KeptForPatient(db, juminNo, floor);
}

int CountOwedWords(CppSQLite3DB& db, const PendingNotes& notes) {
  if (!notes.Any())
    return CountKeptWords(db);
  int count = 0;
  for (const char* table : {"DUR_PRSC", kCancelTable}) {
    if (!db.tableExists(table))
      continue;
    SqlParams params;
    const std::string condition = WithdrawnBy(table, notes.after, notes.last, notes, params);
    count += db.execScalar(std::string("SELECT COUNT(0) FROM ") + table + " WHERE NOT (" + condition + ")",
                           params);
  }
  return count;
}

bool ChangeKeptWords(CDurDb& db, const std::function<bool(CDurDb&)>& change) {
  try {
    PendingNotes notes = FindNotes(db);
    {
      DbTransaction transaction(db);
      ApplyNotes(db, notes);
      if (!change(db))
        return false;
      transaction.Commit();
    }
    DropAppliedNotes(db, notes);
    return true;
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
}

}  // namespace core
