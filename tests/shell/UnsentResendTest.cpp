// The resend of stored unsent checks against the fake check server: runs, replies, history, summary,
// time-outs and the scheduled resend with its quota.
#include "shell/background/UnsentResend.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "check/records/CheckRequest.h"
#include "check/records/CheckResult.h"
#include "core/codes/ResultCodes.h"
#include "core/records/CheckRequestHeader.h"
#include "core/records/DurTables.h"
#include "core/records/MedicineRecords.h"
#include "core/store/DurDb.h"
#include "core/store/PrescriptionLife.h"
#include "core/store/UnsentStore.h"
#include "core/store/WordsOnTheirWay.h"
#include "net/transport/DurThread.h"
#include "platform/files/Files.h"
#include "shell/frame/MainFrame.h"
#include "tests/shell/support/BackgroundFixture.h"
#include "tests/support/fakes/FakeCertPeer.h"
#include "tests/support/fixtures/SampleCancel.h"

using shell::UnsentResend;
using tvxtest::Reply;
using tvxtest::WireTable;

namespace {

// The resident number of stored check `n`.
std::string Jumin(int n) {
  return plat::FormatC("8001011%06d", n);
}

core::C점검일반 Header(int n) {
  core::C점검일반 h;
  h.PRSC_CPMD_CL_TP_CD = "M";
  h.patient.PAT_JUMIN_NO = Jumin(n);
  h.patient.PAT_NM = "\xc8\xab\xb1\xe6\xb5\xbf";  // CP949 "홍길동"
  h.patient.PAT_SERIAL = "1";
  h.prescription.PRSC_DD = "20261212";
  h.prescription.PRSC_ADM_SYM = "11111111";
  h.prescription.PRSC_GRANT_NO = plat::FormatC("20261212%05d", n);
  h.prescription.PRSC_MDS_CNT = "1";
  h.management.REQ_EXM_TP_CD = "D";
  return h;
}

// Holds the service's answer until the test lets it go; bounded, so that a failing test still ends.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(m_mu);
    m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_open; });
  }
  void Open() {
    {
      std::lock_guard lock(m_mu);
      m_open = true;
    }
    m_cv.notify_all();
  }

 private:
  std::mutex m_mu;
  std::condition_variable m_cv;
  bool m_open = false;
};

class UnsentResendTest : public shelltest::BackgroundTest {
 protected:
  void SetUp() override {
    BackgroundTest::SetUp();
    m_service.Script().SetDefault(tvxtest::FakeCertPeer::Sealed(Reply::Status('0')));
    m_service.Script().On("N1100", Reply::Status('0'));
  }
  void TearDown() override {
    m_gate->Open();
    m_resend.reset();
    BackgroundTest::TearDown();
  }

  plat::LParam Route(unsigned id, plat::WParam w, plat::LParam l) override {
    // As the frame: an answer that begins goes to the resend, which starts the request's time-out
    // over (the bound it set is noted in `m_rearmed`); the keep-alive's end stops it. A service that
    // takes `answerMs` to answer lets that much virtual time pass first.
    if (id == plat::WM_DUR_REPLY && m_durThread.IsSet()) {
      if (m_answerMs != 0)
        m_timers.Advance(m_answerMs);
      if (m_durThread.IsSet()) {
        m_resend->OnDurReply();
        m_rearmed.push_back(m_timers.Remaining(shell::TIMER_TIMEOUT_RETR));
      }
    }
    if (id == plat::WM_DUR_PINGDONE && m_durThread.IsSet())
      m_timers.KillTimer(shell::TIMER_TIMEOUT_RETR);
    return BackgroundTest::Route(id, w, l);
  }
  void OnTimer(unsigned id) override {
    if (m_resend)
      m_resend->OnTimer(id);
  }

  // Stores check `n` with one medicine and one finding; its store key.
  std::string Store(int n) {
    core::C점검일반 header = Header(n);
    core::CMediUnit unit;
    unit.MDS_TP_SNO = "1";
    unit.dosage.MDS_CD = plat::FormatC("A%08d", n);
    unit.dosage.TOT_MDC_DD = "3";
    check::C점검결과 finding("1");
    finding.dosage.MDS_CD = unit.dosage.MDS_CD;
    finding.check.EXM_KND_CD = "01";
    finding.check.RS_TXT = "\xc7\xca\xbf\xe4";  // CP949 "필요" without a code
    core::CDurRow row(core::g_tblDurResult);
    finding.StoreToTable(row);
    std::vector<core::CDurRow> rows = {row};
    core::CDurDb db;
    EXPECT_TRUE(db.Open());
    EXPECT_TRUE(core::StoreUnsentCheck(db, header, {&unit}, rows, {"12001", "20261212090000"}));
    db.Close();
    return header.PRSC_KEY;
  }
  int Stored() {
    core::CDurDb db;
    EXPECT_TRUE(db.Open());
    const int n = core::GetUnsentCount(db, db.PrscQuery());
    db.Close();
    return n;
  }
  void Sql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_home.file(file).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  // The reference database's quota row: a factor, NULL, no row, or no table at all.
  void QuotaRow(const std::optional<std::string>& factor, bool table = true) {
    std::filesystem::remove(m_home.file("m.db"));
    if (!table) {
      Sql("m.db", "CREATE TABLE OTHER (A TEXT);");
      return;
    }
    Sql("m.db",
        "CREATE TABLE TBDUD230 (EXM_KND_CD TEXT, INFM_CD TEXT, OFFR_MSG TEXT);"
        "INSERT INTO TBDUD230 VALUES ('NS', '7', 'x');");
    if (factor)
      Sql("m.db", "INSERT INTO TBDUD230 VALUES ('99', " + *factor + ", '');");
  }
  // Runs a started resend until its worker has left the slot; a long queue gets a longer bound (under a
  // sanitizer on a busy machine a hundred exchanges take more than the default).
  bool RunToEnd(int boundMs = 10000) {
    return RunUntil([&] { return !m_durThread.IsSet(); }, boundMs);
  }
  std::vector<std::string> HistoryResults() {
    std::vector<std::string> out;
    for (const auto& r : History(core::g_logResend))
      out.push_back(r.Result());
    return out;
  }

  // The service answers the first "N0400" only when the gate opens, the others at once.
  void HoldTheFirstAnswer() {
    m_service.Script().OnEach(
        "N0400", [gate = m_gate, calls = std::make_shared<int>(0)](const tvxtest::ReceivedMessage&) {
          if (++*calls == 1)
            gate->Wait();
          return tvxtest::FakeCertPeer::Sealed(Reply::Status('0'));
        });
  }
  // A check of prescription `n` as the check path builds it, with `medicines` medicines and one
  // finding; PAT_SERIAL is left as the path leaves it after deleting a stored copy.
  static std::unique_ptr<check::C점검요청> Check(int n, int medicines) {
    auto request = std::make_unique<check::C점검요청>();
    request->header = Header(n);
    request->header.patient.PAT_SERIAL.clear();
    for (int i = 1; i <= medicines; ++i) {
      auto unit = std::make_unique<core::CMediUnit>();
      unit->MDS_TP_SNO = std::to_string(i);
      unit->dosage.MDS_CD = plat::FormatC("B%08d", n * 10 + i);
      request->medicines.AddTail(std::move(unit));
    }
    auto finding = std::make_unique<check::C점검결과>("1");
    finding->check.EXM_KND_CD = "01";
    request->results.list.AddTail(std::move(finding));
    return request;
  }
  // A check of prescription `n` reached the service: what is kept for it goes.
  static void Reached(int n) {
    std::optional<core::OwedWord> before;
    EXPECT_EQ(Check(n, 1)->DeletePending(before), core::PrescriptionLife::Taken::Applied);
  }
  // The stored checks as "grant number: medicines, results", oldest first.
  std::vector<std::string> StoredRows() {
    std::vector<std::string> out;
    core::CDurDb db;
    EXPECT_TRUE(db.Open());
    for (auto q = db.execQuery("SELECT PRSC_GRANT_NO, (SELECT COUNT(*) FROM DUR_MEDI m WHERE m.PRSC_KEY = "
                               "p.PRSC_KEY), (SELECT COUNT(*) FROM DUR_RESULT r WHERE r.PRSC_KEY = "
                               "p.PRSC_KEY) FROM DUR_PRSC p ORDER BY CRE_YMD_HMS, PRSC_KEY");
         !q.eof(); q.nextRow())
      out.push_back(q.getStringField(0) + ": " + q.getStringField(1) + ", " + q.getStringField(2));
    db.Close();
    return out;
  }
  static std::string Grant(int n) { return plat::FormatC("20261212%05d", n); }
  // The grant numbers of the "N0400" requests received, with their numbers of medicines and findings.
  std::vector<std::string> SentRows() {
    core::C점검일반 marked;
    marked.prescription.PRSC_GRANT_NO = "\x7f";
    core::CStringArrayA row;
    marked.ToRow(row);
    const auto values = row.Values();
    const size_t grant =
        static_cast<size_t>(std::find(values.begin(), values.end(), "\x7f") - values.begin());
    std::vector<std::string> out;
    for (const auto& m : m_service.Script().Received("N0400"))
      out.push_back(m.tables.at(0).at(0).at(grant) + ": " + std::to_string(m.tables.at(1).size()) + ", " +
                    std::to_string(m.tables.at(2).size()));
    return out;
  }

  std::unique_ptr<UnsentResend> m_resend = std::make_unique<UnsentResend>(m_timers, m_durThread);
  std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
  unsigned m_answerMs = 0;
  std::vector<int64_t> m_rearmed;
};

TEST_F(UnsentResendTest, StoredChecksGoOutAsN0400WithTheResidentNumberRestored) {
  const std::string key = Store(1);
  Store(2);
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_TIMEOUT_RETR_START), kTimeOut);
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(m_service.Script().Received("N0400").size(), 2u);
  const tvxtest::ReceivedMessage first = m_service.Script().Received("N0400")[0];
  EXPECT_TRUE(first.opened) << "protected with the certificate";
  ASSERT_EQ(first.tables.size(), 3u);

  core::C점검일반 header = Header(1);
  header.PRSC_KEY = key;
  core::CStringArrayA headerRow;
  header.ToRow(headerRow);
  ASSERT_EQ(first.tables[0].size(), 1u);
  ASSERT_EQ(first.tables[0][0].size(), 41u);
  // The store keeps the failure that made the check unsent where the dispensing institution's name
  // goes, and the resend sends the row as stored.
  std::vector<std::string> expected = headerRow.Values();
  constexpr size_t kCpmdAdmNm = 28;
  EXPECT_EQ(first.tables[0][0][kCpmdAdmNm].substr(0, 21),
            std::string("\x02\x02") + "12001" + "20261212090000");
  expected[kCpmdAdmNm] = first.tables[0][0][kCpmdAdmNm];
  EXPECT_EQ(first.tables[0][0], expected);
  EXPECT_EQ(first.tables[0][0][0], "M");
  EXPECT_EQ(first.tables[0][0][1], Jumin(1)) << "in clear on the wire";
  ASSERT_EQ(first.tables[1].size(), 1u);
  EXPECT_EQ(first.tables[1][0].size(), 12u);
  EXPECT_EQ(first.tables[1][0][3], "A00000001");
  ASSERT_EQ(first.tables[2].size(), 1u);
  EXPECT_EQ(first.tables[2][0].size(), 41u);
  EXPECT_EQ(first.tables[2][0][13], "T") << "a reason text without a code goes as T";

  EXPECT_EQ(Stored(), 0);
  EXPECT_EQ(HistoryResults(), (std::vector<std::string>{"성공/처리 완료", "성공/처리 완료"}));
  EXPECT_EQ(History(core::g_logResend)[0].Label(), "트레이");
  EXPECT_EQ(m_messages.Texts(), (std::vector<std::u16string>{u"재전송 완료: 성공 = 2, 미완료 = 0"}));
  EXPECT_FALSE(m_timers.IsSet(shell::TIMER_TIMEOUT_RETR));
  EXPECT_FALSE(m_timers.IsSet(shell::TIMER_TIMEOUT_RETR_START)) << "the run's own limit ends with it";
  EXPECT_EQ(m_resend->DurItems().GetCount(), 0);
  // The next user of the slot (the notice fetch, the settings report) outlives the ended run's limit.
  m_durThread.Set(std::make_unique<plat::Worker<net::CDurThread>>());
  m_timers.Advance(kTimeOut);
  EXPECT_TRUE(m_durThread.IsSet());
}

TEST_F(UnsentResendTest, EachReplyDecidesWhetherTheStoredCheckGoes) {
  const struct {
    const char* name;
    Reply second;
    std::vector<std::string> history;
    int stored;
    std::u16string summary;
  } cases[] = {
      {"server failure with code and text",
       Reply::Failure("32107", "\xc1\xdf\xba\xb9"),  // CP949 "중복"
       {"성공/처리 완료", "실패/중복", "성공/처리 완료"},
       0,
       u"재전송 완료: 성공 = 2, 미완료 = 1"},
      {"server failure without the two columns",
       Reply::Status('1', {WireTable{{"32107"}}}),
       {"성공/처리 완료", "서버 처리 실패", "성공/처리 완료"},
       0,
       u"재전송 완료: 성공 = 2, 미완료 = 1"},
      {"a broken answer",
       Reply::Status('9'),
       {"성공/처리 완료", "통신 에러", "성공/처리 완료"},
       1,
       u"재전송 완료: 성공 = 2, 미완료 = 1"},
      {"service unavailable",
       Reply::Status('3'),
       {"성공/처리 완료", "서버 불가"},
       2,
       u"재전송 완료: 성공 = 1, 미완료 = 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("tarvenix.db",
        "DROP TABLE IF EXISTS DUR_PRSC; DROP TABLE IF EXISTS DUR_MEDI; DROP TABLE IF EXISTS DUR_RESULT;");
    core::g_logResend.SetPath(plat::Utf8ToUtf16(m_home.file(std::string("log/") + c.name)));
    m_messages.shown.clear();
    m_log->entries.clear();
    for (int n = 1; n <= 3; ++n)
      Store(n);
    int calls = 0;
    m_service.Script().OnEach("N0400", [&](const tvxtest::ReceivedMessage&) {
      return ++calls == 2 ? c.second : tvxtest::FakeCertPeer::Sealed(Reply::Status('0'));
    });
    ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(HistoryResults(), c.history);
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_EQ(m_messages.Texts(), (std::vector<std::u16string>{c.summary}));
  }
  // The server's text is logged as an error with its code.
  m_service.Script().OnEach("N0400",
                            [](const tvxtest::ReceivedMessage&) { return Reply::Failure("32107", "dup"); });
  Store(9);
  m_log->entries.clear();
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunToEnd());
  const auto errors = LogEntries(core::LOG_ERROR);
  const auto logged =
      std::find_if(errors.begin(), errors.end(), [](const auto& e) { return e.message == "dup"; });
  ASSERT_NE(logged, errors.end());
  EXPECT_EQ(logged->code, 32107);
}

// A kept cancellation of a prescription the service does not hold is done (it holds nothing to cancel):
// it goes, reads 성공 in the history and counts as 성공 in the summary; a refused check reads 실패.
TEST_F(UnsentResendTest, ACancellationTheServiceDoesNotHoldIsDone) {
  Store(1);
  Store(2);
  std::optional<core::OwedWord> before;
  const core::CancelFields cancel = tvxtest::SampleCancel(Jumin(2), plat::FormatC("20261212%05d", 2));
  ASSERT_EQ(core::PrescriptionLife(cancel.patJuminNo, cancel.mprscGrantNo).CancelKept(cancel, before),
            core::PrescriptionLife::Taken::Applied);
  m_service.Script().OnEach("N0400", [](const tvxtest::ReceivedMessage&) {
    return tvxtest::FakeCertPeer::Sealed(Reply::Failure("32107", "dup"));
  });
  m_service.Script().OnEach("N0500", [](const tvxtest::ReceivedMessage&) {
    return tvxtest::FakeCertPeer::Sealed(Reply::Failure("53002", "none"));
  });
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(HistoryResults(), (std::vector<std::string>{"실패/dup", "성공/none"}));
  EXPECT_EQ(m_messages.Texts(), (std::vector<std::u16string>{u"재전송 완료: 성공 = 1, 미완료 = 1"}));
  EXPECT_EQ(Stored(), 0);
  EXPECT_EQ(m_service.Script().Received("N0500").size(), 1u);
}

TEST_F(UnsentResendTest, ServiceUnavailableForTheFirstRequestEndsTheRun) {
  Store(1);
  Store(2);
  m_service.Script().On("N0400", Reply::Status('3'));
  ASSERT_EQ(m_resend->StartRetransmit("스케줄러"), 0);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_service.Script().Received("N0400").size(), 1u);
  EXPECT_EQ(Stored(), 2);
  EXPECT_EQ(m_messages.Texts(), (std::vector<std::u16string>{u"재전송 완료: 성공 = 0, 미완료 = 1"}));
}

TEST_F(UnsentResendTest, NothingStoredMeansOnlyTheKeepAliveAndTheRunsLimit) {
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(m_service.Script().WaitForCount(1, 5000));
  ASSERT_TRUE(RunUntil([&] { return m_watch.Count(plat::WM_DUR_COMPLETE) == 1; }));
  Deliver();
  EXPECT_TRUE(m_durThread.IsSet()) << "the worker waits for the run's limit";
  EXPECT_TRUE(m_messages.shown.empty());
  m_timers.Advance(kTimeOut);
  EXPECT_FALSE(m_durThread.IsSet());
  EXPECT_TRUE(m_service.Script().Received("N0400").empty());
  EXPECT_TRUE(History(core::g_logResend).empty());
  EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(UnsentResendTest, OneRunTakesTheHundredOldest) {
  for (int n = 1; n <= 150; ++n)
    Store(n);
  // Stored newest key first: the order is the time of storing, not the key.
  Sql("tarvenix.db",
      "UPDATE DUR_PRSC SET CRE_YMD_HMS = printf('2026-12-12 %02d:%02d:00', (200 - PRSC_KEY) / 60, "
      "(200 - PRSC_KEY) % 60);");
  Ini("Sched.ini", "SendDur", "ExitMsg", "0");
  Reload();
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunToEnd(60000));
  const auto sent = m_service.Script().Received("N0400");
  ASSERT_EQ(sent.size(), 100u);
  EXPECT_EQ(sent.front().tables[0][0][1], Jumin(150));
  EXPECT_EQ(sent.back().tables[0][0][1], Jumin(51));
  EXPECT_EQ(Stored(), 50);
  EXPECT_TRUE(m_messages.shown.empty()) << "ExitMsg off shows no summary";
}

TEST_F(UnsentResendTest, ARunRefusesToStartWhenItCannot) {
  const struct {
    const char* name;
    std::string adminCode;
    bool isSigned;
    bool exitMsg;
    int result;
    std::vector<std::u16string> shown;
  } cases[] = {
      {"no institution code, nothing kept to name one",
       "",
       true,
       true,
       13001,
       {u"요양기관코드 설정이 안되었습니다.\n청구 프로그램에서 요양기관코드를 설정한 뒤 다시 전송하십시오."}},
      {"no institution code again: the user was told", "", true, true, 13001, {}},
      {"no institution code, quietly", "", true, false, 13001, {}},
      {"not logged in", "11111111", false, true, 12002, {u"공인인증이 안되었습니다."}},
      {"not logged in, quietly", "11111111", false, false, 12002, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_messages.shown.clear();
    Ini("Sched.ini", "SendDur", "ExitMsg", c.exitMsg ? "1" : "0");
    Reload();
    core::g_strAdminCodeA.Set(c.adminCode);
    m_login.signedIn = c.isSigned;
    EXPECT_EQ(m_resend->StartRetransmit("트레이"), c.result);
    EXPECT_EQ(m_messages.Texts(), c.shown);
    EXPECT_FALSE(m_durThread.IsSet());
    for (const auto& m : m_messages.shown)
      EXPECT_TRUE(m.common);
  }
  EXPECT_EQ(m_service.Connections(), 0);

  // The broker needs no login. Without an institution code the run takes the one its kept check names.
  Store(1);
  core::g_strAdminCodeA.Set("");
  UseBroker(m_service.Port());
  m_service.Script().SetDefault(Reply::Status('0'));
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  EXPECT_EQ(core::g_strAdminCodeA.Get(), "11111111");
  EXPECT_EQ(m_resend->StartRetransmit("트레이"), 12006) << "one run at a time";
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(m_service.Script().Received("N0400").size(), 1u);
  EXPECT_EQ(m_service.Script().Received("N0400")[0].adminCode, "11111111");
  EXPECT_FALSE(m_service.Script().Received("N0400")[0].opened);
  EXPECT_EQ(m_service.Script().Received("N0400")[0].signedFlag, 'F');
  EXPECT_EQ(Stored(), 0);

  // Another program on the same folder (a second session of the user) sends its stored checks now.
  Store(3);
  {
    plat::FileLock otherRun(m_home.file("tarvenix-resend.lock"), 0, true);
    ASSERT_TRUE(otherRun.Held());
    EXPECT_EQ(m_resend->StartRetransmit("트레이"), 12006);
    EXPECT_FALSE(m_durThread.IsSet());
  }
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_service.Script().Received("N0400").size(), 2u);
  {
    plat::FileLock after(m_home.file("tarvenix-resend.lock"), 0, true);
    EXPECT_TRUE(after.Held()) << "an ended run lets the folder go";
  }

  // A check server that does not answer the connect.
  Store(2);
  Ini("tarvenix.ini", "Broker", "BRO_Port1", "1");
  Reload();
  EXPECT_EQ(m_resend->StartRetransmit("트레이"), 12001);
  EXPECT_FALSE(m_durThread.IsSet());
}

// A check whose success was taken is never kept for sending again, even when the request's time-out
// fires before the answer is handled; an answer that comes after the time-out reaches nothing.
TEST_F(UnsentResendTest, AnAnswerTakenBeforeTheTimeOutCountsAndALaterOneReachesNothing) {
  Store(1);
  Store(2);
  HoldTheFirstAnswer();
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  // The first request's completion is queued but not yet delivered when its time-out fires.
  ASSERT_TRUE(RunUntil([&] { return m_service.Script().Received("N0400").size() == 1; }));
  m_gate->Open();
  ASSERT_TRUE(m_watch.WaitFor(plat::WM_DUR_COMPLETE, 2));
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_TIMEOUT_RETR), kTimeOutConnect + kTimeOut);
  m_timers.Advance(kTimeOutConnect + kTimeOut);
  EXPECT_TRUE(m_durThread.IsSet()) << "the answer is in: it decides";
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(HistoryResults(), (std::vector<std::string>{"성공/처리 완료", "성공/처리 완료"}));
  EXPECT_EQ(Stored(), 0);
  EXPECT_EQ(m_service.Script().Received("N0400").size(), 2u);

  // An answer held past the time-out: the run ends, and the answer finds nobody.
  core::g_logResend.SetPath(plat::Utf8ToUtf16(m_home.file("log/late")));
  m_messages.shown.clear();
  Store(3);
  Store(4);
  m_gate = std::make_shared<Gate>();
  HoldTheFirstAnswer();
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunUntil([&] { return m_service.Script().Received("N0400").size() == 3; }));
  m_timers.Advance(kTimeOutConnect + kTimeOut);
  EXPECT_FALSE(m_durThread.IsSet());
  EXPECT_EQ(HistoryResults(), (std::vector<std::string>{"Retransmit Timeout"}));
  m_gate->Open();
  EXPECT_TRUE(m_retired.JoinAll(plat::WorkerThread::kJoinBoundMs));
  Deliver();
  EXPECT_EQ(HistoryResults(), (std::vector<std::string>{"Retransmit Timeout"}));
  EXPECT_EQ(Stored(), 2) << "the late answer deleted nothing";
  EXPECT_TRUE(m_messages.shown.empty());
  EXPECT_EQ(m_resend->DurItems().GetCount(), 2) << "the requests stay until the next rebuild";
  EXPECT_FALSE(m_timers.IsSet(shell::TIMER_TIMEOUT_RETR_START));

  // The next run sends them again.
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Stored(), 0);
}

// Each request has its own bound; the keep-alive's bound does not cut a queue that is moving.
TEST_F(UnsentResendTest, ASilentServiceEndsTheRunAfterOneRequestsBound) {
  for (int n = 1; n <= 3; ++n)
    Store(n);
  m_service.Script().On("N0400", Reply::Silent());
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunUntil([&] { return m_service.Script().Received("N0400").size() == 1; }));
  m_timers.Advance(kTimeOut);
  EXPECT_TRUE(m_durThread.IsSet()) << "the request's own bound is longer";
  m_timers.Advance(kTimeOutConnect);
  EXPECT_FALSE(m_durThread.IsSet());
  EXPECT_FALSE(m_timers.IsSet(shell::TIMER_TIMEOUT_RETR));
  EXPECT_EQ(HistoryResults(), (std::vector<std::string>{"Retransmit Timeout"}));
  EXPECT_EQ(Stored(), 3);
  EXPECT_EQ(m_service.Script().Received("N0400").size(), 1u);
}

// A word without an answer stays on its way until its bound, also once the program that handed it has
// ended: its next start reads the folder's record (and so does the other program on the folder). One the
// service answered is on its way no more, whatever it answered.
TEST_F(UnsentResendTest, AWordWithoutAnAnswerStaysOnItsWayUntilItsBound) {
  Store(1);
  Store(2);
  const auto onItsWay = [](int n) {
    core::WordsOnTheirWay::Telling telling;
    return core::PrescriptionLife(Jumin(n), Grant(n)).BeforeTelling(0, telling) == core::rc::kSendRunning;
  };
  m_service.Script().On("N0400", tvxtest::FakeCertPeer::Sealed(Reply::Status('3')));
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunToEnd());
  EXPECT_FALSE(onItsWay(1)) << "answered: unavailable";

  m_service.Script().On("N0400", Reply::Silent());
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunUntil([&] { return m_service.Script().Received("N0400").size() == 2; }));
  // The program ends with the word on its way, and starts again.
  m_resend = std::make_unique<UnsentResend>(m_timers, m_durThread);
  EXPECT_TRUE(onItsWay(1));
  EXPECT_FALSE(onItsWay(2)) << "never handed";
  m_service.Script().On("N0400", tvxtest::FakeCertPeer::Sealed(Reply::Status('0')));
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(StoredRows(), (std::vector<std::string>{Grant(1) + ": 1, 1"})) << "the next run hands the other";
  m_timers.Advance(kTimeOutConnect + kTimeOut);
  EXPECT_FALSE(onItsWay(1)) << "past its bound";
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Stored(), 0);
}

// A run keeps the time-outs it started with: settings changed meanwhile do not move the bound each
// answer starts over; the next run takes the new ones.
TEST_F(UnsentResendTest, SettingsChangedDuringARunDoNotMoveItsRequestsBound) {
  for (int n = 1; n <= 3; ++n)
    Store(n);
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  Ini("tarvenix.ini", "Server", "TimeOut", "20000");
  Ini("tarvenix.ini", "Server", "TimeOut_Connect", "15000");
  Reload();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_rearmed, std::vector<int64_t>(3, kTimeOutConnect + kTimeOut));
  EXPECT_EQ(Stored(), 0);

  Store(4);
  m_rearmed.clear();
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_rearmed, std::vector<int64_t>{35000});
}

TEST_F(UnsentResendTest, FiftyStoredChecksDrainInOneRunAgainstAServiceAnsweringInASecond) {
  for (int n = 1; n <= 50; ++n)
    Store(n);
  m_answerMs = 1000;  // far more than the keep-alive's bound of 3000 ms over the whole queue
  ASSERT_EQ(m_resend->StartRetransmit("스케줄러"), 0);
  ASSERT_TRUE(RunToEnd(60000));
  EXPECT_EQ(m_service.Script().Received("N0400").size(), 50u);
  EXPECT_EQ(Stored(), 0);
  EXPECT_EQ(m_messages.Texts(), (std::vector<std::u16string>{u"재전송 완료: 성공 = 50, 미완료 = 0"}));
}

// While a resend run goes on, the billing program keeps checking: a check is deleted when its
// prescription is checked again and stored again when that check cannot be sent. The run sends each
// stored check as it is stored when its turn comes, and the answer to one sent check removes that
// check's rows and nobody else's.
TEST_F(UnsentResendTest, ChecksStoredOrDeletedDuringARunAreNeverHurt) {
  const core::UnsentFailure failure{"12001", "20261212100000"};
  const struct {
    const char* name;
    std::vector<int> stored;                    // before the run; the first one's answer is held
    std::function<void()> meanwhile;            // while the first answer is held
    std::vector<std::string> sentInTheRun;      // grant: medicines, findings
    std::vector<std::string> storedAfterwards;  // sent whole by the next run
  } cases[] = {
      {"the same prescription stored again with one more medicine",
       {1},
       [&] { ASSERT_TRUE(Check(1, 2)->SaveToPending("N", failure)); },
       {Grant(1) + ": 1, 1"},
       {Grant(1) + ": 2, 1"}},
      {"another prescription stored after the sent one was deleted",
       {1},
       [&] {
         Reached(1);  // its check went to the service at once
         ASSERT_TRUE(Check(2, 3)->SaveToPending("N", failure));
       },
       {Grant(1) + ": 1, 1"},
       {Grant(2) + ": 3, 1"}},
      {"a queued check sent by a check meanwhile", {1, 2}, [&] { Reached(2); }, {Grant(1) + ": 1, 1"}, {}},
      {"a queued check replaced by a newer version",
       {1, 2},
       [&] { ASSERT_TRUE(Check(2, 2)->SaveToPending("N", failure)); },
       {Grant(1) + ": 1, 1"},
       {Grant(2) + ": 2, 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("tarvenix.db",
        "DROP TABLE IF EXISTS DUR_PRSC; DROP TABLE IF EXISTS DUR_MEDI; DROP TABLE IF EXISTS DUR_RESULT;");
    const size_t before = m_service.Script().Received("N0400").size();
    for (const int n : c.stored)
      Store(n);
    m_gate = std::make_shared<Gate>();
    HoldTheFirstAnswer();
    ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
    ASSERT_TRUE(RunUntil([&] { return m_service.Script().Received("N0400").size() == before + 1; }));
    c.meanwhile();
    m_gate->Open();
    ASSERT_TRUE(RunToEnd());
    std::vector<std::string> sent = SentRows();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<long>(before), sent.end()), c.sentInTheRun);
    EXPECT_EQ(StoredRows(), c.storedAfterwards);

    const size_t afterFirst = m_service.Script().Received("N0400").size();
    ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
    ASSERT_TRUE(c.storedAfterwards.empty() ? RunUntil([&] { return m_resend->DurItems().GetCount() == 0; })
                                           : RunToEnd());
    sent = SentRows();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<long>(afterFirst), sent.end()),
              c.storedAfterwards);
    m_durThread.Quit();
    m_timers.KillTimer(shell::TIMER_TIMEOUT_RETR_START);
  }
}

// Another process holds the main database while the run is under way. The run waits for it no longer
// than a client's call does (the user-interface thread serves every client) and goes on later; a
// check the service has taken while its rows cannot be deleted is noted so, and never sent again.
TEST_F(UnsentResendTest, AHeldStoreNeitherStopsTheProgramNorGetsACheckSentTwice) {
  core::CDurDb::SetCallWaitMs(100);
  Store(1);
  Store(2);
  HoldTheFirstAnswer();
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunUntil([&] { return m_service.Script().Received("N0400").size() == 1; }));
  {
    core::CppSQLite3DB holder;
    holder.open(m_home.file("tarvenix.db"));
    holder.execDML("BEGIN EXCLUSIVE");
    m_gate->Open();
    EXPECT_TRUE(RunToEnd()) << "the run waited for the store";
    EXPECT_EQ(m_service.Script().Received("N0400").size(), 1u);
    holder.execDML("ROLLBACK");
  }
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(SentRows(), (std::vector<std::string>{Grant(1) + ": 1, 1", Grant(2) + ": 1, 1"}));
  EXPECT_EQ(Stored(), 0);
  core::CDurDb::SetCallWaitMs(core::CDurDb::kCallWaitMs);
}

// A notes file beside the store that cannot be read (damaged, cut short, a folder) blocks nothing but
// what it may withdraw: checks are still stored, the log names the file with what to do, and a run
// sends the checks stored after the notes became unreadable, never one stored before, until the notes
// are gone (or can be read again).
TEST_F(UnsentResendTest, NotesThatCannotBeReadHoldBackOnlyWhatTheyMayWithdraw) {
  const std::string notes = m_home.file("tarvenix-withdrawn.db");
  const struct {
    const char* name;
    std::function<void()> spoil;
  } cases[] = {
      {"damaged",
       [&] {
         m_home.write("tarvenix-withdrawn.db", std::string(4096, 'x'));
       }},
      {"cut short",
       [&] {
         Sql("tarvenix-withdrawn.db",
             "CREATE TABLE DUR_PRSC_WITHDRAWN (PRSC_KEY VARCHAR2(6), PAT_JUMIN_NO VARCHAR2(13), "
             "PRSC_GRANT_NO VARCHAR2(13), CRE_YMD_HMS DATE);"
             "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
             "INSERT INTO DUR_PRSC_WITHDRAWN (PAT_JUMIN_NO, PRSC_GRANT_NO) SELECT 'J' || x, 'G' || x FROM "
             "n;");
         std::filesystem::resize_file(notes, std::filesystem::file_size(notes) / 2);
       }},
      {"a folder",
       [&] {
         std::filesystem::create_directory(notes);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("tarvenix.db",
        "DROP TABLE IF EXISTS DUR_PRSC; DROP TABLE IF EXISTS DUR_MEDI; DROP TABLE IF EXISTS DUR_RESULT;");
    std::filesystem::remove_all(notes);
    const size_t before = m_service.Script().Received("N0400").size();
    Store(1);
    Store(2);
    c.spoil();
    m_log->entries.clear();
    ASSERT_FALSE(Store(3).empty()) << "a check is stored whatever the notes";
    ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
    ASSERT_TRUE(RunToEnd());
    auto sent = [&] {
      const std::vector<std::string> all = SentRows();
      return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    };
    EXPECT_EQ(sent(), std::vector<std::string>{Grant(3) + ": 1, 1"});
    size_t naming = 0;
    for (const auto& e : LogEntries(core::LOG_ERROR))
      naming +=
          e.message.find(notes) != std::string::npos && e.message.find("move it away") != std::string::npos;
    EXPECT_EQ(naming, 1u) << "the file is named once, with what to do";

    // The notes are gone: what they held back goes.
    std::filesystem::remove_all(notes);
    ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(sent(),
              (std::vector<std::string>{Grant(3) + ": 1, 1", Grant(1) + ": 1, 1", Grant(2) + ": 1, 1"}));
    EXPECT_EQ(Stored(), 0);
  }
}

TEST_F(UnsentResendTest, TheScheduledResendFollowsTheQuota) {
  const struct {
    const char* name;
    int stored;
    int atStart;
    std::optional<std::string> factor;
    bool table;
    bool starts;
  } cases[] = {
      {"nine always go", 9, 9, std::nullopt, true, true},
      {"ten without a quota row", 10, 10, std::nullopt, true, false},
      {"a NULL factor", 10, 10, "NULL", true, false},
      {"quota above the sent", 10, 10, "'0.5'", true, true},
      {"quota used up", 10, 20, "0.5", true, false},
      {"quota cut toward zero", 11, 20, "0.475", true, false},
      {"quota left", 12, 20, "1.0", true, true},
      {"no quota table", 10, 10, "1", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("tarvenix.db",
        "DROP TABLE IF EXISTS DUR_PRSC; DROP TABLE IF EXISTS DUR_MEDI; DROP TABLE IF EXISTS DUR_RESULT;");
    for (int n = 1; n <= c.stored; ++n)
      Store(n);
    QuotaRow(c.factor, c.table);
    m_log->entries.clear();
    m_resend = std::make_unique<UnsentResend>(m_timers, m_durThread);
    m_resend->ResendQuota(c.atStart);
    m_timers.SetTimer(shell::TIMER_PERIOD_RETR, 60000);
    m_timers.Advance(60000);
    EXPECT_EQ(m_durThread.IsSet(), c.starts);
    EXPECT_EQ(m_timers.IsSet(shell::TIMER_PERIOD_RETR), c.starts) << "armed again only while checks go";
    EXPECT_EQ(LogEntries(core::LOG_ERROR).empty(), c.table) << "a quota that cannot be read is logged";
    if (!c.table) {
      EXPECT_EQ(m_resend->Quota(), 0);
    }
    m_durThread.Quit();
    m_timers.KillTimer(shell::TIMER_PERIOD_RETR);
    m_timers.KillTimer(shell::TIMER_TIMEOUT_RETR_START);
  }
  // The tray command sends a backlog the quota holds back.
  EXPECT_EQ(m_resend->StartRetransmit("트레이"), 0);
  EXPECT_TRUE(m_durThread.IsSet());
}

TEST_F(UnsentResendTest, TheScheduledResendNeedsALoginAndKeepsTryingWithoutTheStore) {
  Store(1);
  m_login.signedIn = false;
  m_timers.SetTimer(shell::TIMER_PERIOD_RETR, 60000);
  m_timers.Advance(60000);
  EXPECT_FALSE(m_durThread.IsSet());
  EXPECT_TRUE(Logged("스케줄러-미전송-인증서가 로그인된 상태가 아닙니다.", core::LOG_INFO));
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_PERIOD_RETR), 600000) << "[SendDur] RetryCycle 10";

  // A store that does not open leaves the stored checks to the next period.
  std::filesystem::remove(m_home.file("tarvenix.db"));
  std::filesystem::create_directory(m_home.file("tarvenix.db"));
  m_login.signedIn = true;
  m_timers.Advance(600000);
  EXPECT_FALSE(m_durThread.IsSet());
  EXPECT_EQ(m_timers.Remaining(shell::TIMER_PERIOD_RETR), 600000);
  // A keep-alive answered while the store is unreadable arms the timer again as well.
  m_timers.KillTimer(shell::TIMER_PERIOD_RETR);
  ASSERT_EQ(m_resend->StartRetransmit("트레이"), 0);
  EXPECT_TRUE(RunUntil([&] { return m_timers.Remaining(shell::TIMER_PERIOD_RETR) == 600000; }));
  EXPECT_TRUE(m_service.Script().Received("N0400").empty());
}

}  // namespace
