// Checks through the running program, as a billing program makes them: tarvenix on a private bus with
// the fake service as its broker, driven through the client library.
#include <gtest/gtest.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "automation/client/NamedCalls.h"
#include "core/store/CppSQLite3.h"
#include "platform/text/Text.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

using automation::ObjectRef;
using automation::Variant;

constexpr int kBoundMs = 60000;  // far beyond any rule's budget: only a frozen program takes this long

// Drug code and ingredient code of each drug of a prescription.
using Drugs = std::vector<std::pair<std::u16string, std::u16string>>;

// A pair rule that counts from 1 up to `limit` (without end when it is empty) and finds nothing: slow
// in steps, some 18 of them a number.
std::string CountingPairRule(const std::string& limit) {
  return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c" +
         (limit.empty() ? std::string() : " WHERE x < " + limit) +
         ") SELECT x FROM c WHERE x = 0 AND '%s' <> ''";
}

const Drugs kTwoDrugs = {{u"641900010", u"111001ATB"}, {u"642100020", u"222001ATB"}};

// Ten drugs of different ingredients: 45 pairs.
Drugs TenDrugs() {
  Drugs drugs;
  for (int i = 0; i < 10; ++i) {
    const std::u16string n(1, static_cast<char16_t>(u'0' + i));
    drugs.emplace_back(u"64190001" + n, u"11100" + n + u"ATB");
  }
  return drugs;
}

class ProgramCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_program.UseBroker(m_service.Port());
    m_program.SetIni("tarvenix.ini", "Option", "Standard_Result_Window", "0");
  }

  // A client session's check of the sample prescription with `drugs`; the member's answer, and the
  // client's SavedLocal after it in `savedLocal`. `calling` turns true as the member is called.
  int RunCheck(const char16_t* member, const Drugs& drugs = kTwoDrugs, bool* savedLocal = nullptr,
               std::atomic<bool>* calling = nullptr) {
    auto session = m_program.Connect();
    ObjectRef client, prescription, results;
    if (session->CreateObject(u"QuvaDur.Client", client) != automation::kOk ||
        session->CreateObject(u"QuvaDur.Prescription", prescription) != automation::kOk ||
        session->CreateObject(u"QuvaDur.ResultSet", results) != automation::kOk)
      return -1;
    for (const auto& [name, value] : tvxtest::kSampleHeader)
      quvadur::PutProperty(*prescription, name, Variant(std::u16string(value)));
    for (const auto& [code, ingredient] : drugs)
      quvadur::CallMember(
          *prescription, u"AddMedicine",
          {int32_t{3}, code, u"약", ingredient, u"성분", 1.0f, 3.0f, int32_t{3}, u"A", u"1", u""});
    Variant answer;
    if (calling)
      *calling = true;
    if (quvadur::CallMember(*client, member, {Variant(prescription), Variant(results)}, &answer) !=
        automation::kOk)
      return -1;
    if (savedLocal) {
      Variant saved;
      *savedLocal = quvadur::GetProperty(*client, u"SavedLocal", saved) == automation::kOk && saved.Bool();
    }
    return answer.I4();
  }

  // The checks kept in the unsent store of the program folder.
  int StoredChecks() const {
    core::CppSQLite3DB db;
    db.openReadOnly(m_home.file("tarvenix.db"));
    return db.execScalar("SELECT count(*) FROM DUR_PRSC");
  }

  // The reference data of the program folder: the shipped rules, the pair rule "00" replaced by
  // `pairRule` when one is given.
  void UseReference(const std::string& pairRule = {}) const {
    tvxtest::ReferenceDbFixture reference(m_home.file("m.db"));
    if (!pairRule.empty())
      reference.SetRule("00", pairRule);
  }

  // A frozen program cannot end on its own: killing it makes the calls waiting on it fail.
  void Unfreeze() { m_program.Signal(SIGKILL); }

  // What another client met while a check ran: whether the check answered within the bound, and whether
  // the other client, which came once the check was called, was served (a client object made and its
  // LastErrorMsg read) within the bound too.
  struct Meanwhile {
    bool checkAnswered = false;
    bool served = false;
    std::u16string lastError;
  };
  // Runs the check `member` of the sample prescription (its answer in `code`) while another client calls.
  Meanwhile CheckWhileAnotherClientCalls(const char16_t* member, int& code) {
    Meanwhile out;
    std::atomic<bool> checking{false};
    std::thread other([&] {
      while (!checking.load())
        std::this_thread::yield();
      bool answered = false;
      const bool inTime = tvxtest::CallWithin(
          kBoundMs,
          [&] {
            auto session = m_program.Connect();
            ObjectRef client;
            Variant text;
            answered = session->CreateObject(u"QuvaDur.Client", client) == automation::kOk &&
                       quvadur::GetProperty(*client, u"LastErrorMsg", text) == automation::kOk;
            if (answered)
              out.lastError = text.BStr();
          },
          [&] { Unfreeze(); });
      out.served = inTime && answered;
    });
    out.checkAnswered = tvxtest::CallWithin(
        kBoundMs, [&] { code = RunCheck(member, kTwoDrugs, nullptr, &checking); }, [&] { Unfreeze(); });
    checking = true;
    other.join();
    return out;
  }

  tvxtest::TempHome m_home;
  tvxtest::FakeService m_service;
  tvxtest::RunningTarvenix m_program{m_home};
};

// The reference data arrives from the sync server; a rule in it that never ends, or whose one
// instruction runs long (instr() over megabytes held a check, and every client with it, for minutes;
// no watch between instructions stops it), must not freeze the program: the check answers the
// unspecified failure once the budget of its rules is spent, or at once past what one instruction may
// handle (the reference data is not known to be damaged), and a client that comes meanwhile is answered
// too. Neither the first step nor the full check sends anything.
TEST_F(ProgramCheckTest, ARuleThatRunsLongAnswersAtItsBoundAndTheProgramServesOthers) {
  const struct {
    const char* name;
    std::string rule;
    const char* logged;
  } cases[] = {
      {"a rule that never ends", CountingPairRule(""),
       "[00] SQLITE_INTERRUPT[9]: the local check ran past its budget"},
      {"one slow instruction",
       "SELECT x FROM (SELECT instr(replace(hex(zeroblob(4000000)), '0', 'a'), "
       "replace(hex(zeroblob(1000000)), '0', 'a') || 'b') AS x) WHERE x < 0 AND '%s' <> ''",
       "[00] SQLITE_TOOBIG[18]: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseReference(c.rule);
    ASSERT_TRUE(m_program.Start()) << m_program.Failure();
    for (const char16_t* member : {u"CheckOnlyFirstStep", u"Check"}) {
      int code = -1;
      const Meanwhile other = CheckWhileAnotherClientCalls(member, code);
      EXPECT_TRUE(other.checkAnswered) << "the check froze the program";
      EXPECT_EQ(code, 10001);
      EXPECT_TRUE(other.served);
      EXPECT_FALSE(other.lastError.empty());
    }
    const std::string log = m_program.LogText();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(m_service.Script().Received("N0100").size(), 0u)
        << "a check whose rules did not all run is not sent";
    EXPECT_EQ(m_program.Terminate(), 0);
  }
}

// The budget bounds the whole local check, not each statement: a pair rule that stays well within the
// budget on each of its 45 runs of a ten-drug check would otherwise hold the program for all of them
// and answer as if the rules had found nothing. Each run of the rule is slow in steps (some nine
// million), so the check runs out of steps long before its time, however busy the machine.
TEST_F(ProgramCheckTest, ATenDrugCheckAgainstASlowPairRuleAnswersWithinTheBudgetOfTheWholeCheck) {
  UseReference(CountingPairRule("500000"));
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();

  int code = -1;
  EXPECT_TRUE(tvxtest::CallWithin(
      kBoundMs, [&] { code = RunCheck(u"Check", TenDrugs()); }, [&] { Unfreeze(); }))
      << "the check froze the program";
  EXPECT_EQ(code, 10001);
  const std::string log = m_program.LogText();
  EXPECT_NE(log.find("[00] SQLITE_INTERRUPT[9]: the local check ran past its budget of"), std::string::npos)
      << log;
  EXPECT_EQ(m_service.Script().Received("N0100").size(), 0u)
      << "a check whose rules did not all run is not sent";
  EXPECT_EQ(m_program.Terminate(), 0);
}

// A billing program's call waits at most the client library's call time-out: past it the call returns
// the time-out error (RPC_E_TIMEOUT), while the program goes on and answers the next call.
TEST_F(ProgramCheckTest, ACallPastTheClientLibrarysTimeOutReturnsItsTimeOutError) {
  UseReference(CountingPairRule(""));  // the check runs until its budget of steps is spent
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  automation::HRESULT hr = automation::kOk;
  Variant text;
  EXPECT_TRUE(tvxtest::CallWithin(
      kBoundMs,
      [&] {
        auto session = m_program.Connect();
        EXPECT_EQ(session->CallTimeout(), quvadur::ClientSession::kDefaultCallTimeout);
        ObjectRef client, prescription, results;
        if (session->CreateObject(u"QuvaDur.Client", client) != automation::kOk ||
            session->CreateObject(u"QuvaDur.Prescription", prescription) != automation::kOk ||
            session->CreateObject(u"QuvaDur.ResultSet", results) != automation::kOk)
          return;
        for (const auto& [name, value] : tvxtest::kSampleHeader)
          quvadur::PutProperty(*prescription, name, Variant(std::u16string(value)));
        for (const auto& [code, ingredient] : kTwoDrugs)
          quvadur::CallMember(
              *prescription, u"AddMedicine",
              {int32_t{3}, code, u"약", ingredient, u"성분", 1.0f, 3.0f, int32_t{3}, u"A", u"1", u""});
        session->SetCallTimeout(std::chrono::milliseconds(200));
        Variant answer;
        hr = quvadur::CallMember(*client, u"CheckOnlyFirstStep", {Variant(prescription), Variant(results)},
                                 &answer);
        // Waiting without bound, the same session is answered once the check has ended.
        session->SetCallTimeout(quvadur::ClientSession::kNoCallTimeout);
        quvadur::GetProperty(*client, u"LastErrorMsg", text);
      },
      [&] { Unfreeze(); }));
  EXPECT_EQ(hr, automation::kCallTimedOut);
  EXPECT_EQ(text.BStr(), u"알 수 없는 오류가 발생했습니다.") << "the check went on to its budget";
  EXPECT_EQ(m_program.Terminate(), 0);
}

// A dose or period limit that the reference data holds for the patient is found by the running
// program's first step: an elderly maximum alone, a child's longest period alone, two general maxima
// (the lower one), and a general maximum beside a matching elderly one (the elderly one). A kind of
// check without a rule text ("00" here) is left out, said in the log, and the others still run.
TEST_F(ProgramCheckTest, ADoseOrPeriodLimitThatAppliesToThePatientIsFound) {
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  // One limit row: of the daily dose ("03") or of the period ("04"), of the drug's ingredient or of its
  // code.
  struct LimitRow {
    const char* kind;
    const char* limit;
    const char* age = "0";
    const char* condition = "";
    bool byDrugCode = false;
  };
  const struct {
    const char* name;
    const char16_t* juminNo;  // on the prescription date 2026-12-12
    std::vector<LimitRow> rows;
    float dose;  // per administration, twice a day
    int32_t days;
    const char* withoutRule;
    std::vector<std::u16string> expected;  // type and message of each finding
  } cases[] = {
      {"65 years old at 2,500 mg against an elderly maximum of 2,000 mg",
       u"6101011234567",
       {{"03", "2000", "65", ">="}},
       1250.0f,
       3,
       nullptr,
       {u"3 1일 최대투여량: 2000mg (1품목)"}},
      {"5 years old given 30 days against a child's period of 7",
       u"2101013234567",
       {{"04", "7", "12", "<"}},
       1.0f,
       30,
       nullptr,
       {u"4 최대투여기간: 7일 (1품목)"}},
      {"two general maxima at 10 times the lower",
       u"8005121234567",
       {{"03", "4000"}, {"03", "3000", "0", "", true}},
       15000.0f,
       3,
       nullptr,
       {u"3 1일 최대투여량: 3000mg (1품목)"}},
      {"a general maximum and a matching elderly one",
       u"6101011234567",
       {{"03", "4000"}, {"03", "2000", "65", ">="}},
       1250.0f,
       3,
       nullptr,
       {u"3 1일 최대투여량: 2000mg (1품목)"}},
      {"the same without a pair rule",
       u"6101011234567",
       {{"03", "4000"}, {"03", "2000", "65", ">="}},
       1250.0f,
       3,
       "00",
       {u"3 1일 최대투여량: 2000mg (1품목)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      tvxtest::ReferenceDbFixture reference(m_home.file("m.db"));
      for (const LimitRow& row : c.rows) {
        const bool dose = row.kind == std::string("03");
        const std::pair<std::string, std::string> by =
            row.byDrugCode ? std::pair{"MDS_CD", "641900010"}
                           : std::pair{dose ? "GNL_NM_CD" : "CMPT_CD", "111001ATB"};
        if (dose)
          reference.Insert("TB_DDOSE", {by,
                                        {"SME_CMPN_GRP_TP_CD", "G1"},
                                        {"CHC_CRTR_CMPN_QTY", "1"},
                                        {"DY1_MAX_INJC_CRTR_QTY", row.limit},
                                        {"DY1_MAX_INJC_TXT", std::string(row.limit) + "mg"},
                                        {"PRCL_AGE", row.age},
                                        {"PRCL_AGE_UNIT_CD", "3"},
                                        {"CND_CD", row.condition}});
        else
          reference.Insert("TB_PERIOD", {by,
                                         {"MAX_INJC_TRM_DDCNT", row.limit},
                                         {"PRCL_AGE", row.age},
                                         {"PRCL_AGE_UNIT_CD", "3"},
                                         {"CND_CD", row.condition}});
      }
      if (c.withoutRule)
        reference.RemoveRule(c.withoutRule);
    }
    int code = -1;
    std::vector<std::u16string> findings;
    EXPECT_TRUE(tvxtest::CallWithin(
        kBoundMs,
        [&] {
          auto session = m_program.Connect();
          ObjectRef client, prescription, results;
          if (session->CreateObject(u"QuvaDur.Client", client) != automation::kOk ||
              session->CreateObject(u"QuvaDur.Prescription", prescription) != automation::kOk ||
              session->CreateObject(u"QuvaDur.ResultSet", results) != automation::kOk)
            return;
          for (const auto& [name, value] : tvxtest::kSampleHeader)
            quvadur::PutProperty(*prescription, name, Variant(std::u16string(value)));
          quvadur::PutProperty(*prescription, u"JuminNo", Variant(std::u16string(c.juminNo)));
          quvadur::CallMember(*prescription, u"AddMedicine",
                              {int32_t{3}, u"641900010", u"약", u"111001ATB", u"성분", c.dose, 2.0f, c.days,
                               u"A", u"1", u""});
          Variant answer;
          if (quvadur::CallMember(*client, u"CheckOnlyFirstStep", {Variant(prescription), Variant(results)},
                                  &answer) != automation::kOk)
            return;
          code = answer.I4();
          Variant next, type, message;
          while (quvadur::CallMember(*results, u"NextResult", {}, &next) == automation::kOk && next.Bool() &&
                 quvadur::GetProperty(*results, u"Type", type) == automation::kOk &&
                 quvadur::GetProperty(*results, u"Message", message) == automation::kOk)
            findings.push_back(plat::Utf8ToUtf16(std::to_string(type.I4())) + u" " + message.BStr());
        },
        [&] { Unfreeze(); }));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(findings, c.expected);
  }
  const std::string log = m_program.LogText();
  EXPECT_EQ(log.find("[03]"), std::string::npos) << log;
  EXPECT_NE(log.find("[00] TBDUD231 has no rule text for this kind"), std::string::npos) << log;
  EXPECT_EQ(m_service.Script().Received("N0100").size(), 0u) << "the first step sends nothing";
  EXPECT_EQ(m_program.Terminate(), 0);
}

// A new program folder has no reference data before its first sync: a check says the data is on its way
// ("동기화 수행중"), not that it is damaged, and sends nothing.
TEST_F(ProgramCheckTest, BeforeTheFirstSyncACheckSaysTheReferenceDataIsStillToCome) {
  std::filesystem::remove(m_home.file("m.db"));
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  int code = -1;
  Variant text;
  EXPECT_TRUE(tvxtest::CallWithin(
      kBoundMs,
      [&] {
        code = RunCheck(u"Check");
        auto session = m_program.Connect();
        ObjectRef client;
        if (session->CreateObject(u"QuvaDur.Client", client) == automation::kOk)
          quvadur::GetProperty(*client, u"LastErrorMsg", text);
      },
      [&] { Unfreeze(); }));
  EXPECT_EQ(code, 12005);
  EXPECT_EQ(text.BStr(), u"동기화 수행중");
  EXPECT_EQ(m_service.Script().Received("N0100").size(), 0u);
  EXPECT_EQ(m_program.Terminate(), 0);
}

// A port setting beyond the range of TCP ports is a wrong setting, never cut to the port it wraps to:
// whatever listens there would receive the patient's data and answer for the service. The connect
// fails as any failed connect does, and the check is kept in the unsent store.
TEST_F(ProgramCheckTest, ABrokerPortPastTheRangeOfPortsReachesNoServiceAndTheCheckIsKeptUnsent) {
  UseReference();  // rules that find nothing for these drugs
  m_program.UseBroker(m_service.Port() + 65536);
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();

  int code = -1;
  bool savedLocal = false;
  EXPECT_TRUE(tvxtest::CallWithin(
      kBoundMs, [&] { code = RunCheck(u"Check", kTwoDrugs, &savedLocal); }, [&] { Unfreeze(); }));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(savedLocal);
  EXPECT_EQ(m_service.Connections(), 0) << "the service at the port it wraps to was reached";
  EXPECT_EQ(m_service.Script().Count(), 0u);
  EXPECT_EQ(StoredChecks(), 1);
  const std::string log = m_program.LogText();
  const std::string wrongPort =
      "[ERR]- SERVER_PORT Error:" + std::to_string(m_service.Port() + 65536) + "(12001)";
  EXPECT_NE(log.find(wrongPort), std::string::npos) << log;
  EXPECT_NE(log.find("[ERR]- Socket Connect"), std::string::npos) << log;
  EXPECT_NE(log.find("미전송 모드 설정, 사유(오류)코드:12001"), std::string::npos) << log;
  EXPECT_EQ(m_program.Terminate(), 0);
}

}  // namespace
