// One prescription's life on the store (core/store/PrescriptionLife.h, docs/prescription-life.md): the
// events on a free store, the same events noted while another connection holds it and applied in their
// order by its next writer, and notes that could not be read for a while, which then reach only what
// was kept before them.
#include "core/store/PrescriptionLife.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/records/DurTables.h"
#include "core/records/ResidentScramble.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurDb.h"
#include "core/store/OwedWords.h"
#include "core/store/TableStatements.h"
#include "core/store/UnsentStore.h"
#include "core/store/WithdrawnChecks.h"
#include "core/store/WordsOnTheirWay.h"
#include "platform/time/Clock.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/SampleCancel.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

using namespace core;
using Taken = PrescriptionLife::Taken;

const std::string kJumin = "8001011234567";

std::string Grant(int n) {
  return "20261212" + std::string(5 - std::to_string(n).size(), '0') + std::to_string(n);
}

class PrescriptionLifeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_cfgDur.Initialize());
    CDurDb db;
    ASSERT_TRUE(db.Open());
    for (const CDurTableDef* def : {&g_tblDurPrsc, &g_tblDurMedi, &g_tblDurResult})
      ASSERT_TRUE(CreateTableIfMissing(db, *def));
    CDurDb::SetCallWaitMs(50);
  }
  void TearDown() override {
    CDurDb::SetCallWaitMs(CDurDb::kCallWaitMs);
    g_cfgDur.Publish(CDurCfg());
  }

  // Keeps a version of prescription `n` with `drugs` medicines; the event's answer.
  static Taken Keep(int n, int drugs, const std::string& jumin = kJumin) {
    C점검일반 header;
    header.PRSC_CPMD_CL_TP_CD = "M";
    header.patient.PAT_JUMIN_NO = jumin;
    header.prescription.PRSC_DD = "20261212";
    header.prescription.PRSC_GRANT_NO = Grant(n);
    std::vector<CMediUnit> units(static_cast<size_t>(drugs));
    std::vector<CMediUnit*> medicines;
    for (size_t i = 0; i < units.size(); ++i) {
      units[i].MDS_TP_SNO = std::to_string(i + 1);
      units[i].dosage.MDS_CD = "64190001" + std::to_string(i);
      medicines.push_back(&units[i]);
    }
    std::vector<CDurRow> results;
    return PrescriptionLife(jumin, Grant(n)).Kept(header, medicines, results, {"12001", "20261212090000"});
  }
  static CancelFields Cancel(int n) { return tvxtest::SampleCancel(kJumin, Grant(n)); }
  // What is kept, by grant number: "version <medicines>" or "cancel <reason code>".
  std::map<std::string, std::string> Kept() {
    std::map<std::string, std::string> kept;
    CppSQLite3DB db;
    db.open(g_cfgDur->m_strLocalDbPathUtf8);
    for (auto q = db.execQuery("SELECT PRSC_GRANT_NO, (SELECT COUNT(*) FROM DUR_MEDI m WHERE m.PRSC_KEY = "
                               "p.PRSC_KEY) FROM DUR_PRSC p");
         !q.eof(); q.nextRow())
      kept[q.getStringField(0)] = "version " + q.getStringField(1);
    if (db.tableExists(kCancelTable)) {
      for (auto q = db.execQuery("SELECT PRSC_GRANT_NO, RS_CD FROM DUR_PRSC_CANCEL"); !q.eof(); q.nextRow())
        kept[q.getStringField(0)] = "cancel " + q.getStringField(1);
    }
    return kept;
  }
  std::string NotesPath() const { return WithdrawnChecksPath(g_cfgDur->m_strLocalDbPathUtf8); }

  tvxtest::TempHome m_home;
};

// Another connection that holds the store: for writing only ("BEGIN IMMEDIATE"), so that it can still
// be read.
class Holder {
 public:
  Holder() {
    m_db.open(g_cfgDur->m_strLocalDbPathUtf8);
    m_db.execDML("BEGIN IMMEDIATE");
  }
  ~Holder() { m_db.execDML("ROLLBACK"); }

 private:
  CppSQLite3DB m_db;
};

TEST_F(PrescriptionLifeTest, EachEventChangesWhatIsOwedAsTheModelSays) {
  ASSERT_EQ(Keep(1, 1), Taken::Applied);
  ASSERT_EQ(Keep(1, 2), Taken::Applied);
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{Grant(1), "version 2"}}))
      << "a newer version replaces";

  std::optional<OwedWord> before;
  EXPECT_EQ(PrescriptionLife(kJumin, Grant(2)).CancelKept(Cancel(2), before), Taken::Applied);
  EXPECT_EQ(before, OwedWord::Settled);
  EXPECT_EQ(Kept().size(), 1u) << "a cancellation of what owes nothing keeps nothing";
  EXPECT_EQ(PrescriptionLife(kJumin, Grant(1)).CancelKept(Cancel(1), before), Taken::Applied);
  EXPECT_EQ(before, OwedWord::VersionOwed);
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{Grant(1), "cancel M1"}}));

  ASSERT_EQ(Keep(3, 1), Taken::Applied);
  EXPECT_EQ(PrescriptionLife(kJumin, Grant(1)).Renumbered(Grant(3)), Taken::Applied);
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{Grant(3), "cancel M1"}}))
      << "the new number owes what the old one did, in place of its own";

  EXPECT_EQ(PrescriptionLife(kJumin, Grant(3)).Reached(before), Taken::Applied);
  EXPECT_EQ(before, OwedWord::CancelOwed);
  EXPECT_TRUE(Kept().empty());

  // A word sent goes by its key; one kept since under another key stays.
  ASSERT_EQ(Keep(4, 1), Taken::Applied);
  CDurDb db;
  ASSERT_TRUE(db.Open());
  const std::string sentKey = ListKeptWords(db, 10).at(0).key;
  db.Close();
  ASSERT_EQ(Keep(4, 2), Taken::Applied);
  EXPECT_EQ(PrescriptionLife::Sent(sentKey), Taken::Applied);
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{Grant(4), "version 2"}}));
}

// While the store is held, each event but a version to keep is noted; the next writer applies the
// notes in their order, and the file goes.
TEST_F(PrescriptionLifeTest, NotedEventsAreAppliedInTheirOrderByTheNextWriter) {
  for (int n = 1; n <= 4; ++n)
    ASSERT_EQ(Keep(n, n), Taken::Applied);
  CDurDb db;
  ASSERT_TRUE(db.Open());
  const std::string keyOf4 = ListKeptWords(db, 10).at(3).key;
  db.Close();
  std::optional<OwedWord> before;
  {
    Holder holder;
    EXPECT_EQ(Keep(5, 1), Taken::Failed) << "a version that cannot be kept is not noted";
    EXPECT_EQ(PrescriptionLife(kJumin, Grant(1)).Reached(before), Taken::Noted);
    EXPECT_EQ(PrescriptionLife(kJumin, Grant(2)).CancelKept(Cancel(2), before), Taken::Noted);
    EXPECT_EQ(before, OwedWord::VersionOwed);
    EXPECT_EQ(PrescriptionLife(kJumin, Grant(9)).CancelKept(Cancel(9), before), Taken::Applied);
    EXPECT_EQ(before, OwedWord::Settled) << "what owes nothing is read, not noted";
    EXPECT_EQ(PrescriptionLife(kJumin, Grant(3)).Renumbered(Grant(30)), Taken::Noted);
    EXPECT_EQ(PrescriptionLife(kJumin, Grant(2)).Renumbered(Grant(20)), Taken::Noted);
    EXPECT_EQ(PrescriptionLife::Sent(keyOf4), Taken::Noted);
  }
  EXPECT_TRUE(std::filesystem::exists(NotesPath()));
  CDurDb reader;
  ASSERT_TRUE(reader.Open());
  EXPECT_EQ(CountUnsentChecks(reader), 2) << "the count passes over what the notes withdraw";
  ASSERT_TRUE(PrescriptionLife::ApplyPendingNotes());
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{Grant(20), "cancel M1"}, {Grant(30), "version 3"}}));
  EXPECT_FALSE(std::filesystem::exists(NotesPath()));
}

// Notes that could not be read for a while reach, once read again, only what was kept before: a version
// kept meanwhile under a later key stays.
TEST_F(PrescriptionLifeTest, NotesReadAgainReachOnlyWhatWasKeptBeforeThem) {
  ASSERT_EQ(Keep(1, 1), Taken::Applied);
  ASSERT_EQ(Keep(2, 1), Taken::Applied);
  std::optional<OwedWord> before;
  {
    Holder holder;
    ASSERT_EQ(PrescriptionLife(kJumin, Grant(1)).Reached(before), Taken::Noted);
    ASSERT_EQ(PrescriptionLife(kJumin, Grant(2)).Reached(before), Taken::Noted);
  }
  // The notes cannot be read (here: moved away, a folder in their place).
  const std::string aside = NotesPath() + ".aside";
  std::filesystem::rename(NotesPath(), aside);
  std::filesystem::create_directory(NotesPath());
  ASSERT_EQ(Keep(2, 2), Taken::Applied) << "a version is kept whatever the notes";
  ASSERT_EQ(Keep(3, 1), Taken::Applied);
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{
                        {Grant(1), "version 1"}, {Grant(2), "version 2"}, {Grant(3), "version 1"}}));

  // They can be read again.
  std::filesystem::remove(NotesPath());
  std::filesystem::rename(aside, NotesPath());
  ASSERT_TRUE(PrescriptionLife::ApplyPendingNotes());
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{Grant(2), "version 2"}, {Grant(3), "version 1"}}));
  EXPECT_FALSE(std::filesystem::exists(NotesPath()));
}

// The ways a notes file cannot be read, and how it reads again.
struct Spoil {
  const char* name;
  std::function<void(const std::string& path)> spoil;
  std::function<void(const std::string& path)> mend;
  const char* logged;  // what the log says of the file
};

std::vector<Spoil> Spoils() {
  auto holder = std::make_shared<std::unique_ptr<CppSQLite3DB>>();
  return {
      {"held by another process",
       [holder](const std::string& path) {
         *holder = std::make_unique<CppSQLite3DB>();
         (*holder)->open(path);
         (*holder)->execDML("BEGIN EXCLUSIVE");
       },
       [holder](const std::string&) { holder->reset(); }, "are held by another process"},
      {"damaged",
       [](const std::string& path) {
         std::filesystem::rename(path, path + ".aside");
         std::FILE* f = std::fopen(path.c_str(), "wb");
         std::fputs(std::string(2048, 'x').c_str(), f);
         std::fclose(f);
       },
       [](const std::string& path) { std::filesystem::rename(path + ".aside", path); }, "cannot be read"},
      {"a folder",
       [](const std::string& path) {
         std::filesystem::rename(path, path + ".aside");
         std::filesystem::create_directory(path);
       },
       [](const std::string& path) {
         std::filesystem::remove(path);
         std::filesystem::rename(path + ".aside", path);
       },
       "cannot be read"},
  };
}

// A note written once the notes read again reaches what was kept while they could not be read; a file
// found unreadable again after such a note holds back what that note may withdraw.
TEST_F(PrescriptionLifeTest, NotesWrittenAfterAFloorReachWhatWasKeptBeforeThem) {
  for (const Spoil& way : Spoils()) {
    SCOPED_TRACE(way.name);
    std::filesystem::remove(g_cfgDur->m_strLocalDbPathUtf8);
    std::filesystem::remove(NotesPath());
    SetUp();
    std::optional<OwedWord> before;
    // A note, so that a notes file is there to be spoiled.
    ASSERT_EQ(Keep(1, 1), Taken::Applied);
    {
      Holder holder;
      ASSERT_EQ(PrescriptionLife(kJumin, Grant(9)).Reached(before), Taken::Applied) << "owes nothing";
      ASSERT_EQ(PrescriptionLife::Sent("999999"), Taken::Noted);
    }
    way.spoil(NotesPath());
    auto log = std::make_shared<tvxtest::RecordingSink>();
    g_durLogger.SetSink(log);
    ASSERT_EQ(Keep(2, 3), Taken::Applied) << "kept while the notes cannot be read: a floor below it";
    g_durLogger.SetSink(nullptr);
    // A file another process holds is only busy: nothing is asked of the user.
    const bool busy = std::string(way.logged) == "are held by another process";
    const bool told = std::any_of(log->entries.begin(), log->entries.end(), [&](const SLogEntry& e) {
      return e.message.find(way.logged) != std::string::npos &&
             (!busy || e.message.find("chown") == std::string::npos);
    });
    EXPECT_TRUE(told) << "the log says the notes " << way.logged;
    way.mend(NotesPath());
    {
      Holder holder;
      ASSERT_EQ(PrescriptionLife(kJumin, Grant(2)).Reached(before), Taken::Noted);
    }
    CDurDb reader;
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(CountUnsentChecks(reader), 1) << "the note written after the floor withdraws the version";
    reader.Close();
    ASSERT_TRUE(PrescriptionLife::ApplyPendingNotes());
    EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{Grant(1), "version 1"}}));
  }
}

TEST_F(PrescriptionLifeTest, NotesUnreadableAgainAfterANoteHoldBackWhatItMayWithdraw) {
  const Spoil busy = Spoils().front();
  std::optional<OwedWord> before;
  ASSERT_EQ(Keep(1, 1), Taken::Applied);
  {
    Holder holder;
    ASSERT_EQ(PrescriptionLife::Sent("999999"), Taken::Noted);
  }
  busy.spoil(NotesPath());
  ASSERT_EQ(Keep(2, 3), Taken::Applied);
  busy.mend(NotesPath());
  {
    Holder holder;
    ASSERT_EQ(PrescriptionLife(kJumin, Grant(2)).Reached(before), Taken::Noted);
  }
  busy.spoil(NotesPath());
  ASSERT_EQ(Keep(3, 1), Taken::Applied) << "a writer finds the changed file unreadable: a new floor";
  CDurDb db(50);
  ASSERT_TRUE(db.Open());
  const std::vector<KeptWordRef> words = ListKeptWords(db, 10);
  ASSERT_EQ(words.size(), 3u);
  const PendingNotes notes = FindNotes(db);
  ASSERT_EQ(notes.state, PendingNotes::State::Unreadable);
  EXPECT_FALSE(MaySendKeptWord(db, notes, words[1].key, *KeptWordPrescription(db, words[1].key)))
      << "the version the note withdraws waits";
  EXPECT_TRUE(MaySendKeptWord(db, notes, words[2].key, *KeptWordPrescription(db, words[2].key)))
      << "a version kept after the new floor goes";
  db.Close();
  busy.mend(NotesPath());
  ASSERT_TRUE(PrescriptionLife::ApplyPendingNotes());
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{Grant(1), "version 1"}, {Grant(3), "version 1"}}));
}

// While the notes cannot be read, nothing is told about a patient whose kept word they may withdraw or
// move (one kept before their floor, under any grant number: a renumbering may have been noted onto
// another); a patient whose words were all kept after the floor, or who keeps none, is told about.
TEST_F(PrescriptionLifeTest, BeforeTellingNeedsTheNotesThatMayReachThePatientsKeptWords) {
  const std::string other = "9001012345678";
  // Each call's message is marked on its way until the call has its answer: a call of its own each time.
  const auto tell = [](const std::string& juminNo, const std::string& grantNo,
                       const std::string& otherGrantNo = {}) {
    WordsOnTheirWay::Telling telling;
    return PrescriptionLife(juminNo, grantNo).BeforeTelling(0, telling, otherGrantNo);
  };
  ASSERT_EQ(Keep(1, 1), Taken::Applied);
  {
    Holder holder;
    ASSERT_EQ(PrescriptionLife::Sent("999999"), Taken::Noted);
  }
  const Spoil folder = Spoils().back();
  folder.spoil(NotesPath());
  EXPECT_EQ(tell(kJumin, Grant(2)), rc::kLocalDbError) << "another grant number of the patient, no floor yet";
  EXPECT_EQ(tell(other, Grant(1)), 0) << "a patient who keeps nothing";
  ASSERT_EQ(Keep(2, 1, other), Taken::Applied) << "kept after the floor it records";
  EXPECT_EQ(tell(other, Grant(1)), 0) << "kept after the floor";
  EXPECT_EQ(tell(kJumin, Grant(1), Grant(3)), rc::kLocalDbError) << "kept before the floor";
  folder.mend(NotesPath());
  EXPECT_EQ(tell(kJumin, Grant(1), Grant(3)), 0) << "the notes read again";
}

// A connection of another process that holds the store whole ("BEGIN EXCLUSIVE"): it cannot even be
// read.
class WholeHolder {
 public:
  WholeHolder() {
    m_db.open(g_cfgDur->m_strLocalDbPathUtf8);
    m_db.execDML("BEGIN EXCLUSIVE");
  }
  ~WholeHolder() { m_db.execDML("ROLLBACK"); }

 private:
  CppSQLite3DB m_db;
};

// Before anything is told to the service: a kept word of the prescription on its way, in this program
// or in the folder's record that every program and every start reads, is waited for; a call's message
// keeps the resend from handing a word of it; a word without an answer stays on its way until its bound.
TEST_F(PrescriptionLifeTest, BeforeTellingWaitsForAWordOnItsWayWhereverItWasHanded) {
  plat::FakeClock clock;
  WordsOnTheirWay::UseClock(&clock);
  const PrescriptionLife life(kJumin, Grant(1));
  WordsOnTheirWay::Telling telling;
  EXPECT_EQ(life.BeforeTelling(0, telling), 0) << "nothing on its way, nothing kept, no key yet";
  ASSERT_EQ(Keep(1, 1), Taken::Applied);
  const CResidentScramble key = *CResidentScramble::Load();
  {
    const auto word = WordsOnTheirWay::Hand("000001", {kJumin, Grant(1)}, key, 1000);
    ASSERT_TRUE(word);
    EXPECT_EQ(life.BeforeTelling(30, telling), rc::kSendRunning);
    EXPECT_EQ(PrescriptionLife(kJumin, Grant(2)).BeforeTelling(0, telling), 0) << "another prescription";
    telling.Done();
    EXPECT_EQ(PrescriptionLife(kJumin, Grant(2)).BeforeTelling(30, telling, Grant(1)), rc::kSendRunning)
        << "a renumbering onto it";
    EXPECT_FALSE(WordsOnTheirWay::Hand("000001", {kJumin, Grant(1)}, key, 1000)) << "handed twice";
    std::thread answer([word] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      word->Answered();
    });
    EXPECT_EQ(life.BeforeTelling(10000, telling), 0) << "answered while the call waited";
    answer.join();
    EXPECT_FALSE(WordsOnTheirWay::Hand("000001", {kJumin, Grant(1)}, key, 1000))
        << "the resend hands no word while a call's message about it is on its way";
    telling.Done();
    EXPECT_TRUE(WordsOnTheirWay::Hand("000001", {kJumin, Grant(1)}, key, 1000)) << "the call has its answer";
  }
  // The word handed last was never answered: its program gave it up or ended, and the service may take it
  // until its bound has passed. The record is a file beside the store, so the next start reads it too.
  EXPECT_TRUE(std::filesystem::exists(WordsOnTheirWay::RecordPath(g_cfgDur->m_strLocalDbPathUtf8)));
  EXPECT_EQ(life.BeforeTelling(0, telling), rc::kSendRunning) << "still on its way";
  {
    WholeHolder held;
    EXPECT_EQ(life.BeforeTelling(0, telling), rc::kSendRunning) << "a store held hides nothing on its way";
  }
  clock.Advance(999);
  EXPECT_EQ(life.BeforeTelling(0, telling), rc::kSendRunning);
  clock.Advance(1);
  EXPECT_EQ(life.BeforeTelling(0, telling), 0) << "its bound has passed";
  telling.Done();

  // A record that cannot be used tells nothing: nothing is sent, and the resend hands nothing.
  const std::string record = WordsOnTheirWay::RecordPath(g_cfgDur->m_strLocalDbPathUtf8);
  std::filesystem::remove(record);
  std::filesystem::create_directory(record);
  EXPECT_EQ(life.BeforeTelling(0, telling), rc::kLocalDbError);
  EXPECT_FALSE(WordsOnTheirWay::Hand("000001", {kJumin, Grant(1)}, key, 1000));
  std::filesystem::remove(record);
  EXPECT_EQ(life.BeforeTelling(0, telling), 0);
  WordsOnTheirWay::UseClock(nullptr);
}

// A resident number key that cannot be used stops a call only when words are kept, or when whether any is
// kept cannot be known (the store held): a folder that never kept a word knows so from the store's header,
// also while another process holds the store.
TEST_F(PrescriptionLifeTest, BeforeTellingNeedsAUsableKeyUnlessNoWordCanBeKept) {
  const PrescriptionLife life(kJumin, Grant(1));
  WordsOnTheirWay::Telling telling;
  const std::string keyPath = CResidentScramble::KeyPath();
  const struct {
    const char* name;
    std::function<void()> spoil;
  } keys[] = {
      {"cut to 5 bytes",
       [&] {
         std::FILE* f = std::fopen(keyPath.c_str(), "wb");
         std::fputs("12345", f);
         std::fclose(f);
       }},
      {"a folder",
       [&] {
         std::filesystem::create_directory(keyPath);
       }},
      {"missing",
       [] {
       }},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    std::filesystem::remove_all(keyPath);
    std::filesystem::remove(g_cfgDur->m_strLocalDbPathUtf8);
    SetUp();
    k.spoil();
    {
      WholeHolder held;
      EXPECT_EQ(life.BeforeTelling(0, telling), rc::kLocalDbError)
          << "a store with its tables, held: whether a word was ever kept cannot be known";
    }
    EXPECT_EQ(life.BeforeTelling(0, telling), 0) << "nothing kept: nothing owed";
    EXPECT_TRUE(NeverKeptAWord(g_cfgDur->m_strLocalDbPathUtf8)) << "the store says so from now on";
    {
      WholeHolder held;
      EXPECT_EQ(life.BeforeTelling(0, telling), 0) << "known from the store's header, held or not";
      std::optional<OwedWord> before;
      EXPECT_EQ(PrescriptionLife(kJumin, Grant(1)).Reached(before), Taken::Applied);
    }
    std::filesystem::remove_all(keyPath);
    ASSERT_EQ(Keep(2, 1), Taken::Applied);
    EXPECT_FALSE(NeverKeptAWord(g_cfgDur->m_strLocalDbPathUtf8)) << "the first kept word ends the mark";
    const std::string key = [&] {
      std::ifstream in(keyPath, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::filesystem::remove_all(keyPath);
    k.spoil();
    EXPECT_EQ(life.BeforeTelling(0, telling), rc::kLocalDbError) << "a word kept that the key cannot name";
    {
      WholeHolder held;
      EXPECT_EQ(life.BeforeTelling(0, telling), rc::kLocalDbError) << "and the store held";
      std::optional<OwedWord> before;
      EXPECT_EQ(PrescriptionLife(kJumin, Grant(1)).Reached(before), Taken::Failed);
    }
    std::filesystem::remove_all(keyPath);
    std::ofstream(keyPath, std::ios::binary) << key;
    EXPECT_EQ(life.BeforeTelling(0, telling), 0) << "the key given back";
    telling.Done();
  }
}

}  // namespace
