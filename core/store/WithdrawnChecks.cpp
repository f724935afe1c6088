#include "core/store/WithdrawnChecks.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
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
// In tarvenix.db: which notes of which file are applied, and the floor of notes that could not be read.
constexpr char kStateTable[] = "DUR_PRSC_NOTES";

constexpr char kCreateNotesSql[] =
    "CREATE TABLE DUR_PRSC_WITHDRAWN (PRSC_KEY VARCHAR2(6), PAT_JUMIN_NO VARCHAR2(13), "
    "PRSC_GRANT_NO VARCHAR2(13), CRE_YMD_HMS DATE, NOTE_KIND VARCHAR2(1), NEW_GRANT_NO VARCHAR2(13), "
    "PRSC_MAKE VARCHAR2(1), PRSC_DD VARCHAR2(8), PRSC_ADM_SYM VARCHAR2(8), RS_CD VARCHAR2(2), "
    "RS_TXT VARCHAR2(200), CPMD_ADM_SYM VARCHAR2(8))";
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

// One line for each new reason a notes file cannot be read, naming it and saying what to do; the same
// again is not repeated on every check.
void LogUnreadable(const std::string& path, const std::string& why) {
  static std::mutex mutex;
  static std::string logged;
  const std::string line =
      "Unsent store: the notes of withdrawn checks " + path + " cannot be read (" + why +
      "); new checks are still kept, the stored checks it may withdraw are not sent until it can be read. "
      "Give it back to this user (chown, chmod 600), or move it away when it is damaged: the checks it "
      "held back are then sent as they are";
  {
    std::lock_guard lock(mutex);
    if (logged == line)
      return;
    logged = line;
  }
  g_durLogger.Log(line, nullptr, LOG_ERROR, rc::kLocalDbError);
}

struct NotesState {
  std::string id;
  long long last = 0;
  KeyFloor floor;
  double floorSet = 0;
  bool present = false;
};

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
  if (!t.fieldIsNull(2))
    state.floor = std::stoll(t.getStringField(2));
  state.floorSet = t.fieldIsNull(3) ? 0 : std::stod(t.getStringField(3));
  return state;
}

void WriteState(CppSQLite3DB& db, const std::string& id, long long last, KeyFloor floor, bool floorNow) {
  db.execDML(std::string("CREATE TABLE IF NOT EXISTS ") + kStateTable +
             " (NOTES_ID TEXT, LAST_NOTE INTEGER, FLOOR_KEY INTEGER, FLOOR_SET REAL)");
  db.execDML(std::string("DELETE FROM ") + kStateTable);
  db.execDML(std::string("INSERT INTO ") + kStateTable +
                 " (NOTES_ID, LAST_NOTE, FLOOR_KEY, FLOOR_SET) VALUES (?, ?, ?, " +
                 (floorNow ? "julianday('now')" : "NULL") + ")",
             {id, std::to_string(last), floor ? std::to_string(*floor) : std::string()});
  if (!floor)
    db.execDML(std::string("UPDATE ") + kStateTable + " SET FLOOR_KEY = NULL");
}

// The condition that a note pending in (after, upTo] withdraws the kept word of table `table`: it names
// the word's key (Sent) or its prescription (Reached; in a file of an older version every note that
// names a prescription is one). The other kinds are applied one by one. The notes are found by the key
// or the prescription, whose indexes pick out a few, never by their kind, which most of them share.
std::string WithdrawnBy(const std::string& table, long long after, long long upTo, KeyFloor floor, bool kinds,
                        SqlParams& params) {
  std::string condition;
  if (floor) {
    condition = "CAST(" + table + ".PRSC_KEY AS INTEGER) <= CAST(? AS INTEGER) AND ";
    params.push_back(std::to_string(*floor));
  }
  condition += std::string("(EXISTS (SELECT 1 FROM ") + kNotes + " w WHERE w.PRSC_KEY = " + table +
               ".PRSC_KEY AND w.rowid > ? AND w.rowid <= ?) OR EXISTS (SELECT 1 FROM " + kNotes +
               " w WHERE w.PAT_JUMIN_NO = " + table + ".PAT_JUMIN_NO AND w.PRSC_GRANT_NO = " + table +
               ".PRSC_GRANT_NO" + (kinds ? " AND +w.NOTE_KIND = 'R'" : "") +
               " AND w.rowid > ? AND w.rowid <= ?))";
  for (int i = 0; i < 2; ++i) {
    params.push_back(std::to_string(after));
    params.push_back(std::to_string(upTo));
  }
  return condition;
}

// Deletes the kept words that the Reached and Sent notes in (after, upTo] name.
int ApplyRange(CppSQLite3DB& db, long long after, long long upTo, KeyFloor floor, bool kinds) {
  if (upTo <= after)
    return 0;
  int withdrawn = 0;
  if (db.tableExists("DUR_PRSC")) {
    SqlParams params;
    const std::string condition = WithdrawnBy("DUR_PRSC", after, upTo, floor, kinds, params);
    for (const char* table : {"DUR_MEDI", "DUR_RESULT"}) {
      if (db.tableExists(table))
        db.execDML(std::string("DELETE FROM ") + table +
                       " WHERE PRSC_KEY IN (SELECT PRSC_KEY FROM DUR_PRSC WHERE " + condition + ")",
                   params);
    }
    withdrawn += db.execDML("DELETE FROM DUR_PRSC WHERE " + condition, params);
  }
  if (db.tableExists(kCancelTable)) {
    SqlParams params;
    const std::string condition = WithdrawnBy(kCancelTable, after, upTo, floor, kinds, params);
    withdrawn += db.execDML(std::string("DELETE FROM ") + kCancelTable + " WHERE " + condition, params);
  }
  return withdrawn;
}

// Applies the notes in (after, last]: the Reached and Sent ones as sets between the others, which go
// one by one in their places.
int ApplyPending(CppSQLite3DB& db, const PendingNotes& notes) {
  int withdrawn = 0;
  long long done = notes.after;
  if (notes.kinds) {
    std::optional<CResidentScramble> key;
    CppSQLite3Query q = db.execQuery(
        std::string("SELECT rowid, NOTE_KIND, PAT_JUMIN_NO, PRSC_GRANT_NO, NEW_GRANT_NO, PRSC_MAKE, PRSC_DD, "
                    "PRSC_ADM_SYM, RS_CD, RS_TXT, CPMD_ADM_SYM FROM ") +
            kNotes + " WHERE NOTE_KIND IN ('C', 'N') AND rowid > ? AND rowid <= ? ORDER BY rowid",
        {std::to_string(notes.after), std::to_string(notes.last)});
    for (; !q.eof(); q.nextRow()) {
      const long long at = std::stoll(q.getStringField(0));
      withdrawn += ApplyRange(db, done, at - 1, notes.floor, notes.kinds);
      done = at;
      const StoredPrescription prescription{q.getStringField(2), q.getStringField(3)};
      if (q.getStringField(1) == "N") {
        MoveKeptWords(db, prescription, q.getStringField(4), notes.floor);
        continue;
      }
      if (!key)
        key = CResidentScramble::Load();
      if (!key) {
        // Without the key no word can be kept or read; the cancellation goes with the rest of them.
        withdrawn += DeleteKeptWords(db, prescription, notes.floor);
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
      withdrawn += DeleteKeptWords(db, prescription, notes.floor);
      InsertKeptCancel(db, cancel, *key);
    }
  }
  withdrawn += ApplyRange(db, done, notes.last, notes.floor, notes.kinds);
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
  try {
    CppSQLite3DB db;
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
    }
    for (const char* sql : kIndexSql)
      db.execDML(sql);
    const Note::Kind kind = note.kind;
    const bool byKey = kind == Note::Kind::Sent;
    db.execDML(
        "INSERT INTO DUR_PRSC_WITHDRAWN (PRSC_KEY, PAT_JUMIN_NO, PRSC_GRANT_NO, CRE_YMD_HMS, NOTE_KIND, "
        "NEW_GRANT_NO, PRSC_MAKE, PRSC_DD, PRSC_ADM_SYM, RS_CD, RS_TXT, CPMD_ADM_SYM) VALUES "
        "(NULLIF(?, ''), NULLIF(?, ''), NULLIF(?, ''), datetime('now','localtime'), ?, NULLIF(?, ''), ?, ?, "
        "?, "
        "?, ?, ?)",
        {byKey ? note.prscKey : std::string(), byKey ? std::string() : note.prescription.juminNo,
         byKey ? std::string() : note.prescription.grantNo, std::string(1, KindLetter(kind)), note.newGrantNo,
         note.cancel.prscMake, note.cancel.prscDate, note.cancel.yKiHo, note.cancel.reasonCd,
         note.cancel.reasonText, note.cancel.MakerCode});
    transaction.Commit();
    g_durLogger.Log("Unsent store: it cannot be changed now; the change is noted in " + path, nullptr,
                    LOG_INFO, 0);
    return true;
  } catch (const CppSQLite3Exception& e) {
    LogUnreadable(path, e.errorMessage());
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
  if (why.empty()) {
    try {
      db.execDML("ATTACH DATABASE ? AS withdrawn", {notes.path});
      notes.state = PendingNotes::State::Pending;
      if (db.execScalar("SELECT COUNT(0) FROM withdrawn.sqlite_master WHERE type = 'table' AND name = ?",
                        {"DUR_PRSC_WITHDRAWN"}) > 0) {
        if (db.execScalar("SELECT COUNT(0) FROM withdrawn.sqlite_master WHERE type = 'table' AND name = ?",
                          {"DUR_NOTES_ID"}) > 0) {
          const CppSQLite3Table id = db.getTable("SELECT ID, CREATED FROM withdrawn.DUR_NOTES_ID");
          if (id.numRows() > 0) {
            notes.id = id.getStringField(0);
            created = id.fieldIsNull(1) ? 0 : std::stod(id.getStringField(1));
          }
        }
        notes.kinds = db.execScalar(
                          "SELECT COUNT(0) FROM pragma_table_info('DUR_PRSC_WITHDRAWN', "
                          "'withdrawn') WHERE name = 'NOTE_KIND'") > 0;
        notes.last = db.execScalar(std::string("SELECT MAX(rowid) FROM ") + kNotes);
      }
    } catch (const CppSQLite3Exception& e) {
      why = e.errorMessage();
      Detach(db);
    }
  }
  const NotesState state = ReadState(db);
  if (!why.empty()) {
    notes.state = PendingNotes::State::Unreadable;
    notes.floor = state.floor;
    LogUnreadable(notes.path, why);
    return notes;
  }
  notes.after = state.present && state.id == notes.id ? state.last : 0;
  if (state.floor) {
    // A floor belongs to the file that could not be read; a file made after it was recorded is another.
    if (created > state.floorSet)
      notes.staleFloor = true;
    else
      notes.floor = state.floor;
  }
  return notes;
}

int ApplyNotes(CppSQLite3DB& db, PendingNotes& notes) {
  if (notes.state == PendingNotes::State::None) {
    // Notes that could not be read are gone: their floor goes too, so that notes unreadable later get
    // a floor of their own.
    if (db.tableExists(kStateTable)) {
      const NotesState state = ReadState(db);
      if (state.floor)
        WriteState(db, state.id, state.last, std::nullopt, false);
    }
    return 0;
  }
  if (notes.state == PendingNotes::State::Unreadable) {
    if (!notes.floor) {
      notes.floor = HighestKeyGiven(db);
      const NotesState state = ReadState(db);
      WriteState(db, state.id, state.last, notes.floor, true);
    }
    return 0;
  }
  if (!notes.Any()) {
    if (notes.staleFloor)
      WriteState(db, notes.id, notes.last, std::nullopt, false);
    return 0;
  }
  db.execDML("SAVEPOINT notes");
  int withdrawn = 0;
  try {
    withdrawn = ApplyPending(db, notes);
    WriteState(db, notes.id, notes.last, std::nullopt, false);
    db.execDML("RELEASE notes");
  } catch (const CppSQLite3Exception& e) {
    db.execDML("ROLLBACK TO notes");
    db.execDML("RELEASE notes");
    std::string why;
    if (NotesReadable(db, why))
      throw;
    // The notes, not the store: the store stays as it was and the notes count as unreadable.
    LogUnreadable(notes.path, why.empty() ? e.errorMessage() : why);
    notes.state = PendingNotes::State::Unreadable;
    notes.floor = notes.staleFloor ? std::nullopt : notes.floor;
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

bool MaySendKeptWord(CppSQLite3DB& db, const PendingNotes& notes, const std::string& key,
                     const StoredPrescription& prescription) {
  if (notes.state == PendingNotes::State::None)
    return true;
  const bool afterFloor = notes.floor && std::stoll(key) > *notes.floor;
  if (notes.state == PendingNotes::State::Unreadable)
    return afterFloor;
  if (!notes.Any() || afterFloor)
    return true;
  const std::string after = std::to_string(notes.after);
  if (db.execScalar(std::string("SELECT COUNT(0) FROM ") + kNotes + " WHERE rowid > ? AND PRSC_KEY = ?",
                    {after, key}) > 0)
    return false;
  if (db.execScalar(std::string("SELECT COUNT(0) FROM ") + kNotes +
                        " WHERE rowid > ? AND PAT_JUMIN_NO = ? AND PRSC_GRANT_NO = ?",
                    {after, prescription.juminNo, prescription.grantNo}) > 0)
    return false;
  // A renumbering onto this prescription's grant number replaces its kept word.
  return !notes.kinds ||
         db.execScalar(std::string("SELECT COUNT(0) FROM ") + kNotes +
                           " WHERE rowid > ? AND NOTE_KIND = 'N' AND PAT_JUMIN_NO = ? AND NEW_GRANT_NO = ?",
                       {after, prescription.juminNo, prescription.grantNo}) == 0;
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

int CountOwedWords(CppSQLite3DB& db, const PendingNotes& notes) {
  if (!notes.Any())
    return CountKeptWords(db);
  int count = 0;
  for (const char* table : {"DUR_PRSC", kCancelTable}) {
    if (!db.tableExists(table))
      continue;
    SqlParams params;
    const std::string condition =
        WithdrawnBy(table, notes.after, notes.last, notes.floor, notes.kinds, params);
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
