// The client's service requests besides the check, through the bus and the client library against the
// fake service: the reason report, cancellation, grant-number change, help text, version report,
// inpatient daily check, infectious-disease check and the members that do nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "check/hosts/ResultWindowHost.h"
#include "check/objects/Client.h"
#include "platform/registry/Registry.h"
#include "tests/check/ClientTestSupport.h"

namespace {

using automation::ObjectRef;
using automation::Variant;
using tvxtest::EchoFindings;
using tvxtest::Reply;
using tvxtest::ServiceFinding;
using tvxtest::WireTable;

// Fixture for the client's other requests; each test scripts the fake service's replies by message
// name, runs client code inside RunClient sessions, then checks what the service received, what
// the local store kept and what the client returned.
class ClientRequestsTest : public tvxtest::ClientBusTest {
 protected:
  // One reason text is used by every AddReport here; the first test reads it back from the sent
  // report after converting it from CP949, so it must survive that round trip unchanged.
  static constexpr const char16_t* kReason = u"환자 상태를 확인하고 처방함";

  // Expected LastErrorMsg for a code, built from the same error table the client uses and
  // converted to UTF-16 so it compares directly with Text(...).
  std::u16string ErrorText(int code) { return plat::Utf8ToUtf16(net::GetErrorText(code)); }
};

// Report: what it refuses, in its order, and what it sends.
TEST_F(ClientRequestsTest, ReportRefusesInItsOrderAndSendsTheReasons) {
  // Grade "B" makes the check yield a finding that a report may carry; later the grade is raised
  // to 'C' in TB_PAIR so the same finding becomes one Report refuses.
  PairRule("B");
  // The check is answered with echoed findings and the report with status '0', so every refusal in
  // the steps below comes from the client, not the service.
  m_service.Script().On("N0100", EchoFindings());
  m_service.Script().On("N0300", Reply::Status('0'));
  // Each step runs a check of the sample prescription and then before, which changes the objects
  // between the check and Report; code is the result Report must give.
  struct Step {
    const char* name;
    std::function<void(Objects&)> before;  // runs after a check of the sample prescription
    int code;
  };
  // No step before the last adds a reason, yet the second gives 13017 and the third 16020, not
  // 13018: a changed prescription and an empty result set are both checked before the missing
  // reason.
  const Step steps[] = {
      {"no reason yet", [](Objects&) {}, 13018},
      {"a medicine removed since the check",
       [](Objects& o) {
         // Removes the sample's drug B with the same fields it was added with, so the prescription
         // no longer matches what was checked.
         Invoke(o.prescription, u"RemoveMedicine",
                {int32_t{3}, plat::Utf8ToUtf16(kDrugB), u"약", plat::Utf8ToUtf16(kIngredientB), u"성분", 1.0f,
                 3.0f, int32_t{3}});
       },
       13017},
      {"no finding", [](Objects& o) { Invoke(o.results, u"ClearResult"); }, 16020},
      {"reasons given",
       [](Objects& o) {
         // Reason for finding 1 with an empty second argument; 0 means it was accepted, which is
         // what lets this last step's Report through.
         EXPECT_EQ(Code(o.results, u"AddReport", {int32_t{1}, u"", kReason}), 0);
       },
       0},
  };
  // Each step has its own session, so only the service's received log carries over between steps.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The -1 sentinels stay visible if RunClient's body stops at a failed ASSERT before Report is
    // called.
    int code = -1;
    std::u16string lastError;
    RunClient([&] {
      Objects o = Connect();
      ASSERT_EQ(Code(o.client, u"Check", {o.prescription, o.results}), 0);
      step.before(o);
      code = Code(o.client, u"Report", {o.prescription, o.results});
      // Read right after Report, so the message belongs to that call and not to the check.
      lastError = Text(o.client, u"LastErrorMsg");
    });
    EXPECT_EQ(code, step.code);
    EXPECT_EQ(lastError, ErrorText(step.code));
  }
  // Only the last step passed the client's own checks, so exactly one N0300 reached the service.
  const auto reports = m_service.Script().Received("N0300");
  ASSERT_EQ(reports.size(), 1u);
  // Last field of the first row of the first table.
  EXPECT_EQ(reports[0].tables[0][0].back(), "Y");  // request mark of a report
  // Table 2 has one row per reported finding; there is one finding here.
  ASSERT_EQ(reports[0].tables.at(2).size(), 1u);   // the finding with its reason
  // Fields 13 and 14 of that row carry the reason's type and its text.
  EXPECT_EQ(reports[0].tables[2][0][13], "T");     // a typed reason
  EXPECT_EQ(plat::Cp949ToUtf16(reports[0].tables[2][0][14]), kReason);

  // A forbidden finding is refused before the counts; missing objects before anything.
  m_ref->Exec("UPDATE TB_PAIR SET GRD = 'C'");
  int forbidden = -1;
  int missing = -1;
  RunClient([&] {
    Objects o = Connect();
    // The first-step check is enough to produce the finding whose grade Report then judges.
    ASSERT_EQ(Code(o.client, u"CheckOnlyFirstStep", {o.prescription, o.results}), 0);
    forbidden = Code(o.client, u"Report", {o.prescription, o.results});
    missing = Code(o.client, u"Report", {o.prescription, Variant(ObjectRef())});
  });
  EXPECT_EQ(forbidden, 16021);
  EXPECT_EQ(missing, 16013);
}

// First part: with the standard window configured, Report gives 16020 even for null objects, so
// that setting is checked before the missing-object test that gives 16013 elsewhere.
TEST_F(ClientRequestsTest, ReportIsTheProgramsOwnWithTheStandardWindowAndIsKeptInUnsentMode) {
  Reconfigure("Standard_Result_Window=1\n");
  int code = -1;
  RunClient([&] {
    Objects o = Connect();
    code = Code(o.client, u"Report", {Variant(ObjectRef()), Variant(ObjectRef())});
  });
  EXPECT_EQ(code, 16020);

  // An empty configuration switches the standard window off again for the rest of the test.
  Reconfigure("");
  PairRule("B");
  m_service.Script().On("N0100", EchoFindings());
  m_service.Script().On("N0300", Reply::Status('3'));  // a listed failure: kept for later
  bool savedLocal = false;
  RunClient([&] {
    Objects o = Connect();
    ASSERT_EQ(Code(o.client, u"Check", {o.prescription, o.results}), 0);
    EXPECT_EQ(Code(o.results, u"AddReport", {int32_t{1}, u"", kReason}), 0);
    code = Code(o.client, u"Report", {o.prescription, o.results});
    // SavedLocal tells whether the last request ended in the local store instead of the service.
    savedLocal = Invoke(o.client, u"SavedLocal").Bool();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(savedLocal);
  // Only the report is stored; the check before it was answered by the service and left nothing
  // behind.
  EXPECT_EQ(StoredChecks(), std::vector<std::string>{"16004 R D"});
  // The listed failure switched the client into unsent mode, and the global keeps that state after
  // the session ends.
  EXPECT_TRUE(net::g_bUnsentMode);

  // In unsent mode a report is stored at once.
  RunClient([&] {
    // A second grant number, so this report is stored as its own entry instead of replacing the
    // first one.
    Objects o = Connect({{u"MprscGrantNo", u"2026121200009"}});
    // Unsent mode is cleared only around the check so N0100 is sent, then set again so the report
    // is stored.
    net::g_bUnsentMode = false;  // the check itself goes to the service
    ASSERT_EQ(Code(o.client, u"Check", {o.prescription, o.results}), 0);
    net::g_bUnsentMode = true;
    EXPECT_EQ(Code(o.results, u"AddReport", {int32_t{1}, u"", kReason}), 0);
    code = Code(o.client, u"Report", {o.prescription, o.results});
    savedLocal = Invoke(o.client, u"SavedLocal").Bool();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(savedLocal);
  // Still a single N0300: the report made in unsent mode never went to the service.
  EXPECT_EQ(m_service.Script().Received("N0300").size(), 1u);
  // One stored entry per grant number.
  EXPECT_EQ(StoredChecks().size(), 2u);
}

// A report supersedes the copy of its prescription that waits in the unsent store: the prescription
// is stored once at most, whether the report is taken or kept for later itself.
TEST_F(ClientRequestsTest, AReportReplacesTheStoredCopyOfItsPrescription) {
  PairRule("B");
  const struct {
    const char* name;
    Reply report;
    std::vector<std::string> stored;
  } cases[] = {
      {"the report is taken", Reply::Status('0'), {}},
      {"the report is kept for later", Reply::Status('3'), {"16004 R D"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty store and out of unsent mode, since the previous case leaves
    // both changed.
    ResetLocalDatabase();
    net::g_bUnsentMode = false;
    // Status '3' stores the check and turns unsent mode on, so a copy of the prescription is
    // waiting before Report runs.
    m_service.Script().On("N0100", Reply::Status('3'));  // the check is kept for later
    m_service.Script().On("N0300", c.report);
    int code = -1;
    RunClient([&] {
      Objects o = Connect();
      ASSERT_EQ(Code(o.client, u"Check", {o.prescription, o.results}), 0);
      net::g_bUnsentMode = false;  // the service is back
      EXPECT_EQ(Code(o.results, u"AddReport", {int32_t{1}, u"", kReason}), 0);
      code = Code(o.client, u"Report", {o.prescription, o.results});
    });
    EXPECT_EQ(code, 0);
    // A taken report leaves the store empty, removing the waiting check; a kept one leaves a
    // single entry with the report's R mark instead of two entries.
    EXPECT_EQ(StoredChecks(), c.stored);
  }
}

// A stored report is marked for resending by its first finding: "F" when the service gave that
// finding a management number, else the report's own "R"; after a listed failure as in unsent mode.
TEST_F(ClientRequestsTest, TheResendMarkOfAStoredReportFollowsItsFirstFindingsManagementNumber) {
  const struct {
    const char* name;
    std::string managementNo;
    bool unsentMode;
    std::string stored;
  } cases[] = {
      {"a listed failure, no management number", "", false, "16004 R D"},
      {"a listed failure, a management number", "20261212M0001", false, "16004 F D"},
      {"unsent mode, no management number", "", true, "33002 R D"},
      {"unsent mode, a management number", "20261212M0001", true, "33002 F D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLocalDatabase();
    net::g_bUnsentMode = false;
    // In unsent mode the stored entry takes its code from this global, which is why those cases
    // expect 33002 while a listed failure gives 16004.
    net::g_strUnsentErrCode.Set("33002");
    // One finding whose management number comes from the case; the empty string means the service
    // gave none.
    m_service.Script().On(
        "N0100",
        EchoFindings({ServiceFinding("1", kDrugA, kIngredientA, "20", "B", "중복", c.managementNo)}));
    m_service.Script().On("N0300", Reply::Status('3'));
    int code = -1;
    RunClient([&] {
      Objects o = Connect();
      ASSERT_EQ(Code(o.client, u"Check", {o.prescription, o.results}), 0);
      EXPECT_EQ(Code(o.results, u"AddReport", {int32_t{1}, u"", kReason}), 0);
      // The mode is set only after the check, so the check reaches the service in every case and
      // only the report differs.
      net::g_bUnsentMode = c.unsentMode;
      code = Code(o.client, u"Report", {o.prescription, o.results});
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(StoredChecks(), std::vector<std::string>{c.stored});
  }
}

TEST_F(ClientRequestsTest, MprscCancelInAndOutOfUnsentMode) {
  // A check kept for later, then unsent mode left again.
  m_service.Script().On("N0100", Reply::Status('3'));
  RunClient([&] {
    Objects o = Connect();
    ASSERT_EQ(Code(o.client, u"Check", {o.prescription, o.results}), 0);
  });
  ASSERT_EQ(StoredChecks().size(), 1u);

  // Each cancellation runs its own session; the padded " M " and " 취소 " arguments show in the last
  // request that fields are trimmed before sending.
  auto cancel = [&](const char16_t* grantNo) {
    int code = -1;
    RunClient([&] {
      Objects o = Connect();
      code = Code(o.client, u"MprscCancel",
                  {u" M ", u"8005121234567", u"20261212", u"11111111", grantNo, u"M1", u" 취소 ", u""});
    });
    return code;
  };
  // In unsent mode only a prescription with a word kept here can be cancelled: the cancellation is
  // kept in that word's place, to be sent later (the service may hold a version sent before); nothing
  // is sent now.
  net::g_bUnsentMode = true;
  // 2026121200009 has nothing stored here, so it is refused; 2026121200001 is the grant number of
  // the check stored above.
  EXPECT_EQ(cancel(u"2026121200009"), 16028);
  EXPECT_EQ(cancel(u"2026121200001"), 0);
  // The stored check is replaced by the kept cancellation.
  EXPECT_TRUE(StoredChecks().empty());
  EXPECT_EQ(KeptCancels(), std::vector<std::string>{"2026121200001"});
  EXPECT_TRUE(m_service.Script().Received("N0500").empty());

  // Out of unsent mode the service decides; 53002 (not known there) is no failure when a word was
  // kept here, which then goes.
  net::g_bUnsentMode = false;
  // Every N0500 from now on fails with 53002 until the script is changed below.
  m_service.Script().On("N0500", Reply::Failure("53002", "x"));
  // Nothing kept for this grant number, so the service's 53002 is returned as is.
  EXPECT_EQ(cancel(u"2026121200009"), 53002);
  // A kept cancellation exists, so 53002 is ignored, 0 is returned and the kept cancellation is
  // dropped.
  EXPECT_EQ(cancel(u"2026121200001"), 0);
  EXPECT_TRUE(KeptCancels().empty());
  m_service.Script().On("N0100", Reply::Status('3'));
  RunClient([&] {
    Objects o = Connect();
    ASSERT_EQ(Code(o.client, u"Check", {o.prescription, o.results}), 0);
  });
  // The status '3' reply turned unsent mode on again; it is cleared so the next cancellation goes
  // to the service.
  net::g_bUnsentMode = false;
  ASSERT_EQ(StoredChecks().size(), 1u);
  // The service still answers 53002, but a stored check counts as something kept here, so it is
  // dropped and 0 returned.
  EXPECT_EQ(cancel(u"2026121200001"), 0);
  EXPECT_TRUE(StoredChecks().empty());
  m_service.Script().On("N0500", Reply::Status('0'));
  EXPECT_EQ(cancel(u"2026121200001"), 0);

  const auto sent = m_service.Script().Received("N0500");
  // Four requests: those at 232, 233, 242 and 245; the calls made in unsent mode sent nothing.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3].tables.at(0).at(0),
            (std::vector<std::string>{"M", "8005121234567", "20261212", "11111111", "2026121200001", "M1",
                                      plat::Utf8ToCp949("취소"), ""}));
}

// Each case breaks one field of an otherwise valid cancellation and expects that field's code,
// together with the matching LastErrorMsg.
TEST_F(ClientRequestsTest, MprscCancelValidatesBeforeAnything) {
  const struct {
    std::vector<std::u16string> args;
    int code;
  } cases[] = {
      {{u"X", u"8005121234567", u"20261212", u"11111111", u"2026121200001", u"M1", u"", u""}, 13019},
      {{u"M", u"800512123456", u"20261212", u"11111111", u"2026121200001", u"M1", u"", u""}, 13000},
      {{u"M", u"8005121234567", u"20261312", u"11111111", u"2026121200001", u"M1", u"", u""}, 13022},
      {{u"P", u"8005121234567", u"20261212", u"11111111", u"2026121200001", u"M1", u"", u"1234"}, 13037},
      {{u"M", u"8005121234567", u"20261212", u"11111111",
        u"2026121200\x10"
        u"01",
        u"M1", u"", u""},
       13002},
      {{u"M", u"8005121234567", u"20261212", u"11111111", u"2026121200001", u"M9", u"", u""}, 13013},
      {{u"M", u"8005121234567", u"20261212", u"11111111", u"2026121200001", u"M1",
        u"a\x01"
        u"b",
        u""},
       13064},
      {{u"M", u"8005121234567", u"20261212", u"11111111", u"2026121200001", u"M1", u"\x10", u""}, 13064},
      {{u"M", u"8005121234567", u"20261212", u"11111111", u"2026121200001", u"M1", std::u16string(101, u'가'),
        u""},
       13014},
      {{u"M", u"8005121234567", u"20261212", u"11111111", u"2026121200001", u"M1", u"", u"\x10"}, 13037},
  };
  // SCOPED_TRACE takes the expected code, since several cases share a code and the trace shows
  // which one failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    int code = -1;
    std::u16string lastError;
    RunClient([&] {
      Objects o = Connect();
      std::vector<Variant> args(c.args.begin(), c.args.end());
      code = Code(o.client, u"MprscCancel", args);
      lastError = Text(o.client, u"LastErrorMsg");
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(lastError, ErrorText(c.code));
  }
  // No case reaches the service: all validation happens before any message is built.
  EXPECT_EQ(m_service.Script().Count(), 0u);
}

// Both grant numbers are checked for length and characters; the last case shows the old one may
// hold letters as long as it has thirteen characters.
TEST_F(ClientRequestsTest, MprscGrantNoUpdateRules) {
  const struct {
    std::vector<std::u16string> args;
    int code;
  } cases[] = {
      {{u"800512123456", u"20261212", u"11111111", u"2026121200001", u"2026121200002"}, 13000},
      {{u"8005121234567", u"2026121", u"11111111", u"2026121200001", u"2026121200002"}, 13022},
      {{u"8005121234567", u"20261212", u"1111111A", u"2026121200001", u"2026121200002"}, 13001},
      {{u"8005121234567", u"20261212", u"11111111", u"202612120001", u"2026121200002"}, 13002},
      {{u"8005121234567", u"20261212", u"11111111", u"2026121200001", u"202612120002"}, 13002},
      {{u"8005121234567", u"20261212", u"11111111", u"2026121200001",
        u"20261212\x01"
        u"0002"},
       13002},
      {{u"8005121234567", u"20261212", u"11111111", u"ABCDEFGHIJKLM", u"2026121200002"}, 0},  // letters pass
  };
  // Only the last case passes validation, so exactly one N1200 is expected below.
  m_service.Script().On("N1200", Reply::Status('0'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    int code = -1;
    RunClient([&] {
      Objects o = Connect();
      // The fields are sent in argument order, as the expected row below shows.
      code = Code(o.client, u"MprscGrantNoUpdate", std::vector<Variant>(c.args.begin(), c.args.end()));
    });
    EXPECT_EQ(code, c.code);
  }
  const auto sent = m_service.Script().Received("N1200");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tables.at(0).at(0), (std::vector<std::string>{"8005121234567", "20261212", "11111111",
                                                                  "ABCDEFGHIJKLM", "2026121200002"}));
}

TEST_F(ClientRequestsTest, GetHelpMessageJoinsTheRowsOfTheReply) {
  // Keeps status '0' but replaces the body with raw bytes, so the client's decoding of an unusual
  // row can be tested.
  const auto RawReply = [](std::string body) {
    Reply reply = Reply::Status('0');
    reply.rawBody = std::move(body);
    return reply;
  };
  const struct {
    Reply reply;
    std::u16string text;
  } cases[] = {
      {Reply::Status('0', {WireTable{{"A", "B"}, {"C", "D"}}}), u"A B \nC D \n"},
      // A last row that ends early: the message codec reads its missing field as empty.
      {RawReply(std::string("\x01"
                            "00202"
                            "A\x10"
                            "B\x10"
                            "C\x10"
                            "\x01")),
       u"A B \nC  \n"},
      {Reply::Status('0', {WireTable{{plat::Utf8ToCp949("도움말")}}}), u"도움말 \n"},
      {Reply::Status('0', {WireTable{{"A"}}, WireTable{{"B"}}}), u""},  // two tables
      {Reply::Failure("31000", "x"), u""},
  };
  // Every case sends a request, including those whose text comes back empty, so five requests are
  // expected.
  for (const auto& c : cases) {
    m_service.Script().On("N0900", c.reply);
    std::u16string text;
    RunClient([&] {
      Objects o = Connect();
      text = Invoke(o.client, u"GetHelpMessage", {int32_t{13001}}).BStr();
    });
    EXPECT_EQ(text, c.text);
  }
  const auto sent = m_service.Script().Received("N0900");
  ASSERT_EQ(sent.size(), 5u);
  // The help code is sent as its decimal text in the first field.
  EXPECT_EQ(sent[0].tables.at(0).at(0), std::vector<std::string>{"13001"});
}

TEST_F(ClientRequestsTest, CheckSWVersionSendsTheSequenceOfThisInstitutionOnly) {
  // The version is split on dots and its first three parts padded on the left to widths 4, 2 and
  // 2; "1.0" gives "   1", " 0" and an empty day, so the result is always eight characters.
  EXPECT_EQ(check::CClient::VersionDate("2013.7.1.0"), "2013 7 1");
  EXPECT_EQ(check::CClient::VersionDate("1.0"), "   1 0  ");

  // A volatile registry, so the stored Seq value lives only for this test.
  plat::Registry registry(plat::RegistryStore::Volatile);
  // The service answers with a new Seq value that the client must write back.
  m_service.Script().On("N1600", Reply::Status('0', {WireTable{{"11111111-0042", "x"}}}));
  const struct {
    const char* stored;
    const char* sent;
  } cases[] = {
      {"11111111-0007", "11111111-0007"},
      {" 1111111 -0007", ""},  // its first eight characters, trimmed, are not the code
      {"22222222-0007", ""},
  };
  // Seq is sent only when its first eight characters, trimmed, equal the institution code;
  // otherwise an empty field goes in its place.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(registry.SetString("SOFTWARE\\Quva\\TARVENIX", "Seq", c.stored));
    int code = -1;
    RunClient([&] {
      Objects o = Connect();
      code = Code(o.client, u"CheckSWVersion", {u"11111111", u"v2.1"});
    });
    EXPECT_EQ(code, 0);
    auto row = m_service.Script().Received("N1600").back().tables.at(0).at(0);
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[1].size(), 8u);  // the program's version date
    // The date depends on the program's own version, so only its length is checked before the
    // field is blanked for the comparison.
    row[1].clear();
    EXPECT_EQ(row, (std::vector<std::string>{"11111111", "", "v2.1", c.sent, "0", "0"}));
    // The service's value is written back in every case, including those that sent nothing.
    EXPECT_EQ(registry.GetString("SOFTWARE\\Quva\\TARVENIX", "Seq"),
              "11111111-0042");  // the service's new value
  }

  // Failures are shown to the user.
  m_service.Script().On("N1600", Reply::Failure("31000", plat::Utf8ToCp949("거부")));
  int code = -1;
  int invalid = -1;
  RunClient([&] {
    Objects o = Connect();
    // Seven digits are refused with 13001 before anything is sent.
    invalid = Code(o.client, u"CheckSWVersion", {u"1111111", u"v2.1"});
    code = Code(o.client, u"CheckSWVersion", {u"11111111", u"v2.1"});
  });
  EXPECT_EQ(invalid, 13001);
  EXPECT_EQ(code, 31000);
  // Both the client's own refusal and the service's failure are shown to the user through the
  // shell, as code and text.
  EXPECT_EQ(m_shell.messages, (std::vector<std::string>{"오류코드:13001, 요양기관기호가 올바르지 않습니다.",
                                                        "오류코드:31000, 거부"}));
}

TEST_F(ClientRequestsTest, CheckIoHspDailySendsTheHeaderAndTheMedicines) {
  m_service.Script().On("N0130", Reply::Status('0'));
  // Properties that make the prescription a valid inpatient daily check; each case starts from
  // these or replaces them.
  const std::vector<std::pair<const char16_t*, std::u16string>> daily = {
      {u"OrgPrscPresDt", u"20261201"}, {u"OrgMprscGrantNo", u"2026120100001"}, {u"OrgMrgNo", u"12345678"}};
  const struct {
    std::vector<std::pair<const char16_t*, std::u16string>> overrides;
    bool clear;
    int code;
  } cases[] = {
      {daily, true, 16009},
      {{{u"OrgMrgNo", u"1234"}, {u"OrgPrscPresDt", u"20261201"}, {u"OrgMprscGrantNo", u"2026120100001"}},
       false,
       13057},
      {daily, false, 0},
  };
  // Cleared medicines give 16009 and a four-digit OrgMrgNo gives 13057; only the last case is
  // sent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    int code = -1;
    RunClient([&] {
      Objects o = Connect(c.overrides);
      if (c.clear)
        Invoke(o.prescription, u"ClearMedicine");
      code = Code(o.client, u"CheckIoHspDaily", {o.prescription});
    });
    EXPECT_EQ(code, c.code);
  }
  const auto sent = m_service.Script().Received("N0130");
  ASSERT_EQ(sent.size(), 1u);
  // The request has a ten-field header table and a medicine table with two rows of twelve fields,
  // one row per sample medicine.
  ASSERT_EQ(sent[0].tables.size(), 2u);
  EXPECT_EQ(sent[0].tables[0].at(0).size(), 10u);
  EXPECT_EQ(sent[0].tables[1].size(), 2u);
  EXPECT_EQ(sent[0].tables[1].at(0).size(), 12u);
}

// Without a display no result window opens: the check, the class that always shows the window and the
// infectious-disease check answer as with the window switched off, and the billing program reports the
// reasons itself.
TEST_F(ClientRequestsTest, WithoutADisplayTheChecksAnswerAsWithTheWindowSwitchedOff) {
  // The standard window is configured, but the no-display host stands in for the window so none
  // can open.
  Reconfigure("Standard_Result_Window=1\n");
  check::NoDisplayResultWindows noDisplay;
  check::SetResultWindowHost(&noDisplay);
  PairRule("B");
  m_service.Script().On("N0100", EchoFindings());
  m_service.Script().On("N0300", Reply::Status('0'));
  m_service.Script().On(
      "N1500",
      Reply::Status('2', {WireTable{ServiceFinding("1", kDrugA, kIngredientA, "30", "B", "감염병 확인")}}));
  const struct {
    const char16_t* member;
    std::u16string classCode;
    std::vector<std::string> findings;
  } checks[] = {{u"Check", u"01", {"L B 병용금기 시험"}},
                {u"Check", u"84", {"L B 병용금기 시험"}},
                {u"ParticularDiseaseCheck", u"84", {"S B 감염병 확인"}}};
  // The plain check under classes "01" and "84" and the infectious-disease check under "84" all
  // return 0 with their findings intact.
  for (const auto& c : checks) {
    int code = -1;
    std::vector<std::string> findings;
    RunClient([&] {
      Objects o = Connect({{u"PrscClCode", c.classCode}, {u"MprscIssueAdmin", u"11811111"}});
      code = Code(o.client, c.member, {o.prescription, o.results});
      findings = Findings(o.results);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(findings, c.findings);
  }
  // No check sends a report on its own when no window could be shown.
  EXPECT_TRUE(m_service.Script().Received("N0300").empty());
  size_t notShown = 0;
  for (const auto& entry : m_log->entries)
    notShown += entry.message == "no display: the result window was not shown";
  // One log entry per check that would have shown a window.
  EXPECT_EQ(notShown, 3u);

  int reported = -1;
  // With no display, Report works under the standard-window setting, where it otherwise returns
  // 16020.
  RunClient([&] {
    Objects o = Connect();
    ASSERT_EQ(Code(o.client, u"Check", {o.prescription, o.results}), 0);
    ASSERT_EQ(Code(o.results, u"AddReport", {int32_t{1}, u"", kReason}), 0);
    reported = Code(o.client, u"Report", {o.prescription, o.results});
  });
  EXPECT_EQ(reported, 0);
  EXPECT_EQ(m_service.Script().Received("N0300").size(), 1u);
  // The host is reset so later tests use the fixture's window double again.
  check::SetResultWindowHost(nullptr);
}

TEST_F(ClientRequestsTest, ParticularDiseaseCheck) {
  m_service.Script().On(
      "N1500",
      Reply::Status('2', {WireTable{ServiceFinding("1", kDrugA, kIngredientA, "30", "B", "감염병 확인")}}));
  const struct {
    std::u16string licence;
    std::string sent;
  } licences[] = {{u"", "000000"}, {u"1234567", "000000"}, {u"123456", "123456"}};
  for (const auto& l : licences) {
    int code = -1;
    std::vector<std::string> findings;
    RunClient([&] {
      Objects o = Connect({{u"DrLicNo", l.licence}});
      code = Code(o.client, u"ParticularDiseaseCheck", {o.prescription, o.results});
      findings = Findings(o.results);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(findings, std::vector<std::string>{"S B 감염병 확인"});
    EXPECT_EQ(m_service.Script().Received("N1500").back().tables.at(0).at(0),
              (std::vector<std::string>{"8005121234567", "11111111", l.sent, "0"}));
  }
  // The default class shows no window even though the service answered with a finding.
  EXPECT_TRUE(m_windows.shown.empty());

  // Class "84" shows the window for the infectious disease; closing it is the answer.
  m_windows.answer = 2;
  int code = -1;
  RunClient([&] {
    Objects o = Connect({{u"PrscClCode", u"84"}});
    code = Code(o.client, u"ParticularDiseaseCheck", {o.prescription, o.results});
  });
  EXPECT_EQ(code, 16025);
  ASSERT_EQ(m_windows.shown.size(), 1u);
  EXPECT_TRUE(m_windows.shown[0].request.infectiousDisease);
  EXPECT_EQ(m_windows.shown[0].request.residentNo, u"");
  // Class "84" is passed to the window as 4, with an empty resident number.
  EXPECT_EQ(m_windows.shown[0].request.classCode, 4);

  // A reply with two tables is refused with 16012.
  m_service.Script().On("N1500", Reply::Status('2', {WireTable{}, WireTable{}}));
  int twoTables = -1;
  int invalid = -1;
  RunClient([&] {
    Objects o = Connect();
    twoTables = Code(o.client, u"ParticularDiseaseCheck", {o.prescription, o.results});
    // An eleven-digit resident number is refused with 13000 before anything is sent.
    Objects bad = Connect({{u"JuminNo", u"80051212345"}});
    invalid = Code(bad.client, u"ParticularDiseaseCheck", {bad.prescription, bad.results});
  });
  EXPECT_EQ(twoTables, 16012);
  EXPECT_EQ(invalid, 13000);
}

// Cancel returns 9999 with the undefined-code message, MprscInformation returns 16020 with its own
// message, and SendGenericSubstitution returns 0.
TEST_F(ClientRequestsTest, MembersThatDoNothing) {
  int cancel = -1, information = -1, substitution = -1;
  std::u16string afterCancel, afterInformation;
  RunClient([&] {
    Objects o = Connect();
    cancel = Code(o.client, u"Cancel", {o.prescription, u"1", u"x", u"y"});
    afterCancel = Text(o.client, u"LastErrorMsg");
    information = Code(o.client, u"MprscInformation", {o.prescription, u"a", u"b", u"c", u"d"});
    afterInformation = Text(o.client, u"LastErrorMsg");
    substitution = Code(o.client, u"SendGenericSubstitution", {o.prescription});
  });
  EXPECT_EQ(cancel, 9999);
  EXPECT_EQ(afterCancel, u"정의되지 않은 에러 코드 입니다. 9999");
  EXPECT_EQ(information, 16020);
  EXPECT_EQ(afterInformation, u"지원하지 않는 기능입니다.");
  EXPECT_EQ(substitution, 0);
  // None of these three members sends anything to the service.
  EXPECT_EQ(m_service.Script().Count(), 0u);
}

}  // namespace
