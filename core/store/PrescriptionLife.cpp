#include "core/store/PrescriptionLife.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/records/ResidentScramble.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceTimeouts.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurDb.h"
#include "core/store/UnsentStore.h"
#include "core/store/WithdrawnChecks.h"
#include "core/store/WordsOnTheirWay.h"
#include "platform/text/Text.h"

namespace core {

namespace {

using Taken = PrescriptionLife::Taken;

const std::string& StorePath() {
  return g_cfgDur->m_strLocalDbPathUtf8;
}

// The installation's resident number key. Without a usable one no word is kept or read: when no word
// is kept (none was ever made, or none is needed yet) nothing is owed, whatever the key file holds;
// otherwise kept words cannot be named now (logged), and nothing is known. `unread`: the store could
// not be read to tell whether any word is kept (another process holds it, for one); `state` is the key
// file's.
struct ResidentKey {
  std::optional<CResidentScramble> key;
  bool known = true;
  bool unread = false;
  CResidentScramble::KeyState state = CResidentScramble::KeyState::Present;
  int kept = 0;
};

ResidentKey LoadResidentKey(CDurDb& db) {
  ResidentKey loaded{CResidentScramble::Load()};
  if (loaded.key)
    return loaded;
  loaded.state = CResidentScramble::Probe();
  // A store that never kept a word says so in its header, which is read without the store: every
  // installation until its first kept word, also while another process holds the store.
  if (NeverKeptAWord(StorePath()))
    return loaded;
  try {
    if (!db.isOpen() && !db.Open()) {
      loaded.unread = true;
    } else if ((loaded.kept = CountKeptWords(db)) == 0) {
      // Marked for the next calls, which then need no more than the header; a store held for writing
      // is marked by a later call.
      try {
        MarkIfNeverKept(db);
      } catch (const CppSQLite3Exception&) {
      }
      return loaded;
    }
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    loaded.unread = true;
  }
  loaded.known = false;
  if (!loaded.unread)
    g_durLogger.Log(
        "Unsent store: " + CResidentScramble::Describe(loaded.state) + "; stored checks are not read",
        nullptr, LOG_ERROR, 0);
  return loaded;
}

// What the prescription owes by the store, read at once (no wait), when no pending note names it:
// nothing when that cannot be told now.
std::optional<OwedWord> OwedAtOnce(CDurDb& db, const StoredPrescription& prescription) {
  try {
    db.setBusyTimeout(0);
    if (!db.isOpen() && !db.Open())
      return std::nullopt;
    if (NotesName(db, FindNotes(db), prescription))
      return std::nullopt;
    return KeptWordOf(db, prescription);
  } catch (const CppSQLite3Exception&) {
    return std::nullopt;
  }
}

bool Change(CDurDb& db, const std::function<bool(CDurDb&)>& change) {
  return (db.isOpen() || db.Open()) && ChangeKeptWords(db, change);
}

struct Named {
  CResidentScramble key;
  StoredPrescription prescription;
};

// The prescription as the store names it (its resident number scrambled with the key); nothing when
// no word of it can be named now, with what the event then answers.
std::optional<Named> NameInStore(CDurDb& db, const std::string& juminNo, const std::string& grantNo,
                                 std::optional<OwedWord>& before, Taken& answer) {
  before.reset();
  const ResidentKey key = LoadResidentKey(db);
  if (key.key)
    return Named{*key.key, {key.key->Apply(juminNo), grantNo}};
  // Without a key no word can be kept: nothing is owed, unless words may be kept that wait for a key
  // now unusable, or whether any is kept cannot be told (the store held): then the event cannot be taken.
  const bool settled = key.known;
  if (settled)
    before = OwedWord::Settled;
  answer = settled ? Taken::Applied : Taken::Failed;
  return std::nullopt;
}

// Whether notes that cannot be read now may withdraw or move a word kept for the patient (resident
// number scrambled): what the prescription owes is then not known. A note may withdraw the word, or a
// renumbering noted there move it onto this grant number or from it to another; an event applied now
// (a renumbering, a check the service took) would carry on or take away what the notes decide. Without
// a notes file nothing is opened. A store that cannot be read leaves the question to the event (noted,
// or failed).
bool NotesMayChangeWhatIsOwed(CDurDb& db, const std::string& juminNo) {
  struct stat st {};
  if (::lstat(WithdrawnChecksPath(StorePath()).c_str(), &st) != 0 && errno == ENOENT)
    return false;
  try {
    if (!db.isOpen() && !db.Open())
      return false;
    // Most patients keep nothing: then the notes are not even looked at.
    if (!KeptForPatient(db, juminNo))
      return false;
    return UnreadNotesMayReach(db, FindNotes(db), juminNo);
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
}

// The store is held: the event waits in the notes.
Taken NoteInstead(const Note& note) {
  return WriteNote(StorePath(), note, CDurDb::CallWaitMs()) ? Taken::Noted : Taken::Failed;
}

}  // namespace

PrescriptionLife::PrescriptionLife(std::string juminNo, std::string grantNo)
    : m_juminNo(std::move(juminNo)), m_grantNo(std::move(grantNo)) {}

int PrescriptionLife::BeforeTelling(int waitMs, WordsOnTheirWay::Telling& telling,
                                    const std::string& otherGrantNo) const {
  // Whatever the service answers must be taken: with words that no usable key can name, or a store that
  // cannot tell whether any is kept, it could not be, so nothing is told.
  CDurDb db(CDurDb::CallWaitMs());
  const ResidentKey key = LoadResidentKey(db);
  if (!key.known) {
    db.Close();
    g_durLogger.Log("Unsent store: " + CResidentScramble::Describe(key.state) +
                        (key.unread ? " and whether words are kept for the service cannot be read now"
                                    : plat::FormatC(" while %d words are kept for the service", key.kept)) +
                        "; nothing about a prescription is sent until " +
                        (key.unread ? std::string("the store is free or the key is back (")
                                    : std::string("the key is given back (")) +
                        CResidentScramble::KeyPath() + ", mode 0600, owned by this user)",
                    nullptr, LOG_ERROR, rc::kLocalDbError);
    return rc::kLocalDbError;
  }
  // What the notes may still withdraw or move must be known too: while they cannot be read, nothing
  // about a patient whose words they may reach is told.
  const bool notesMayChange = key.key && NotesMayChangeWhatIsOwed(db, key.key->Apply(m_juminNo));
  db.Close();
  if (notesMayChange) {
    g_durLogger.Log("Unsent store: the notes of withdrawn checks " + WithdrawnChecksPath(StorePath()) +
                        " cannot be read now and may withdraw or move a stored word of the patient; the "
                        "call sends nothing until they can be read",
                    nullptr, LOG_ERROR, rc::kLocalDbError);
    return rc::kLocalDbError;
  }
  // A kept word a resend handed may still be taken by the service: what follows it must wait for it.
  std::vector<WordsOnTheirWay::Prescription> named{{m_juminNo, m_grantNo}};
  if (!otherGrantNo.empty())
    named.emplace_back(m_juminNo, otherGrantNo);
  const int bound = static_cast<int>(ServiceTimeoutsOf(*g_cfgDur.Get()).Request().count());
  const int onItsWay =
      WordsOnTheirWay::BeforeTelling(named, key.key ? &*key.key : nullptr, waitMs, bound, telling);
  if (onItsWay == rc::kSendRunning)
    g_durLogger.Log(
        "a stored word of the prescription that a resend sent is still on its way; the call sends nothing "
        "and answers that the resend is sending",
        nullptr, LOG_ERROR, rc::kSendRunning);
  return onItsWay;
}

std::shared_ptr<WordsOnTheirWay::Word> PrescriptionLife::BeforeHanding(const std::string& key,
                                                                       int boundMs) const {
  // The kept word was read with the key; without one now it cannot be named, and does not go.
  const std::optional<CResidentScramble> scramble = CResidentScramble::Load();
  if (!scramble)
    return nullptr;
  return WordsOnTheirWay::Hand(key, {m_juminNo, m_grantNo}, *scramble, boundMs);
}

Taken PrescriptionLife::Kept(C점검일반& header, const std::vector<CMediUnit*>& medicines,
                             std::vector<CDurRow>& resultRows, const UnsentFailure& failure) {
  CDurDb db(CDurDb::CallWaitMs());
  const ResidentKey key = LoadResidentKey(db);
  if (!key.known)
    return Taken::Failed;
  const std::string oldKey = header.PRSC_KEY;
  const std::string oldSerial = header.patient.PAT_SERIAL;
  if (Change(db, [&](CDurDb& writing) {
        const bool replaced = key.key && DeleteKeptWords(writing, {key.key->Apply(m_juminNo), m_grantNo}) > 0;
        if (!replaced)
          header.patient.PAT_SERIAL = "1";
        return InsertUnsentCheck(writing, header, medicines, resultRows, failure);
      }))
    return Taken::Applied;
  header.PRSC_KEY = oldKey;
  header.patient.PAT_SERIAL = oldSerial;
  return Taken::Failed;
}

Taken PrescriptionLife::Reached(std::optional<OwedWord>& before) {
  CDurDb db(CDurDb::CallWaitMs());
  Taken answer = Taken::Failed;
  const std::optional<Named> named = NameInStore(db, m_juminNo, m_grantNo, before, answer);
  if (!named)
    return answer;
  const StoredPrescription& prescription = named->prescription;
  // Most prescriptions owe nothing: that is read without taking the store for writing.
  bool readable = false;
  try {
    if ((db.isOpen() || db.Open()) && FindNotes(db).state == PendingNotes::State::None) {
      readable = true;
      if (KeptWordOf(db, prescription) == OwedWord::Settled) {
        before = OwedWord::Settled;
        return Taken::Applied;
      }
    } else {
      readable = db.isOpen();
    }
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
  }
  if (readable && Change(db, [&](CDurDb& writing) {
        before = KeptWordOf(writing, prescription);
        DeleteKeptWords(writing, prescription);
        return true;
      }))
    return Taken::Applied;
  if (OwedAtOnce(db, prescription) == OwedWord::Settled) {
    before = OwedWord::Settled;
    return Taken::Applied;
  }
  before.reset();
  return NoteInstead(Note::Reached(prescription));
}

Taken PrescriptionLife::CancelKept(const CancelFields& cancel, std::optional<OwedWord>& before) {
  CDurDb db(CDurDb::CallWaitMs());
  Taken answer = Taken::Failed;
  const std::optional<Named> named = NameInStore(db, m_juminNo, m_grantNo, before, answer);
  if (!named)
    return answer;
  const StoredPrescription& prescription = named->prescription;
  if (Change(db, [&](CDurDb& writing) {
        before = KeptWordOf(writing, prescription);
        if (before == OwedWord::Settled)
          return true;
        DeleteKeptWords(writing, prescription);
        InsertKeptCancel(writing, cancel, named->key);
        return true;
      }))
    return Taken::Applied;
  before = OwedAtOnce(db, prescription);
  if (!before)
    return Taken::Failed;  // whether a word is owed cannot be told now
  if (before == OwedWord::Settled)
    return Taken::Applied;
  return NoteInstead(Note::CancelKept(prescription, cancel));
}

Taken PrescriptionLife::Renumbered(const std::string& newGrantNo) {
  CDurDb db(CDurDb::CallWaitMs());
  std::optional<OwedWord> before;
  Taken answer = Taken::Failed;
  const std::optional<Named> named = NameInStore(db, m_juminNo, m_grantNo, before, answer);
  if (!named)
    return answer;
  const StoredPrescription& prescription = named->prescription;
  const StoredPrescription renumbered{prescription.juminNo, newGrantNo};
  if (Change(db, [&](CDurDb& writing) {
        MoveKeptWords(writing, prescription, newGrantNo);
        return true;
      }))
    return Taken::Applied;
  if (OwedAtOnce(db, prescription) == OwedWord::Settled && OwedAtOnce(db, renumbered) == OwedWord::Settled)
    return Taken::Applied;
  return NoteInstead(Note::Renumbered(prescription, newGrantNo));
}

Taken PrescriptionLife::Sent(const std::string& prscKey) {
  CDurDb db(CDurDb::CallWaitMs());
  if (Change(db, [&](CDurDb& writing) {
        DeleteKeptWord(writing, prscKey);
        return true;
      }))
    return Taken::Applied;
  return NoteInstead(Note::Sent(prscKey));
}

bool PrescriptionLife::ApplyPendingNotes() {
  CDurDb db(CDurDb::CallWaitMs());
  return Change(db, [](CDurDb&) { return true; });
}

}  // namespace core
