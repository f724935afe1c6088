// Notes beside the unsent store as a writer may find them (core/store/WithdrawnChecks.h): written by an
// older version of the program (a file without an identity of its own, holding notes of two kinds: a
// stored check sent, by its store key; every check of a prescription withdrawn, by its resident number
// and grant number), or left half-written by a note writer that stopped (its hot journal beside it).
// They are read and applied as any notes, by the next writer of the store, and their file goes once
// they are. A store the previous version left, with notes written before and after a floor it recorded,
// is read in the order its notes were written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/records/DurTables.h"
#include "core/records/ResidentScramble.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurDb.h"
#include "core/store/OwedWords.h"
#include "core/store/PrescriptionLife.h"
#include "core/store/TableStatements.h"
#include "core/store/UnsentStore.h"
#include "core/store/WithdrawnChecks.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/PreviousMainStore.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

using namespace core;

const std::string kGrant = "2026121200001";

C점검일반 Header(const std::string& jumin) {
  C점검일반 h;
  h.PRSC_CPMD_CL_TP_CD = "M";
  h.patient.PAT_JUMIN_NO = jumin;
  h.patient.PAT_SERIAL = "1";
  h.prescription.PRSC_DD = "20261212";
  h.prescription.PRSC_GRANT_NO = kGrant;
  return h;
}

// Opens the program folder's store with the tables of the unsent checks.
void OpenStore(CDurDb& db) {
  ASSERT_TRUE(db.Open());
  for (const CDurTableDef* def : {&g_tblDurPrsc, &g_tblDurMedi, &g_tblDurResult})
    ASSERT_TRUE(CreateTableIfMissing(db, *def));
}

// Keeps `h` as a stored check, its store key filled in.
void Keep(CDurDb& db, C점검일반& h) {
  std::vector<CDurRow> results;
  ASSERT_TRUE(StoreUnsentCheck(db, h, {}, results, {"12001", "20261212090000"}));
}

// Writes `note` in a child process whose files may not grow past 1 KiB (RLIMIT_FSIZE: the kernel refuses
// the write as it does on a full disk or a spent quota). Whether it was noted; what it logged, a line each.
bool WriteNoteWithoutRoom(const std::string& storePath, const Note& note, std::string& logged) {
  int out[2];
  if (::pipe(out) != 0)
    return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto sink = std::make_shared<tvxtest::RecordingSink>();
    g_durLogger.SetSink(sink);
    const bool noted = WriteNote(storePath, note, 1000);
    for (const SLogEntry& e : sink->entries) {
      const std::string line = e.message + "\n";
      [[maybe_unused]] const ssize_t written = ::write(out[1], line.data(), line.size());
    }
    ::_exit(noted ? 0 : 1);
  }
  ::close(out[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    logged.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A note the disk has no room for is not written: it leaves no notes file of its own behind, a file of
// earlier notes keeps them, and the log says that room is wanting, not that the file is damaged and must
// be moved away.
TEST(WithdrawnNotesTest, ANoteWithoutRoomOnTheDiskLeavesNoFileBehindAndSaysWhy) {
  for (const bool notedBefore : {false, true}) {
    SCOPED_TRACE(notedBefore ? "notes written before" : "no notes file before");
    tvxtest::TempHome home;
    const std::string store = home.file("tarvenix.db");
    const std::string notes = WithdrawnChecksPath(store);
    if (notedBefore) {
      ASSERT_TRUE(WriteNote(store, Note::Sent("000001"), 1000));
    }
    std::string logged;
    EXPECT_FALSE(WriteNoteWithoutRoom(store, Note::Sent("000002"), logged));
    EXPECT_EQ(std::filesystem::exists(notes), notedBefore);
    EXPECT_FALSE(std::filesystem::exists(notes + "-journal"));
    if (notedBefore) {
      CppSQLite3DB db;
      db.open(notes);
      EXPECT_EQ(db.execScalar("SELECT COUNT(0) FROM DUR_PRSC_WITHDRAWN"), 1);
    }
    EXPECT_NE(logged.find(notes + " cannot be written: the disk has no space left"), std::string::npos)
        << logged;
    EXPECT_EQ(logged.find("move it away"), std::string::npos) << logged;
    EXPECT_NE(logged.find("was not noted"), std::string::npos) << logged;
  }
}

TEST(WithdrawnNotesTest, NotesOfAnOlderVersionAreAppliedAndDropped) {
  tvxtest::TempHome home;
  ASSERT_TRUE(g_cfgDur.Initialize());
  const std::string path = g_cfgDur->m_strLocalDbPathUtf8;
  CDurDb db;
  OpenStore(db);
  C점검일반 cancelled = Header("8001011234567");
  C점검일반 sent = Header("9001012345678");
  C점검일반 kept = Header("7001012345678");
  for (C점검일반* h : {&cancelled, &sent, &kept})
    Keep(db, *h);
  {
    CppSQLite3DB notes;
    notes.open(WithdrawnChecksPath(path));
    notes.execDML(
        "CREATE TABLE DUR_PRSC_WITHDRAWN (PRSC_KEY VARCHAR2(6), PAT_JUMIN_NO VARCHAR2(13), "
        "PRSC_GRANT_NO VARCHAR2(13), CRE_YMD_HMS DATE)");
    notes.execDML(
        "INSERT INTO DUR_PRSC_WITHDRAWN (PAT_JUMIN_NO, PRSC_GRANT_NO, CRE_YMD_HMS) VALUES (?, ?, "
        "datetime('now','localtime'))",
        {CResidentScramble::Load()->Apply(cancelled.patient.PAT_JUMIN_NO), kGrant});
    notes.execDML(
        "INSERT INTO DUR_PRSC_WITHDRAWN (PRSC_KEY, CRE_YMD_HMS) VALUES (?, datetime('now','localtime'))",
        {sent.PRSC_KEY});
  }
  CDurDb reader;
  ASSERT_TRUE(reader.Open());
  EXPECT_EQ(CountUnsentChecks(reader), 1) << "the count passes over what the notes withdraw";

  C점검일반 later = Header("6001012345678");
  Keep(db, later);
  std::vector<std::string> keys;
  for (auto q = db.execQuery("SELECT PRSC_KEY FROM DUR_PRSC ORDER BY PRSC_KEY"); !q.eof(); q.nextRow())
    keys.push_back(q.getStringField(0));
  EXPECT_EQ(keys, (std::vector<std::string>{kept.PRSC_KEY, later.PRSC_KEY}));
  EXPECT_FALSE(std::filesystem::exists(WithdrawnChecksPath(path))) << "the applied notes' file is gone";
  g_cfgDur.Publish(CDurCfg());
}

// A note writer that stopped in the middle of its transaction leaves the notes file with its hot
// journal: the notes of that transaction were never written, those before it stand once the journal is
// rolled back, which the store's writer does before it reads them.
TEST(WithdrawnNotesTest, NotesLeftHalfWrittenAreAppliedAsTheyStoodBefore) {
  tvxtest::TempHome home;
  ASSERT_TRUE(g_cfgDur.Initialize());
  const std::string path = g_cfgDur->m_strLocalDbPathUtf8;
  CDurDb db;
  OpenStore(db);
  C점검일반 reached = Header("8001011234567");
  C점검일반 kept = Header("9001012345678");
  for (C점검일반* h : {&reached, &kept})
    Keep(db, *h);
  const auto stored = [](const C점검일반& h) {
    return StoredPrescription{CResidentScramble::Load()->Apply(h.patient.PAT_JUMIN_NO), kGrant};
  };
  // The notes as they stood, then a transaction that withdraws the other check too, stopped after its
  // pages went to the file (the cache holds one page): the file and its journal are taken as the
  // stopped writer left them.
  std::filesystem::create_directory(home.file("staging"));
  const std::string staging = home.file("staging/tarvenix.db");
  ASSERT_TRUE(WriteNote(staging, Note::Reached(stored(reached)), 1000));
  {
    CppSQLite3DB writer;
    writer.open(WithdrawnChecksPath(staging));
    writer.execDML("PRAGMA cache_size = 1");
    writer.execDML("BEGIN IMMEDIATE");
    for (int i = 0; i < 20; ++i)
      writer.execDML(
          "INSERT INTO DUR_PRSC_WITHDRAWN (PAT_JUMIN_NO, PRSC_GRANT_NO, NOTE_KIND, RS_TXT) VALUES (?, ?, "
          "'R', "
          "hex(randomblob(1000)))",
          {stored(kept).juminNo, kGrant});
    const std::string journal = WithdrawnChecksPath(staging) + "-journal";
    ASSERT_TRUE(std::filesystem::exists(journal));
    std::filesystem::copy_file(WithdrawnChecksPath(staging), WithdrawnChecksPath(path));
    std::filesystem::copy_file(journal, WithdrawnChecksPath(path) + "-journal");
  }

  ASSERT_TRUE(PrescriptionLife::ApplyPendingNotes());
  EXPECT_EQ(KeptWordOf(db, stored(reached)), OwedWord::Settled);
  EXPECT_EQ(KeptWordOf(db, stored(kept)), OwedWord::VersionOwed) << "a note never written withdraws nothing";
  EXPECT_FALSE(std::filesystem::exists(WithdrawnChecksPath(path))) << "the applied notes' file is gone";
  g_cfgDur.Publish(CDurCfg());
}

// The notes are read through a URI (for reading only), whose special characters the program folder's
// name may hold: whatever it is named, the notes are read and applied.
TEST(WithdrawnNotesTest, NotesAreReadWhateverTheProgramFolderIsNamed) {
  for (const char* name : {"program", "DUR 프로그램", "a%41b?c#d&mode=rw"}) {
    SCOPED_TRACE(name);
    tvxtest::TempHome home;
    const std::string folder = home.file(name);
    std::filesystem::create_directory(folder);
    setenv("TARVENIX_HOME", folder.c_str(), 1);
    ASSERT_TRUE(g_cfgDur.Initialize());
    const std::string path = g_cfgDur->m_strLocalDbPathUtf8;
    ASSERT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(folder));
    CDurDb db;
    OpenStore(db);
    C점검일반 reached = Header("8001011234567");
    Keep(db, reached);
    const StoredPrescription stored{CResidentScramble::Load()->Apply(reached.patient.PAT_JUMIN_NO), kGrant};
    ASSERT_TRUE(WriteNote(path, Note::Reached(stored), 1000));

    ASSERT_TRUE(PrescriptionLife::ApplyPendingNotes());
    EXPECT_EQ(KeptWordOf(db, stored), OwedWord::Settled);
    EXPECT_FALSE(std::filesystem::exists(WithdrawnChecksPath(path)));
    g_cfgDur.Publish(CDurCfg());
  }
}

// The previous version recorded a floor while its notes were held, and wrote notes after it once they
// were free, each with its local time to the second: those reach what was kept before them (the
// cancellation replaces 7's word, the renumbering moves 8's, the check of 5 and the word sent of 6
// withdraw theirs), while the notes written before the floor still reach only what was kept before it
// (3's version kept after the floor stays).
TEST(WithdrawnNotesTest, AStoreThePreviousVersionLeftIsReadInTheOrderItsNotesWereWritten) {
  const char* zone = std::getenv("TZ");
  const std::optional<std::string> savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
  setenv("TZ", tvxtest::kPreviousMainTimeZone, 1);
  tzset();
  tvxtest::TempHome home;
  ASSERT_TRUE(tvxtest::WritePreviousMainStore(home.path()));
  ASSERT_TRUE(g_cfgDur.Initialize());
  ASSERT_TRUE(PrescriptionLife::ApplyPendingNotes());

  std::map<std::string, std::string> owed;
  for (const tvxtest::PreviousMainOwed& word : tvxtest::PreviousMainStillOwed()) {
    std::string drugs;
    for (const std::string& drug : word.drugs)
      drugs += " " + drug;
    owed[word.grantNo] = word.cancelled ? "cancel" : "version" + drugs;
  }
  std::map<std::string, std::string> kept;
  CppSQLite3DB db;
  db.open(g_cfgDur->m_strLocalDbPathUtf8);
  for (auto q = db.execQuery(
           "SELECT PRSC_GRANT_NO, (SELECT group_concat(MDS_CD, ' ') FROM (SELECT MDS_CD "
           "FROM DUR_MEDI m WHERE m.PRSC_KEY = p.PRSC_KEY ORDER BY MDS_TP_SNO)) FROM DUR_PRSC p");
       !q.eof(); q.nextRow())
    kept[q.getStringField(0)] = "version " + q.getStringField(1);
  if (db.tableExists(kCancelTable)) {
    for (auto q = db.execQuery("SELECT PRSC_GRANT_NO FROM DUR_PRSC_CANCEL"); !q.eof(); q.nextRow())
      kept[q.getStringField(0)] = "cancel";
  }
  EXPECT_EQ(kept, owed);
  EXPECT_FALSE(std::filesystem::exists(WithdrawnChecksPath(g_cfgDur->m_strLocalDbPathUtf8)));
  g_cfgDur.Publish(CDurCfg());
  if (savedZone)
    setenv("TZ", savedZone->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
