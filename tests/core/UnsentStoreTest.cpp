#include "core/store/UnsentStore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/fakes/RecordingLogSink.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/reasons/ReasonInfo.h"
#include "core/records/DurTables.h"
#include "core/records/ResidentScramble.h"
#include "core/settings/DurCfg.h"
#include "core/store/PrescriptionLife.h"
#include "core/store/TableStatements.h"
#include "core/store/WithdrawnChecks.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

using namespace core;

const std::string kJumin = "8001011234567";
const std::string kGrant = "2026121200001";

using tvxtest::RecordingSink;

C점검일반 Header(const std::string& serial, const std::string& jumin = kJumin) {
  C점검일반 h;
  h.PRSC_CPMD_CL_TP_CD = "P";
  h.patient.PAT_JUMIN_NO = jumin;
  h.patient.PAT_NM = "\xc8\xab\xb1\xe6\xb5\xbf";  // CP949 "홍길동"
  h.patient.PAT_TELNO = "Y";
  h.patient.PAT_INSUP_TP_CD = "04";
  h.patient.PAT_PW_YN = "N";
  h.patient.PAT_SERIAL = serial;
  h.prescription.PRSC_DD = "20261212";
  h.prescription.PRSC_ADM_SYM = "12345678";
  h.prescription.PRSC_ADM_NM = "O'Neil \"clinic\"";
  h.prescription.PRSC_GRANT_NO = kGrant;
  h.prescription.PRSC_USG = "  1\xc0\xcf 3\xc8\xb8  ";
  h.prescription.PRSC_MDS_CNT = "2";
  h.dispensing.CPMD_DD = "20261212";
  h.dispensing.CPMD_PHMC_NM = "\xbe\xe0\xb1\xb9";
  h.dispensing.CPMD_MDS_CNT = "2";
  h.management.COMPO_MOD_VER = "20261201";
  h.management.SND_MEU_TP_CD = "C";
  h.management.REQ_EXM_STEP_TP_CD = "2";
  h.management.REQ_EXM_TP_CD = "D";
  return h;
}

std::vector<std::string> Wire(const C점검일반& h) {
  CStringArrayA row;
  h.ToRow(row);
  return row.Values();
}

std::unique_ptr<CMediUnit> Medicine(const std::string& serial, const std::string& code) {
  auto unit = std::make_unique<CMediUnit>();
  unit->MDS_TP_SNO = serial;
  unit->INSU_DMD_CD = "1";
  unit->DIV_TY_CD = "01";
  unit->PRSC_USG = "\xbd\xc4\xc8\xc4 '30'";
  unit->dosage.MDS_CD = code;
  unit->dosage.MDS_NM = "\xc5\xb8\xc0\xcc\xb7\xb9\xb3\xeb";
  unit->dosage.FQ1_MDQTY = "1.5000";
  unit->dosage.DD1_MDC_FQ = "3.000";
  unit->dosage.TOT_MDC_DD = "7";
  return unit;
}

CDurRow Result(const std::string& medicineSerial, const std::string& grade) {
  CDurRow row(g_tblDurResult);
  row[result::MDS_SNO_TP] = medicineSerial;
  row[result::EXM_KND_CD] = "01";
  row[result::EXM_RST_GRD] = grade;
  row[result::RS_CD] = "T";
  row[result::RS_TXT] = "it's needed";
  row[result::DP_PCPMD_TP_CD] = "M";
  return row;
}

class UnsentStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_cfgDur.Initialize());
    g_durLogger.SetSink(m_sink);
    ASSERT_TRUE(m_db.Open());
    // As the start-up does.
    for (const CDurTableDef* def : {&g_tblDurPrsc, &g_tblDurMedi, &g_tblDurResult})
      ASSERT_TRUE(CreateTableIfMissing(m_db, *def));
  }
  void TearDown() override { g_durLogger.SetSink(nullptr); }

  bool Store(C점검일반& h, std::vector<CMediUnit*> medicines = {}, std::vector<CDurRow> results = {}) {
    return StoreUnsentCheck(m_db, h, medicines, results, m_failure);
  }
  int Count(const char* table) { return m_db.execScalar(std::string("SELECT COUNT(*) FROM ") + table); }
  // Notes of the sample grant number.
  static Note ReachedNote(const std::string& jumin) {
    Note note;
    note.kind = Note::Kind::Reached;
    note.prescription = {CResidentScramble::Load()->Apply(jumin), kGrant};
    return note;
  }
  static Note SentNote(const std::string& key) {
    Note note;
    note.kind = Note::Kind::Sent;
    note.prscKey = key;
    return note;
  }
  // The event Reached of the sample prescription: what it owed before.
  static std::optional<OwedWord> Reached() {
    std::optional<OwedWord> before;
    EXPECT_EQ(PrescriptionLife(kJumin, kGrant).Reached(before), PrescriptionLife::Taken::Applied);
    return before;
  }
  size_t Errors() {
    size_t n = 0;
    for (const auto& e : m_sink->entries)
      n += e.level == LOG_ERROR;
    return n;
  }

  tvxtest::TempHome m_home;
  std::shared_ptr<RecordingSink> m_sink = std::make_shared<RecordingSink>();
  CDurDb m_db;
  UnsentFailure m_failure{"11002", "20261212083000"};
};

TEST_F(UnsentStoreTest, KeysCountUpFromTheHighestStored) {
  EXPECT_EQ(FormatUnsentKey(1), "000001");
  EXPECT_EQ(FormatUnsentKey(1234567), "1234567");

  C점검일반 first = Header("001");
  ASSERT_TRUE(Store(first));
  EXPECT_EQ(first.PRSC_KEY, "000001");

  m_db.execDML("UPDATE DUR_PRSC SET PRSC_KEY = '000007'");
  C점검일반 second = Header("002");
  ASSERT_TRUE(Store(second));
  EXPECT_EQ(second.PRSC_KEY, "000008");

  m_db.execDML("UPDATE DUR_PRSC SET PRSC_KEY = '999999' WHERE PRSC_KEY = '000008'");
  C점검일반 third = Header("003");
  ASSERT_TRUE(Store(third));
  EXPECT_EQ(third.PRSC_KEY, "1000000");
  C점검일반 fourth = Header("004");
  ASSERT_TRUE(Store(fourth));
  EXPECT_EQ(fourth.PRSC_KEY, "1000001");
}

TEST_F(UnsentStoreTest, StoredCheckReadsBackEqual) {
  C점검일반 header = Header("001");
  auto m1 = Medicine("1", "A00000001");
  auto m2 = Medicine("2", "B00000002");
  ASSERT_TRUE(Store(header, {m1.get(), m2.get()}, {Result("1", "B"), Result("2", "C")}));
  EXPECT_EQ(m1->PRSC_KEY, "000001");
  EXPECT_EQ(Count("DUR_MEDI"), 2);
  EXPECT_EQ(Count("DUR_RESULT"), 2);
  EXPECT_EQ(m_db.getTable("SELECT RESULT_NO FROM DUR_RESULT ORDER BY RESULT_NO").getStringField(0), "1");

  ASSERT_TRUE(SelectUnsentPrsc(kJumin, kGrant, m_db));
  C점검일반 back;
  ASSERT_TRUE(ReadPrscRow(back, m_db));
  EXPECT_EQ(back.PRSC_KEY, "000001");
  EXPECT_EQ(back.patient.PAT_SERIAL, "001");
  // CPMD_ADM_NM carries the failure and the time of storing, not the name.
  EXPECT_TRUE(std::regex_match(back.dispensing.CPMD_ADM_NM, std::regex("\x02\x02"
                                                                       "1100220261212083000[0-9]{14}")));
  back.dispensing.CPMD_ADM_NM = header.dispensing.CPMD_ADM_NM;
  EXPECT_EQ(Wire(back), Wire(header));
  C점검일반 untouched = back;
  EXPECT_FALSE(ReadPrscRow(back, m_db));
  EXPECT_EQ(Wire(back), Wire(untouched));

  ASSERT_TRUE(SelectUnsentMedi(back.PRSC_KEY, m_db));
  for (const CMediUnit* stored : {m1.get(), m2.get()}) {
    CMediUnit unit;
    unit.PRSC_KEY = back.PRSC_KEY;
    ASSERT_TRUE(ReadMediRow(unit, m_db));
    CStringArrayA a, b;
    unit.ToRow(a);
    stored->ToRow(b);
    EXPECT_EQ(a.Values(), b.Values());
  }
  CMediUnit none;
  EXPECT_FALSE(ReadMediRow(none, m_db));

  // The results come back in the order they were given, every column unchanged.
  CDurRow where(g_tblDurResult);
  where[result::PRSC_KEY] = back.PRSC_KEY;
  ASSERT_TRUE(SelectRows(m_db, g_tblDurResult, m_db.ResultQuery(), true, where));
  for (const CDurRow& given : {Result("1", "B"), Result("2", "C")}) {
    ASSERT_FALSE(m_db.ResultQuery().eof());
    CDurRow row(g_tblDurResult);
    ReadSelectedRow(g_tblDurResult, m_db.ResultQuery(), row);
    for (int column : g_tblDurResult.selectColumns)
      EXPECT_EQ(row[column], given[column]) << column;
    m_db.ResultQuery().nextRow();
  }
  EXPECT_TRUE(m_db.ResultQuery().eof());
}

TEST_F(UnsentStoreTest, DatabaseFileHoldsNoPlainResidentNumber) {
  C점검일반 header = Header("001");
  ASSERT_TRUE(Store(header));
  m_db.Close();
  const std::string file = m_home.read("tarvenix.db");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.find(kJumin), std::string::npos);
  EXPECT_NE(file.find(kGrant), std::string::npos);  // the row is there, in the file
  EXPECT_TRUE(ExistsUnsentPrsc(kJumin, kGrant));
  EXPECT_FALSE(ExistsUnsentPrsc("8001011234568", kGrant));
}

TEST_F(UnsentStoreTest, PatientSelectGivesHighestSerialFirst) {
  for (const char* serial : {"001", "002"}) {
    C점검일반 h = Header(serial);
    ASSERT_TRUE(Store(h));
  }
  C점검일반 other = Header("003", "9001012345678");
  ASSERT_TRUE(Store(other));
  ASSERT_TRUE(SelectUnsentPrsc(kJumin, kGrant, m_db));
  std::vector<std::string> serials;
  for (C점검일반 h; ReadPrscRow(h, m_db);)
    serials.push_back(h.patient.PAT_SERIAL);
  EXPECT_EQ(serials, (std::vector<std::string>{"002", "001"}));
}

TEST_F(UnsentStoreTest, CountOfAMissingTableIsZeroWithOneErrorLine) {
  m_db.execDML("DROP TABLE DUR_PRSC");
  EXPECT_EQ(GetUnsentCount(m_db, m_db.PrscQuery()), 0);
  EXPECT_EQ(Errors(), 1u);
  C점검일반 h = Header("001");
  ASSERT_TRUE(Store(h));
  EXPECT_EQ(GetUnsentCount(m_db, m_db.PrscQuery()), 1);
  EXPECT_EQ(Errors(), 1u);
}

TEST_F(UnsentStoreTest, FailureInTheMiddleLeavesNoPartialRows) {
  C점검일반 kept = Header("001");
  ASSERT_TRUE(Store(kept));
  C점검일반 header = Header("002");
  auto m1 = Medicine("1", "A");
  auto twin = Medicine("1", "B");  // the same serial twice breaks DUR_MEDI's key after the header is in
  EXPECT_FALSE(Store(header, {m1.get(), twin.get()}, {Result("1", "B")}));
  EXPECT_EQ(header.PRSC_KEY, "");
  EXPECT_EQ(Count("DUR_PRSC"), 1);
  EXPECT_EQ(Count("DUR_MEDI"), 0);
  EXPECT_EQ(Count("DUR_RESULT"), 0);
  EXPECT_EQ(Errors(), 1u);
}

TEST_F(UnsentStoreTest, ResidentNumberOfTwelveCharactersIsRefused) {
  C점검일반 h = Header("001", "800101123456");
  EXPECT_FALSE(Store(h));
  EXPECT_EQ(h.PRSC_KEY, "");
  EXPECT_EQ(Errors(), 1u);
  EXPECT_EQ(m_db.getTable("SELECT COUNT(*) FROM DUR_PRSC").getStringField(0), "0");
}

TEST_F(UnsentStoreTest, StoredRowsWithoutTheKeyAreNeitherReadNorAddedTo) {
  C점검일반 h = Header("001");
  ASSERT_TRUE(Store(h));
  ASSERT_EQ(::unlink(CResidentScramble::KeyPath().c_str()), 0);

  EXPECT_FALSE(SelectUnsentPrsc(kJumin, kGrant, m_db));
  EXPECT_EQ(Errors(), 1u);
  C점검일반 next = Header("002");
  EXPECT_FALSE(Store(next));
  EXPECT_EQ(Errors(), 2u);
  EXPECT_FALSE(CResidentScramble::Load());  // no new key was made over the old rows
  std::optional<OwedWord> before;
  EXPECT_EQ(PrescriptionLife(kJumin, kGrant).Reached(before), PrescriptionLife::Taken::Failed);
  EXPECT_EQ(Count("DUR_PRSC"), 1);

  // A full read of the table (the resend) reads nothing either.
  ASSERT_TRUE(SelectRows(m_db, g_tblDurPrsc, m_db.PrscQuery(), false, CDurRow(g_tblDurPrsc)));
  C점검일반 read;
  EXPECT_FALSE(ReadPrscRow(read, m_db));
  EXPECT_EQ(read.patient.PAT_JUMIN_NO, "");
}

// The log says what is wrong with the key: missing, or present but not a key.
TEST_F(UnsentStoreTest, ALogLineSaysWhyStoredRowsCannotBeRead) {
  C점검일반 h = Header("001");
  ASSERT_TRUE(Store(h));
  const struct {
    const char* bytes;  // nullptr: no key file
    const char* says;
  } cases[] = {{nullptr, "is missing"}, {"short", "does not hold a valid key"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    ::unlink(CResidentScramble::KeyPath().c_str());
    if (c.bytes)
      m_home.write(CResidentScramble::kKeyFileName, c.bytes);
    m_sink->entries.clear();
    EXPECT_FALSE(SelectUnsentPrsc(kJumin, kGrant, m_db));
    ASSERT_EQ(Errors(), 1u);
    EXPECT_NE(m_sink->entries.back().message.find(c.says), std::string::npos)
        << m_sink->entries.back().message;
  }
}

// Two processes open a new database at once and both create the tables: whichever loses the race finds
// the table made by the other, which is success.
TEST_F(UnsentStoreTest, TwoProcessesCreatingTheTablesAtOnceBothSucceed) {
  for (int round = 0; round < 20; ++round) {
    const std::string path = m_home.file("race" + std::to_string(round) + ".db");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(go[1]);
        char start = 0;
        CDurDb own;
        const bool opened = own.Open(path);
        const bool ready = ::read(go[0], &start, 1) == 1;  // both start together
        const bool created = opened && ready && CreateTableIfMissing(own, g_tblDurPrsc) &&
                             CreateTableIfMissing(own, g_tblDurMedi) &&
                             CreateTableIfMissing(own, g_tblDurResult);
        ::_exit(created ? 0 : 1);
      }
      children.push_back(pid);
    }
    ::close(go[0]);
    const char start[2] = {'g', 'g'};
    ASSERT_EQ(::write(go[1], start, 2), 2);
    ::close(go[1]);
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
  }
}

// The reason store scrambles with the same key: while either store holds rows, a lost key is not
// made anew by the other one.
TEST_F(UnsentStoreTest, ALostKeyIsNotRemadeWhileEitherStoreHoldsRows) {
  const std::string path = g_cfgDur->m_strLocalDbPathUtf8;
  plat::FakeClock clock;
  auto storeReason = [&] {
    return InsertRstReason(u"8001011234567", u"", u"6421000", u"1", u"6430000", u"2", u"D1", u"A", u"why",
                           u"S", path, clock);
  };

  // Reason rows only: the unsent store refuses.
  ASSERT_EQ(storeReason(), 0);
  ASSERT_EQ(::unlink(CResidentScramble::KeyPath().c_str()), 0);
  C점검일반 h = Header("001");
  EXPECT_FALSE(Store(h));
  EXPECT_FALSE(CResidentScramble::Load());
  EXPECT_EQ(Count("DUR_PRSC"), 0);

  // Unsent rows only: the reason store refuses.
  ASSERT_EQ(m_db.execDML("DELETE FROM DUR_RSTREASON;"), 1);
  ASSERT_TRUE(Store(h));
  ASSERT_EQ(::unlink(CResidentScramble::KeyPath().c_str()), 0);
  clock.Advance(10);
  EXPECT_EQ(storeReason(), 3);
  EXPECT_FALSE(CResidentScramble::Load());
  EXPECT_EQ(Count("DUR_RSTREASON"), 0);
}

TEST_F(UnsentStoreTest, DeleteRemovesWholeChecksOfOnePrescription) {
  auto m = Medicine("1", "A");
  for (const char* serial : {"001", "002"}) {
    C점검일반 h = Header(serial);
    ASSERT_TRUE(Store(h, {m.get()}, {Result("1", "A")}));
  }
  C점검일반 other = Header("001", "9001012345678");
  ASSERT_TRUE(Store(other, {m.get()}, {Result("1", "A")}));

  EXPECT_EQ(Reached(), OwedWord::VersionOwed);
  EXPECT_EQ(Count("DUR_PRSC"), 1);
  EXPECT_EQ(Count("DUR_MEDI"), 1);
  EXPECT_EQ(Count("DUR_RESULT"), 1);
  EXPECT_EQ(Reached(), OwedWord::Settled);

  ASSERT_EQ(PrescriptionLife::Sent(other.PRSC_KEY), PrescriptionLife::Taken::Applied);
  EXPECT_EQ(Count("DUR_PRSC") + Count("DUR_MEDI") + Count("DUR_RESULT"), 0);
  // A key is never given again, not even after every stored check is gone.
  C점검일반 again = Header("001");
  ASSERT_TRUE(Store(again));
  EXPECT_EQ(again.PRSC_KEY, "000004");
}

// What refers to a deleted check by its key (a resend waiting for its answer) must not reach the
// check stored after it, whether that is the same prescription again or another one.
TEST_F(UnsentStoreTest, DeletingAnOldCopyByItsKeyLeavesTheCheckStoredAfterIt) {
  auto m = Medicine("1", "A");
  for (const char* jumin : {kJumin.c_str(), "9001012345678"}) {
    SCOPED_TRACE(jumin);
    for (const char* table : {"DUR_PRSC", "DUR_MEDI", "DUR_RESULT"})
      m_db.execDML(std::string("DELETE FROM ") + table);
    C점검일반 old = Header("1");
    ASSERT_TRUE(Store(old, {m.get()}, {Result("1", "A")}));
    ASSERT_EQ(Reached(), OwedWord::VersionOwed);
    C점검일반 next = Header("1", jumin);
    ASSERT_TRUE(Store(next, {m.get()}, {Result("1", "A")}));
    EXPECT_NE(next.PRSC_KEY, old.PRSC_KEY);

    ASSERT_EQ(PrescriptionLife::Sent(old.PRSC_KEY), PrescriptionLife::Taken::Applied);
    EXPECT_EQ(Count("DUR_PRSC"), 1);
    EXPECT_EQ(Count("DUR_MEDI"), 1);
    EXPECT_EQ(Count("DUR_RESULT"), 1);
  }
  // Rows that an older version left without their header keep their key from being given.
  m_db.execDML("INSERT INTO DUR_MEDI (PRSC_KEY, MDS_TP_SNO) VALUES ('000050', '1')");
  C점검일반 later = Header("2");
  ASSERT_TRUE(Store(later));
  EXPECT_EQ(later.PRSC_KEY, "000051");
}

// Notes written while the store could not be changed (core/store/WithdrawnChecks.h): the words they
// withdraw are passed over by the count until the next writer applies them, in its own transaction;
// a note of a prescription reaches the copies stored before it, never one stored after; once applied
// the notes' file is gone.
TEST_F(UnsentStoreTest, WithdrawnChecksGoWithTheNextWriterAndNeverReachALaterCheck) {
  const std::string path = g_cfgDur->m_strLocalDbPathUtf8;
  auto m = Medicine("1", "A");
  C점검일반 cancelled = Header("1");
  C점검일반 sent = Header("1", "9001012345678");
  C점검일반 kept = Header("1", "7001012345678");
  for (C점검일반* h : {&cancelled, &sent, &kept})
    ASSERT_TRUE(Store(*h, {m.get()}, {Result("1", "A")}));
  EXPECT_FALSE(std::filesystem::exists(WithdrawnChecksPath(path))) << "made only when a note is written";

  ASSERT_TRUE(WriteNote(path, ReachedNote(kJumin), 1000));
  ASSERT_TRUE(WriteNote(path, SentNote(sent.PRSC_KEY), 1000));
  CDurDb reader;
  ASSERT_TRUE(reader.Open());
  EXPECT_EQ(CountUnsentChecks(reader), 1);
  EXPECT_EQ(Count("DUR_PRSC"), 3) << "nothing is deleted by a read";

  // A writer that fails takes neither the rows nor the notes away.
  C점검일반 broken = Header("2", "6001012345678");
  auto twin = Medicine("1", "B");
  EXPECT_FALSE(Store(broken, {m.get(), twin.get()}));
  EXPECT_EQ(Count("DUR_PRSC"), 3);
  EXPECT_EQ(CountUnsentChecks(reader), 1);

  // The next writer: the same prescription stored again in a newer version.
  C점검일반 newer = Header("2");
  ASSERT_TRUE(Store(newer, {m.get()}, {Result("1", "A")}));
  std::vector<std::string> keys;
  for (auto q = m_db.execQuery("SELECT PRSC_KEY FROM DUR_PRSC ORDER BY PRSC_KEY"); !q.eof(); q.nextRow())
    keys.push_back(q.getStringField(0));
  EXPECT_EQ(keys, (std::vector<std::string>{kept.PRSC_KEY, newer.PRSC_KEY}));
  EXPECT_EQ(Count("DUR_MEDI"), 2);
  EXPECT_EQ(Count("DUR_RESULT"), 2);
  EXPECT_EQ(CountUnsentChecks(reader), 2);
  EXPECT_FALSE(std::filesystem::exists(WithdrawnChecksPath(path))) << "applied notes are dropped";

  // A note written after it reaches it, with the next writer.
  ASSERT_TRUE(WriteNote(path, ReachedNote(kJumin), 1000));
  EXPECT_EQ(CountUnsentChecks(reader), 1);
  ASSERT_TRUE(PrescriptionLife::ApplyPendingNotes());
  EXPECT_EQ(Count("DUR_PRSC"), 1);
  EXPECT_FALSE(std::filesystem::exists(WithdrawnChecksPath(path)));
}

TEST_F(UnsentStoreTest, CursorThatWasNeverFilledRaises) {
  C점검일반 h;
  CMediUnit unit;
  EXPECT_THROW(ReadPrscRow(h, m_db), CppSQLite3Exception);
  EXPECT_THROW(ReadMediRow(unit, m_db), CppSQLite3Exception);
}

}  // namespace
