// The check path of the client object, driven as the billing software drives it: through the bus and
// the client library, against the fake service, with the local engine on a reference database of one
// pair rule.
#include <gtest/gtest.h>

#include <filesystem>

#include "automation/dbus/BusNames.h"
#include "check/objects/Client.h"
#include "core/reasons/ReasonInfo.h"
#include "tests/check/ClientTestSupport.h"

namespace {

using automation::ObjectRef;
using automation::Variant;
using tvxtest::EchoFindings;
using tvxtest::Reply;
using tvxtest::ServiceFinding;
using tvxtest::WireTable;

class ClientCheckPathTest : public tvxtest::ClientBusTest {
 protected:
  static constexpr int kClosedPort = 1;  // nothing listens there: the connect is refused

  // Runs one member on a fresh set of objects and keeps what the billing program would read.
  struct Outcome {
    int code = -1;
    bool savedLocal = false;
    std::u16string lastError;
    std::vector<std::string> findings;
    int medicnt = -1;
  };
  Outcome RunCheck(const char16_t* member = u"Check",
                   const std::vector<std::pair<const char16_t*, std::u16string>>& overrides = {}) {
    Outcome out;
    RunClient([&] {
      Objects o = Connect(overrides);
      out.code = Code(o.client, member, {o.prescription, o.results});
      out.savedLocal = Invoke(o.client, u"SavedLocal").Bool();
      out.lastError = Text(o.client, u"LastErrorMsg");
      out.findings = Findings(o.results);
      out.medicnt = Invoke(o.results, u"Medicnt").I4();
    });
    return out;
  }
  std::u16string ErrorText(int code) { return plat::Utf8ToUtf16(net::GetErrorText(code)); }
};

TEST_F(ClientCheckPathTest, FindingsOfTheLocalChecksAndOfTheServiceFillTheResultSet) {
  PairRule("B");
  m_service.Script().On("N0100",
                        EchoFindings({ServiceFinding("1", kDrugA, kIngredientA, "20", "B", "효능군 중복")}));
  const Outcome out = RunCheck();
  EXPECT_EQ(out.code, 0);
  EXPECT_FALSE(out.savedLocal);
  EXPECT_EQ(out.lastError, u"성공");
  EXPECT_EQ(out.findings, (std::vector<std::string>{"L B 병용금기 시험", "S B 효능군 중복"}));
  EXPECT_EQ(out.medicnt, 2);
  const auto received = m_service.Script().Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].msgCode, "N0100");
  EXPECT_EQ(received[0].envelopedFlag, 'F');  // the broker gets plain bodies
  ASSERT_EQ(received[0].tables.size(), 3u);
  EXPECT_EQ(received[0].tables[1].size(), 2u);  // two medicines
  ASSERT_EQ(received[0].tables[2].size(), 1u);  // the local finding travels with the request
  EXPECT_EQ(received[0].tables[2][0].size(), 41u);
  EXPECT_TRUE(StoredChecks().empty());
  EXPECT_FALSE(net::g_bUnsentMode);
}

TEST_F(ClientCheckPathTest, TheFirstStepOnlyChecksLocallyAndSendsNothing) {
  PairRule("C");
  const Outcome out = RunCheck(u"CheckOnlyFirstStep");
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.findings, std::vector<std::string>{"L C 병용금기 시험"});
  EXPECT_EQ(m_service.Script().Count(), 0u);
  EXPECT_TRUE(m_windows.shown.empty());

  // A local failure still fills the result set, and is the answer: without reference data yet, that
  // the sync is to bring it.
  m_ref.reset();
  std::filesystem::remove(core::g_cfgDur->m_strRefDbPathUtf8);
  const Outcome broken = RunCheck(u"CheckOnlyFirstStep");
  EXPECT_EQ(broken.code, 12005);
  EXPECT_EQ(broken.lastError, ErrorText(12005));
  EXPECT_TRUE(broken.findings.empty());
}

TEST_F(ClientCheckPathTest, PrescriptionRulesBeforeAnythingIsChecked) {
  PairRule("B");
  const struct {
    const char16_t* classCode;
    const char16_t* issuer;
    int code;
    const char16_t* date = u"20261212";
  } cases[] = {
      {u"03", u"11111111", 13050},
      {u"04", u"11111111", 13051},
      {u"84", u"11111111", 13051},
      {u"03", u"1", 13050},
      {u"04", u"11", 13051},       // one or two characters: no '8' in third place
      {u"01", u"1111111", 13001},  // the plain validation follows
      {u"01", u"11111111", 13022, u"20261301"},
      // The date is the check date of these classes too: one that is no date checks nothing.
      {u"03", u"11811111", 13022, u"20261301"},
      {u"04", u"11811111", 13022, u"20261301"},
      {u"84", u"11811111", 13022, u"2026121"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(c.classCode) + " " + plat::Utf16ToUtf8(c.issuer) + " " +
                 plat::Utf16ToUtf8(c.date));
    const std::vector<std::pair<const char16_t*, std::u16string>> fields = {
        {u"PrscClCode", c.classCode}, {u"MprscIssueAdmin", c.issuer}, {u"PrscPresDt", c.date}};
    for (const char16_t* member : {u"Check", u"CheckOnlyFirstStep"}) {
      const Outcome out = RunCheck(member, fields);
      EXPECT_EQ(out.code, c.code) << plat::Utf16ToUtf8(member);
      EXPECT_EQ(out.lastError, ErrorText(c.code));
      EXPECT_TRUE(out.findings.empty());
    }
  }
  EXPECT_EQ(m_service.Script().Count(), 0u);

  int noMedicine = -1;
  int noResultSet = -1;
  std::vector<std::string> findings;
  RunClient([&] {
    Objects o = Connect();
    Invoke(o.prescription, u"ClearMedicine");
    noMedicine = Code(o.client, u"Check", {o.prescription, o.results});
    findings = Findings(o.results);
    noResultSet = Code(o.client, u"Check", {o.prescription, Variant(automation::ObjectRef())});
  });
  EXPECT_EQ(noMedicine, 16009);
  EXPECT_TRUE(findings.empty());
  EXPECT_EQ(noResultSet, 16013);
}

// Every listed failure stores the check, turns unsent mode on, arms the resend timer and answers 0.
TEST_F(ClientCheckPathTest, EachListedFailureKeepsTheCheckForLater) {
  struct Case {
    std::string name;
    Reply reply;
    int port;
    std::string kept;
  };
  std::vector<Case> cases = {
      {"refused connect", Reply::Status('0'), kClosedPort, "12001"},
      {"service unavailable", Reply::Status('3'), -1, "16004"},
      {"unknown status", Reply::Status('9'), -1, "16005"},
      {"failure without a code", Reply::Status('1', {WireTable{{"33001"}}}), -1, "12011"},
  };
  for (const int code : check::CClient::kUnsentFailureCodes)
    cases.push_back({"server " + std::to_string(code), Reply::Failure(std::to_string(code), "서버 오류"), -1,
                     plat::FormatC("%05d", code)});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reconfigure("", c.port);
    m_service.Script().On("N0100", c.reply);
    net::g_bUnsentMode = false;
    m_shell.resendPeriods.clear();
    ResetLocalDatabase();

    const Outcome out = RunCheck();
    EXPECT_EQ(out.code, 0);
    EXPECT_TRUE(out.savedLocal);
    EXPECT_EQ(out.lastError, u"성공");
    EXPECT_TRUE(net::g_bUnsentMode);
    EXPECT_EQ(m_shell.resendPeriods, std::vector<unsigned>{7u * 60000u});
    EXPECT_EQ(StoredChecks(), std::vector<std::string>{c.kept + " Y D"});  // no local finding: mark "Y"
    EXPECT_EQ(net::g_strUnsentErrCode.Get(), c.kept);
    EXPECT_EQ(net::svrError, 0);
  }
}

TEST_F(ClientCheckPathTest, InUnsentModeChecksAreStoredWithoutSendingAndTestsAreStillSent) {
  m_service.Script().On("N0100", Reply::Failure("33002", "x"));
  EXPECT_EQ(RunCheck().code, 0);
  ASSERT_TRUE(net::g_bUnsentMode);
  m_service.Script().On("N0100", EchoFindings());

  // A second prescription: stored at once, carrying the failure that entered the mode.
  const Outcome second = RunCheck(u"Check", {{u"MprscGrantNo", u"2026121200002"}});
  EXPECT_EQ(second.code, 0);
  EXPECT_TRUE(second.savedLocal);
  EXPECT_EQ(m_service.Script().Codes(), std::vector<std::string>{"N0100"});
  EXPECT_EQ(StoredChecks(), (std::vector<std::string>{"33002 Y D", "33002 Y D"}));

  // The same prescription checked again replaces its stored copy.
  EXPECT_EQ(RunCheck().code, 0);
  EXPECT_EQ(StoredChecks().size(), 2u);

  m_service.Script().On("N0200", EchoFindings());
  const Outcome test = RunCheck(u"Test");
  EXPECT_EQ(test.code, 0);
  EXPECT_FALSE(test.savedLocal);
  EXPECT_EQ(m_service.Script().Codes(), (std::vector<std::string>{"N0100", "N0200"}));
  EXPECT_FALSE(net::g_bUnsentMode);  // any answer of the service ends the mode
  EXPECT_EQ(StoredChecks().size(), 2u);
}

TEST_F(ClientCheckPathTest, AFailedTestTurnsUnsentModeOnWithoutStoringAnything) {
  m_service.Script().On("N0200", Reply::Status('3'));
  const Outcome out = RunCheck(u"Test");
  EXPECT_EQ(out.code, 0);
  EXPECT_TRUE(out.savedLocal);
  EXPECT_TRUE(net::g_bUnsentMode);
  EXPECT_EQ(m_shell.resendPeriods.size(), 1u);
  EXPECT_TRUE(StoredChecks().empty());
  // The test is marked as such on the wire.
  const auto received = m_service.Script().Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].tables.at(0).at(0).back(), "T");
}

TEST_F(ClientCheckPathTest, UnlistedFailuresAreAnsweredAndNothingIsKept) {
  const struct {
    Reply reply;
    int code;
    std::u16string text;
  } cases[] = {
      {Reply::Failure("31000", plat::Utf8ToCp949("처방 오류")), 31000,
       u"처방 오류"},  // the server's own code and text
      {Reply::Failure("0", "x"), 16003, u"x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    m_service.Script().On("N0100", c.reply);
    const Outcome out = RunCheck();
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(out.lastError, c.text);
    EXPECT_FALSE(out.savedLocal);
    EXPECT_FALSE(net::g_bUnsentMode);
  }
  EXPECT_TRUE(StoredChecks().empty());
  EXPECT_TRUE(m_shell.resendPeriods.empty());

  // An earlier server failure does not make a later failure of another kind look listed.
  net::svrError = 33001;
  Reconfigure("", 0);  // no endpoint
  const Outcome stale = RunCheck();
  EXPECT_EQ(stale.code, 11001);
  EXPECT_FALSE(stale.savedLocal);
  EXPECT_FALSE(net::g_bUnsentMode);
  EXPECT_TRUE(StoredChecks().empty());
}

TEST_F(ClientCheckPathTest, AForbiddenLocalFindingIsNeverKeptForLater) {
  PairRule("C");
  m_service.Script().On("N0100", Reply::Status('3'));
  const Outcome out = RunCheck();
  EXPECT_EQ(out.code, 0);
  EXPECT_FALSE(out.savedLocal);
  EXPECT_FALSE(net::g_bUnsentMode);
  EXPECT_TRUE(StoredChecks().empty());
  EXPECT_EQ(out.findings, std::vector<std::string>{"L C 병용금기 시험"});
}

TEST_F(ClientCheckPathTest, ACheckThatCannotBeStoredIsNotReportedAsSaved) {
  std::filesystem::remove(core::g_cfgDur->m_strLocalDbPathUtf8);
  std::filesystem::create_directory(core::g_cfgDur->m_strLocalDbPathUtf8);  // no database can live here
  m_service.Script().On("N0100", Reply::Status('3'));
  const Outcome out = RunCheck();
  EXPECT_EQ(out.code, 11003);
  EXPECT_EQ(out.lastError, ErrorText(11003));
  EXPECT_FALSE(out.savedLocal);
  EXPECT_FALSE(net::g_bUnsentMode);
  EXPECT_TRUE(m_shell.resendPeriods.empty());

  net::g_bUnsentMode = true;
  const Outcome inMode = RunCheck();
  EXPECT_EQ(inMode.code, 11003);
  EXPECT_FALSE(inMode.savedLocal);
}

// Notes beside the store that cannot be read (here a folder in their place) never stop a check from
// being kept for later: the service cannot be reached, so the check is stored and answered 0, in unsent
// mode too; the log names the notes' file with what to do.
TEST_F(ClientCheckPathTest, NotesThatCannotBeReadDoNotStopAChecksBeingKept) {
  const std::string notes =
      std::filesystem::path(core::g_cfgDur->m_strLocalDbPathUtf8).parent_path() / "tarvenix-withdrawn.db";
  std::filesystem::create_directory(notes);
  m_service.Script().On("N0100", Reply::Status('3'));
  const Outcome out = RunCheck();
  EXPECT_EQ(out.code, 0);
  EXPECT_TRUE(out.savedLocal);
  EXPECT_TRUE(net::g_bUnsentMode);
  const Outcome again = RunCheck(u"Check", {{u"MprscGrantNo", u"2026121200002"}});
  EXPECT_EQ(again.code, 0);
  EXPECT_TRUE(again.savedLocal);
  EXPECT_EQ(StoredChecks().size(), 2u);
  bool named = false;
  for (const auto& e : m_log->entries)
    named |= e.level == core::LOG_ERROR && e.message.find(notes) != std::string::npos;
  EXPECT_TRUE(named) << "the log names " << notes;
}

// A reply with findings replaces the request's findings, the local ones too: it must carry one table
// of findings, or the check would answer success with none.
TEST_F(ClientCheckPathTest, AReplyWithFindingsMustCarryExactlyOneTableOfFindings) {
  PairRule("B");
  auto table = [](int rows, int columns) {
    return WireTable(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(columns), "x"));
  };
  const struct {
    const char* name;
    Reply reply;
    int code;
    std::vector<std::string> findings;
  } cases[] = {
      {"two tables", Reply::Status('2', {WireTable{}, WireTable{}}), 16012, {}},
      {"rows of 40 fields", Reply::Status('2', {table(200, 40)}), 16012, {}},
      {"rows of 99 fields", Reply::Status('2', {table(999, 99)}), 16012, {}},
      {"rows of 41 fields",
       EchoFindings({ServiceFinding("1", kDrugA, kIngredientA, "20", "B", "중복")}),
       0,
       {"L B 병용금기 시험", "S B 중복"}},
      // Another status keeps the local findings.
      {"status 0 with two tables", Reply::Status('0', {WireTable{}, WireTable{}}), 0, {"L B 병용금기 시험"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_service.Script().On("N0100", c.reply);
    const Outcome out = RunCheck();
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(out.lastError, ErrorText(c.code));
    EXPECT_EQ(out.findings, c.findings);
    EXPECT_FALSE(out.savedLocal);
    EXPECT_FALSE(net::g_bUnsentMode) << "a malformed reply is an answer of the service";
    EXPECT_TRUE(StoredChecks().empty());
  }
}

TEST_F(ClientCheckPathTest, Class84IsSentAs04AndShowsTheWindowWhoseAnswerDecides) {
  PairRule("B");
  m_service.Script().On("N0100", EchoFindings());
  m_service.Script().On("N0300", Reply::Status('0'));
  m_windows.edit = [](check::C점검결과모음& results) {
    results.list.GetHead()->check.RS_CD = "1";
    results.list.GetHead()->check.RS_TXT = plat::Utf8ToCp949("환자 상태 확인");
  };
  const std::vector<std::pair<const char16_t*, std::u16string>> class84 = {{u"PrscClCode", u"84"},
                                                                           {u"MprscIssueAdmin", u"11811111"}};
  std::u16string classAfter;
  int code = -1;
  RunClient([&] {
    Objects o = Connect(class84);
    code = Code(o.client, u"Check", {o.prescription, o.results});
    classAfter = Text(o.prescription, u"PrscClCode");
  });
  EXPECT_EQ(code, 16023);
  EXPECT_EQ(classAfter, u"04");
  ASSERT_EQ(m_windows.shown.size(), 1u);
  EXPECT_EQ(m_windows.shown[0].request.classCode, 4);
  EXPECT_EQ(m_windows.shown[0].findings, 1);
  EXPECT_EQ(m_windows.shown[0].request.residentNo, u"8005121234567");
  EXPECT_EQ(m_windows.shown[0].request.licenseNo, u"54321");  // the dispensing licence stands in
  EXPECT_EQ(m_windows.shown[0].request.requestKind, "M");
  EXPECT_FALSE(m_windows.shown[0].request.test);
  EXPECT_FALSE(m_windows.shown[0].request.infectiousDisease);

  const auto received = m_service.Script().Received();
  ASSERT_EQ(received.size(), 2u);
  const size_t classField = tvxtest::HeaderFieldIndex(&core::C처방전정보::PRSC_CPMD_CL_CD);
  const size_t issuerField = tvxtest::HeaderFieldIndex(&core::C처방전정보::PRSC_ADM_SYM);
  EXPECT_EQ(received[0].tables[0][0][classField], "04");
  EXPECT_EQ(received[0].tables[0][0][issuerField], "22822222");
  EXPECT_EQ(received[1].msgCode, "N0300");
  EXPECT_EQ(received[1].tables[0][0].back(), "Y");  // the request mark of a reason report
  ASSERT_EQ(received[1].tables.at(2).size(), 1u);
  EXPECT_EQ(plat::Cp949ToUtf8(received[1].tables[2][0][14]), "환자 상태 확인");  // RS_TXT

  // Closed without confirming: nothing more is sent.
  m_windows.answer = 2;
  RunClient([&] {
    Objects o = Connect(class84);
    code = Code(o.client, u"Check", {o.prescription, o.results});
  });
  EXPECT_EQ(code, 16025);
  EXPECT_EQ(m_service.Script().Count(), 3u);

  // No window host: nothing can be confirmed.
  check::SetResultWindowHost(nullptr);
  RunClient([&] {
    Objects o = Connect(class84);
    code = Code(o.client, u"Check", {o.prescription, o.results});
  });
  EXPECT_EQ(code, 16025);
}

TEST_F(ClientCheckPathTest, WithTheStandardWindowAReplyWithoutFindingsShowsNothing) {
  Reconfigure("Standard_Result_Window=1\n");
  m_service.Script().On("N0100", EchoFindings());
  EXPECT_EQ(RunCheck().code, 0);
  EXPECT_TRUE(m_windows.shown.empty());

  // A reason report stored in unsent mode after the window still counts as reported.
  PairRule("B");
  net::g_bUnsentMode = false;
  m_service.Script().On("N0300", Reply::Status('3'));
  const Outcome out = RunCheck();
  EXPECT_EQ(out.code, 16023);
  EXPECT_TRUE(out.savedLocal);
  EXPECT_EQ(StoredChecks(), std::vector<std::string>{"16004 R D"});
}

TEST_F(ClientCheckPathTest, ReasonsOfAPrescribersCheckGoToTheReasonTableBeforeTheWindow) {
  Reconfigure("Standard_Result_Window=1\n");
  WireTable own = {ServiceFinding("1", kDrugA, kIngredientA, "20", "B", "중복"),
                   ServiceFinding("2", kDrugB, kIngredientB, "20", "B", "중복")};
  own[0][14] = plat::Utf8ToCp949("지난번 사유");  // RS_TXT without a code
  own[1][13] = "2";                               // a code without a text gives no record
  m_service.Script().On("N0100", EchoFindings(own));
  m_windows.answer = 2;
  std::vector<std::string> reasonsShown;
  m_windows.edit = [&](check::C점검결과모음& results) {
    for (auto pos = results.list.GetHeadPosition(); pos;)
      reasonsShown.push_back(results.list.GetNext(pos)->check.RS_TXT);
  };
  EXPECT_EQ(RunCheck().code, 16025);

  std::vector<std::u16string> texts, codes;
  ASSERT_EQ(core::SelectRstReason(texts, u"8005121234567", plat::Utf8ToUtf16(kDrugA),
                                  plat::Utf8ToUtf16(kIngredientA), u"649800020", u"333001ATB", u"20", u"",
                                  codes, core::g_cfgDur->m_strLocalDbPathUtf8),
            0);
  EXPECT_EQ(texts, std::vector<std::u16string>{u"지난번 사유"});
  EXPECT_EQ(codes, std::vector<std::u16string>{u"T"});
  int count = -1;
  ASSERT_EQ(core::CountRstReason(core::g_cfgDur->m_strLocalDbPathUtf8, count), 0);
  EXPECT_EQ(count, 1);
  // The window saw the findings without the prescriber's old reason.
  EXPECT_EQ(reasonsShown, (std::vector<std::string>{"", ""}));
}

// LastErrorMsg reads the text of the outcome the billing program just had, whatever gave it, a code
// without an entry in the table included; the billing program cannot set it.
TEST_F(ClientCheckPathTest, LastErrorMsgReadsTheTextOfEachOutcome) {
  PairRule("B");
  m_service.Script().On("N0300", Reply::Status('0'));
  const std::vector<std::pair<const char16_t*, std::u16string>> class84 = {{u"PrscClCode", u"84"},
                                                                           {u"MprscIssueAdmin", u"11811111"}};
  const struct {
    const char* name;
    std::function<void()> before;
    std::vector<std::pair<const char16_t*, std::u16string>> fields;
    std::function<int32_t(Objects&)> member;
    int code;
  } cases[] = {
      {"a check the service answered",
       [&] { m_service.Script().On("N0100", EchoFindings()); },
       {},
       [](Objects& o) {
         return Code(o.client, u"Check", {o.prescription, o.results});
       },
       0},
      {"no medicine",
       [] {},
       {},
       [](Objects& o) {
         Invoke(o.prescription, u"ClearMedicine");
         return Code(o.client, u"Check", {o.prescription, o.results});
       },
       16009},
      {"class 04 without an issuer of that kind",
       [] {},
       {{u"PrscClCode", u"04"}},
       [](Objects& o) {
         return Code(o.client, u"CheckOnlyFirstStep", {o.prescription, o.results});
       },
       13051},
      {"a malformed reply",
       [&] {
         m_service.Script().On("N0100", Reply::Status('2', {WireTable{}, WireTable{}}));
       },
       {},
       [](Objects& o) {
         return Code(o.client, u"Check", {o.prescription, o.results});
       },
       16012},
      {"reasons sent from the window",
       [&] {
         m_service.Script().On("N0100", EchoFindings());
         m_windows.answer = check::ResultWindowHost::kConfirmed;
       },
       class84,
       [](Objects& o) {
         return Code(o.client, u"Check", {o.prescription, o.results});
       },
       16023},
      {"the window closed without sending", [&] { m_windows.answer = 2; }, class84,
       [](Objects& o) {
         return Code(o.client, u"Check", {o.prescription, o.results});
       },
       16025},
      {"a check that cannot be kept",
       [&] {
         std::filesystem::remove(core::g_cfgDur->m_strLocalDbPathUtf8);
         std::filesystem::create_directory(core::g_cfgDur->m_strLocalDbPathUtf8);
         m_service.Script().On("N0100", Reply::Status('3'));
       },
       {},
       [](Objects& o) {
         return Code(o.client, u"Check", {o.prescription, o.results});
       },
       11003},
      {"Cancel, whose code has no text of its own",
       [] {},
       {},
       [](Objects& o) {
         return Code(o.client, u"Cancel", {o.prescription, u"1", u"x", u"y"});
       },
       9999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    net::g_bUnsentMode = false;
    int code = -1;
    std::u16string text;
    RunClient([&] {
      Objects o = Connect(c.fields);
      code = c.member(o);
      text = Text(o.client, u"LastErrorMsg");
      automation::ErrorInfo error;
      EXPECT_EQ(quvadur::PutProperty(*o.client, u"LastErrorMsg", Variant(u"x"), &error),
                automation::kException);
      EXPECT_EQ(error.scode, automation::kSetNotSupported);
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(text, ErrorText(c.code));
  }
  EXPECT_EQ(ErrorText(9999), u"정의되지 않은 에러 코드 입니다. 9999");
}

// A result window closed without sending its reasons answers 16025, and LastErrorMsg names the window
// the user closed: the table's text names the standard one, the older one ([Option] OldVio) has its own.
TEST_F(ClientCheckPathTest, AWindowClosedWithoutSendingIsNamedInLastErrorMsg) {
  PairRule("B");
  m_service.Script().On("N0100", EchoFindings());
  m_service.Script().On(
      "N1500",
      Reply::Status('2', {WireTable{ServiceFinding("1", kDrugA, kIngredientA, "30", "B", "감염병")}}));
  m_windows.answer = 2;
  const std::vector<std::pair<const char16_t*, std::u16string>> class84 = {{u"PrscClCode", u"84"},
                                                                           {u"MprscIssueAdmin", u"11811111"}};
  const struct {
    const char* window;
    const char* options;
    bool older;
    std::u16string text;
  } windows[] = {
      {"the standard window", "", false, u"표준결과창에서 사유전송을 취소했습니다."},
      {"the older window", "OldVio=1\n", true, u"점검결과창에서 사유전송을 취소했습니다."},
  };
  for (const auto& w : windows) {
    Reconfigure(w.options);
    for (const char16_t* member : {u"Check", u"ParticularDiseaseCheck"}) {
      SCOPED_TRACE(std::string(w.window) + ", " + plat::Utf16ToUtf8(member));
      m_windows.shown.clear();
      const Outcome out = RunCheck(member, class84);
      EXPECT_EQ(out.code, 16025);
      EXPECT_EQ(out.lastError, w.text);
      ASSERT_EQ(m_windows.shown.size(), 1u);
      EXPECT_EQ(m_windows.shown[0].request.olderWindow, w.older);
    }
  }
}

// The reason-entry texts of the local findings outlive the service's reply, which replaces the
// findings: each goes to the reply's first finding about the same drug, where the result window reads
// it (here the kind of a notice that can be silenced for the day).
TEST_F(ClientCheckPathTest, TheLocalFindingsEntryTextsCarryOverToTheReplysFindings) {
  Reconfigure("Standard_Result_Window=1\n");
  m_ref->Insert("TB_NOTICE", {{"MDS_CD", kDrugA}, {"KIND", "I"}, {"MSG", "안전성 서한"}, {"GRD", "A"}});
  m_service.Script().On("N0100",
                        EchoFindings({ServiceFinding("2", kDrugB, kIngredientB, "20", "B", "중복")}));
  m_windows.answer = 2;
  std::vector<std::string> entries;
  m_windows.edit = [&](check::C점검결과모음& results) {
    for (auto pos = results.list.GetHeadPosition(); pos;) {
      const check::C점검결과* f = results.list.GetNext(pos);
      entries.push_back(f->dosage.MDS_CD + " " + f->check.EXM_KND_CD + " [" + f->m_strLocalInfo3 + "]");
    }
  };
  EXPECT_EQ(RunCheck().code, 16025);
  EXPECT_EQ(entries,
            (std::vector<std::string>{std::string(kDrugA) + " 02 [I]", std::string(kDrugB) + " 20 []"}));
}

// A billing program written against the bus alone (python3-dbus) runs a whole check.
TEST_F(ClientCheckPathTest, AClientNotWrittenHereRunsAWholeCheck) {
  const QString python =
      QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (python.isEmpty())
    GTEST_SKIP() << "python3 is not installed";
  PairRule("B");
  m_service.Script().On("N0100",
                        EchoFindings({ServiceFinding("1", kDrugA, kIngredientA, "20", "B", "효능군 중복")}));
  const QString script = QStringLiteral(R"PY(
import sys
import dbus
name, factory_path, factory_iface, object_iface = sys.argv[1:5]
bus = dbus.SessionBus()
factory = dbus.Interface(bus.get_object(name, factory_path), factory_iface)
def create(prog_id):
    path = factory.CreateObject(prog_id)
    return path, dbus.Interface(bus.get_object(name, path), object_iface)
def arg(q, value):
    return dbus.Struct((dbus.UInt16(q), value), signature="qv")
def text(value): return arg(8, dbus.String(value, variant_level=1))
def i4(value): return arg(3, dbus.Int32(value, variant_level=1))
def r4(value): return arg(4, dbus.Double(value, variant_level=1))
def obj(path): return arg(9, dbus.ObjectPath(path, variant_level=1))
def invoke(target, member, args=(), flags=1):
    ids = target.GetIDsOfNames([member])
    result, by_ref = target.Invoke(ids[0], dbus.UInt32(flags), dbus.Array(list(args), signature="(qv)"))
    return result[1]
client_path, client = create("QuvaDur.Client")
prescription_path, prescription = create("QuvaDur.Prescription")
results_path, results = create("QuvaDur.ResultSet")
for field, value in [("AdminType", "M"), ("JuminNo", "8005121234567"), ("PatNm", "홍길동"), ("InsurerType", "04"),
                     ("MprscIssueAdmin", "11111111"), ("MprscGrantNo", "2026121200001"),
                     ("PrscAdminName", "가나의원"), ("DrLicNo", "12345"), ("PrscName", "이의사"), ("PrscYN", "M"),
                     ("PrscClCode", "01"), ("PrscPresDt", "20261212"), ("AppIssueAdmin", "12345678")]:
    invoke(prescription, field, [text(value)], 4)
for code, ingredient in [("641900010", "111001ATB"), ("642100020", "222001ATB")]:
    invoke(prescription, "AddMedicine", [i4(3), text(code), text("약"), text(ingredient), text("성분"), r4(1.0),
                                         r4(3.0), i4(3), text("A"), text("1"), text("")])
print("Check", int(invoke(client, "Check", [obj(prescription_path), obj(results_path)])))
while bool(invoke(results, "NextResult")):
    print(str(invoke(results, "ExamTypeCD", flags=2)), str(invoke(results, "Message", flags=2)))
for target in (client, prescription, results):
    target.Release()
)PY");
  const ProcessResult run = RunProcess(
      python,
      {QStringLiteral("-c"), script, m_serviceName, QLatin1String(automation::bus::kFactoryPath),
       QLatin1String(automation::bus::kFactoryInterface), QLatin1String(automation::bus::kObjectInterface)});
  if (run.exitCode != 0 && run.err.contains(QLatin1String("No module named 'dbus'")))
    GTEST_SKIP() << "python3-dbus is not installed";
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out.trimmed().split(QLatin1Char('\n')),
            (QStringList{QStringLiteral("Check 0"), QStringLiteral("L 병용금기 시험"),
                         QStringLiteral("S 효능군 중복")}));
}

}  // namespace
