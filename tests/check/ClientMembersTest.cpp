// The client's members that stay on the workstation or ask the shell: the institution code, unsent-mode
// control, background requests, look-up windows, help, certificate login and the local reason stores;
// then the whole interface as the registration describes it and as quvadur calls it.
#include <gtest/gtest.h>

#include <filesystem>

#include "automation/dbus/BusNames.h"
#include "automation/dbus/InterfaceXml.h"
#include "check/objects/Client.h"
#include "core/reasons/ReasonStores.h"
#include "core/reasons/ReasonTables.h"
#include "net/pages/PortalPage.h"
#include "platform/files/IniFile.h"
#include "platform/install/ProgramFolder.h"
#include "tests/check/ClientTestSupport.h"

namespace {

namespace fs = std::filesystem;
using automation::ObjectRef;
using automation::Variant;
using automation::VarType;

// Fixture built on the bus fixture: each test starts client objects through RunClient and checks
// what the fake shell, the fake look-up dialogs, the log and the settings files recorded
// afterwards.
class ClientMembersTest : public tvxtest::ClientBusTest {
 protected:
  void SetUp() override {
    ClientBusTest::SetUp();
    // The base set-up runs first. After that, every client created in the test shows its look-up
    // windows through m_lookups, which records each request and returns its preset answer. A test
    // that needs no dialogs installs nullptr later.
    check::SetLookupDialogs(&m_lookups);
  }
  // Runs `body` with a fresh client object on the billing program's side.
  void WithClient(const std::function<void(const ObjectRef&)>& body) {
    RunClient([&] {
      // Every call opens its own session and its own client object. State a test reads afterwards
      // must therefore live outside the object: globals such as g_strAdminCodeA, the fake shell,
      // the files, or variables captured by reference.
      auto session = quvadur::ClientSession::Connect(m_serviceName);
      ObjectRef client;
      // ASSERT_EQ returns only from this lambda. If creation fails, body is skipped and the
      // captured variables keep their initial values, which each test picks to differ from what it
      // expects.
      ASSERT_EQ(session->CreateObject(u"QuvaDur.Client", client), automation::kOk);
      body(client);
    });
  }
  std::string SchedAdminCode() {
    return plat::GetProfileString(m_home.file("Sched.ini"), "SyncDB", "AdminCode", "<none>");
  }

  // Holds the look-up dialogs' preset `answer` and the `opened` list of request lines that the
  // look-up tests compare.
  tvxtest::FakeLookups m_lookups;
};

// Every put answers kOk, even for a rejected code. A rejection shows only as an empty code
// afterwards. Seven digits, a letter and nine digits are refused. Surrounding spaces are trimmed.
// Full-width digits are read as ASCII, so the last two cases both give 12345678.
TEST_F(ClientMembersTest, AdminCodeTakesEightDigitsOnly) {
  const struct {
    const char16_t* put;
    std::string code;  // the institution code afterwards
  } cases[] = {
      {u"1234567", ""},
      {u"1234567A", ""},
      {u"123456789", ""},
      {u" 12345678 ", "12345678"},
      {u"１２345678", "12345678"},
  };
  // Each case uses a fresh client, so the global code read after WithClient shows what that one
  // put left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(c.put));
    std::u16string read;
    WithClient([&](const ObjectRef& client) {
      // The put's answer is checked for every case, including the three rejected ones.
      EXPECT_EQ(quvadur::PutProperty(*client, u"AdminCode", Variant(c.put)), automation::kOk);
      read = Text(client, u"AdminCode");
    });
    // A rejected code empties the global rather than keeping the one from the previous case.
    EXPECT_EQ(core::g_strAdminCodeA.Get(), c.code);
    EXPECT_EQ(read, plat::Utf8ToUtf16(c.code));
  }
  // Taken once: written to Sched.ini, the resend timer armed and (with [SendDur] Login) the stored
  // checks sent.
  EXPECT_EQ(SchedAdminCode(), "12345678");
  // 7 × 60000 = 420000 ms. A single element shows the timer was armed once, although two cases
  // were accepted with the same code.
  EXPECT_EQ(m_shell.resendPeriods, std::vector<unsigned>{7u * 60000u});
  EXPECT_EQ(m_shell.retransmitReasons, std::vector<std::string>{"청구"});
}

// Syncs accumulate across cases because m_shell persists. Seven digits gives 13001 with no
// request. " 1234567" passes the length check and reaches the shell, whose 16000 comes back.
// User=0 gives 16001 and adds no request (still 1). Shell answers 0 and 12005 pass through, giving
// counts 2 and 3.
TEST_F(ClientMembersTest, SyncDBStoresTheCodeAndAsksForASync) {
  const struct {
    const char16_t* code;
    bool userMay;
    int shellAnswer;
    int result;
    size_t syncs;
  } cases[] = {
      {u"1234567", true, 16000, 13001, 0},
      {u" 1234567", true, 16000, 16000, 1},  // eight characters pass; the code itself is not taken
      {u"12345678", false, 16000, 16001, 1},
      {u"12345678", true, 0, 0, 2},  // a sync already running
      {u"12345678", true, 12005, 12005, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(c.code));
    // Sched.ini is rewritten for every case with Login=0, so taking a code sends no stored checks.
    // Initialize reloads the settings before the client starts.
    m_home.write("Sched.ini", std::string("[SendDur]\nRetryCycle=7\nLogin=0\n[SyncDB]\nUser=") +
                                  (c.userMay ? "1" : "0") + "\n");
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    m_shell.syncAnswer = c.shellAnswer;
    int result = -1;
    std::u16string lastError;
    WithClient([&](const ObjectRef& client) {
      // SyncDB answers its code as a plain integer. LastErrorMsg is read in the same session,
      // before the object goes away.
      result = Code(client, u"SyncDB", {c.code});
      lastError = Text(client, u"LastErrorMsg");
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(m_shell.syncReasons.size(), c.syncs);
    // Only answers that came from the shell have their text checked here. Those are the 16000, 0
    // and 12005 cases; the locally refused 13001 and 16001 cases are skipped.
    if (c.result == c.shellAnswer) {
      EXPECT_EQ(lastError, plat::Utf8ToUtf16(net::GetErrorText(c.result)));
    }
  }
  EXPECT_EQ(core::g_strAdminCodeA.Get(), "12345678");
  // The first sync request of the loop came from the " 1234567" case and carries this reason.
  EXPECT_EQ(m_shell.syncReasons.front(), "청구");
  EXPECT_TRUE(m_shell.retransmitReasons.empty());  // [SendDur] Login off
}

// A Sched.ini the user may not write cannot keep the code for the next start: the put fails with the
// settings file's code (11001) and its text, which LastErrorMsg holds too, the failure is logged, and
// SyncDB answers it without asking for a sync. The code still holds for this run. A file that holds the
// code already needs no write: the put succeeds.
TEST_F(ClientMembersTest, ACodeThatSchedIniCannotKeepIsAFailure) {
  // The file already holds 11111111, so the last put in the body can succeed without writing it.
  m_home.write("Sched.ini", "[SyncDB]\nUser=1\nAdminCode=11111111\n");
  ASSERT_TRUE(core::g_cfgDur.Initialize());
  const std::string sched = m_home.file("Sched.ini");
  // With the file read-only, any change to AdminCode has to fail at the write.
  ASSERT_EQ(::chmod(sched.c_str(), 0444), 0);
  const std::u16string text = plat::Utf8ToUtf16(net::GetErrorText(11001));
  // Both answers start at the opposite of the expected value, so a body that never ran cannot
  // pass.
  automation::HRESULT put = automation::kOk, same = automation::kFail;
  automation::ErrorInfo error;
  int sync = -1;
  std::u16string lastError;
  WithClient([&](const ObjectRef& client) {
    // The ErrorInfo captures the exception's scode and description, which are compared with the
    // settings file's text.
    put = quvadur::PutProperty(*client, u"AdminCode", Variant(u"12345678"), &error);
    lastError = Text(client, u"LastErrorMsg");
    sync = Code(client, u"SyncDB", {u"87654321"});
    // This put uses the code the file already holds, so no write is attempted.
    same = quvadur::PutProperty(*client, u"AdminCode", Variant(u"11111111"));
  });
  ::chmod(sched.c_str(), 0644);
  EXPECT_EQ(put, automation::kException);
  EXPECT_EQ(error.scode, automation::kAccessDenied);
  EXPECT_EQ(error.description, text);
  EXPECT_EQ(lastError, text);
  EXPECT_EQ(sync, 11001);
  EXPECT_TRUE(m_shell.syncReasons.empty());
  EXPECT_EQ(same, automation::kOk);
  // The global holds the last put's code, 11111111, not the 12345678 that was kept for the run
  // earlier.
  EXPECT_EQ(core::g_strAdminCodeA.Get(), "11111111");
  EXPECT_EQ(SchedAdminCode(), "11111111");
  // The log entries are shared through m_log, so its mutex is held while counting.
  std::lock_guard lock(m_log->mutex);
  const size_t failures = std::count_if(m_log->entries.begin(), m_log->entries.end(), [&](const auto& e) {
    return e.level == core::LOG_ERROR && e.message.find(sched + " cannot be written") != std::string::npos;
  });
  // Exactly two error-level lines name the unwritable file.
  EXPECT_EQ(failures, 2u);
}

// Two checks are kept unsent, then counted in a separate client. The count is 2 and the mode reads
// 1. Cancelling answers 1 and turns the mode off (0). Cancelling again still answers 1.
TEST_F(ClientMembersTest, UnsentChecksCountSendAndMode) {
  // Two checks kept for later.
  m_service.Script().On("N0100", tvxtest::Reply::Status('3'));
  RunClient([&] {
    for (const char16_t* grant : {u"2026121200001", u"2026121200002"}) {
      // Distinct grant numbers make two separate stored checks rather than one repeated.
      Objects o = Connect({{u"MprscGrantNo", grant}});
      EXPECT_EQ(Code(o.client, u"Check", {o.prescription, o.results}), 0);
    }
  });
  // Every answer starts at -1, a value none of the members is expected to give.
  int count = -1, mode = -1, left = -1, modeAfter = -1, leftAgain = -1;
  WithClient([&](const ObjectRef& client) {
    count = Code(client, u"GetUnreportedResultsCount");
    mode = Code(client, u"GetUnrptResultsMode");
    left = Code(client, u"CancelUnrptResultsMode");
    modeAfter = Code(client, u"GetUnrptResultsMode");
    leftAgain = Code(client, u"CancelUnrptResultsMode");
  });
  EXPECT_EQ(count, 2);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(modeAfter, 0);
  EXPECT_EQ(leftAgain, 1);                      // also when the mode was off
  EXPECT_EQ(m_shell.resendPeriods.size(), 1u);  // the resend timer keeps running

  // A main database that cannot be opened is no empty one: the answer is the store's code.
  fs::remove(core::g_cfgDur->m_strLocalDbPathUtf8);
  // A directory at the database's path makes the open fail while the path still exists.
  fs::create_directory(core::g_cfgDur->m_strLocalDbPathUtf8);
  std::u16string text;
  WithClient([&](const ObjectRef& client) {
    count = Code(client, u"GetUnreportedResultsCount");
    text = Text(client, u"LastErrorMsg");
  });
  EXPECT_EQ(count, 11003);
  // The store's own 11003 text is expected here, not the text for a store that another program
  // holds.
  EXPECT_EQ(text, plat::Utf8ToUtf16(net::GetErrorText(11003))) << "not held: the table's text";
}

// A count that has no number says why in the log: a store without its table of checks answers 0 with the
// level-2 line of the table's count; a store another program holds past the wait answers 11003, whose
// text says so (busy, not damaged), as the log does.
TEST_F(ClientMembersTest, ACountWithoutANumberSaysWhyInTheLog) {
  // Gathers the error-level messages under the log mutex. It is called again after each step, so
  // each call sees only lines logged since the last clear.
  auto errors = [&] {
    std::vector<std::string> lines;
    std::lock_guard lock(m_log->mutex);
    for (const auto& e : m_log->entries)
      if (e.level == core::LOG_ERROR)
        lines.push_back(e.message);
    return lines;
  };
  {
    // The scope closes this connection before the client opens the same file.
    core::CDurDb db;
    ASSERT_TRUE(db.Open());
    db.execDML("DROP TABLE DUR_PRSC");
  }
  // Clearing the log means the one error line counted belongs to the count alone.
  m_log->entries.clear();
  int count = -1;
  WithClient([&](const ObjectRef& client) { count = Code(client, u"GetUnreportedResultsCount"); });
  // A missing table yields 0 and a log line, not an error code.
  EXPECT_EQ(count, 0);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("no such table: DUR_PRSC"), std::string::npos) << errors()[0];

  // The table is restored so the second half fails only on the lock.
  ResetLocalDatabase();
  // A 100 ms wait keeps the test short. The default is put back after the lock is released.
  core::CDurDb::SetCallWaitMs(100);
  core::CppSQLite3DB holder;
  holder.open(core::g_cfgDur->m_strLocalDbPathUtf8);
  // An exclusive transaction on a second connection blocks every other reader for as long as it is
  // open.
  holder.execDML("BEGIN EXCLUSIVE");
  m_log->entries.clear();
  std::u16string text;
  WithClient([&](const ObjectRef& client) {
    count = Code(client, u"GetUnreportedResultsCount");
    text = Text(client, u"LastErrorMsg");
  });
  // The lock is released and the wait is restored before any assertion, so a failure here cannot
  // leave either in place for later tests.
  holder.execDML("ROLLBACK");
  core::CDurDb::SetCallWaitMs(core::CDurDb::kCallWaitMs);
  EXPECT_EQ(count, 11003);
  EXPECT_EQ(text, plat::Utf8ToUtf16(net::kStoreHeldText));
  const std::vector<std::string> lines = errors();
  // The first line carries the SQLite message. The second explains it as a held store, not a
  // damaged one.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("database is locked"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("held by another program"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("it is not damaged"), std::string::npos) << lines[1];
}

// Retransmit requests accumulate in m_shell. A refused user gives 16001 with no request. Broker
// mode skips the login and returns the shell's 12006 (count 1). Without broker, no certificate
// module gives 12004 and a refused login gives 12002, neither asking the shell. A successful login
// asks (count 2) and answers 0.
TEST_F(ClientMembersTest, SendUnreportedResultsAsksTheShellAfterTheLogin) {
  tvxtest::FakeCert cert;
  const struct {
    const char* name;
    bool userMay;
    bool broker;
    net::CertAccess* cert;
    int loginAnswer;
    int shellAnswer;
    int result;
    size_t retransmits;
  } cases[] = {
      {"the user may not", false, true, nullptr, 0, 0, 16001, 0},
      {"broker: no login needed", true, true, nullptr, 0, 12006, 12006, 1},
      {"no certificate module", true, false, nullptr, 0, 0, 12004, 1},
      {"login refused", true, false, &cert, 12002, 0, 12002, 1},
      {"logged in now", true, false, &cert, 0, 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_home.write("Sched.ini", std::string("[SendDur]\nUser=") + (c.userMay ? "1" : "0") + "\n");
    // Broker is set in tarvenix.ini, separately from the user permission in Sched.ini. Initialize
    // reads both.
    m_home.write("tarvenix.ini", std::string("[Broker]\nBroker=") + (c.broker ? "1" : "0") + "\n");
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    // A null CertAccess stands for no certificate module. cert's loginAnswer is set anyway but is
    // consulted only when cert is installed.
    net::SetCertAccess(c.cert);
    cert.loginAnswer = c.loginAnswer;
    m_shell.retransmitAnswer = c.shellAnswer;
    int result = -1;
    WithClient([&](const ObjectRef& client) { result = Code(client, u"SendUnreportedResults"); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(m_shell.retransmitReasons.size(), c.retransmits);
  }
}

TEST_F(ClientMembersTest, BackgroundRequestsWithoutAShell) {
  // With no shell services, every request that needs the shell answers 12007, and the portal page
  // cannot open.
  net::SetShellServices(nullptr);
  int alimi = -1, sync = -1;
  bool page = true;
  WithClient([&](const ObjectRef& client) {
    alimi = Code(client, u"RequestAlimi");
    sync = Code(client, u"SyncDB", {u"12345678"});
    page = Invoke(client, u"SearchStandInfo", {u"MP1"}).Bool();
  });
  EXPECT_EQ(alimi, 12007);
  EXPECT_EQ(sync, 12007);
  EXPECT_FALSE(page);

  net::SetShellServices(&m_shell);
  m_shell.alimiAnswer = 13001;
  WithClient([&](const ObjectRef& client) { alimi = Code(client, u"RequestAlimi"); });
  EXPECT_EQ(alimi, 13001);
  // Only the request made with the shell installed is counted. The earlier one never reached it.
  EXPECT_EQ(m_shell.alimiRequests, 1);
}

// Whatever path a member takes, LastErrorMsg afterwards holds the text of the code it answered (for a
// server failure, the server's own code and text; for a code whose table text names another fault, the
// text that names this one); members answering a count or a mode leave it alone.
TEST_F(ClientMembersTest, EveryMemberThatAnswersACodeLeavesThatCodesText) {
  // With resending refused, SendUnreportedResults answers 16001 without a shell request.
  m_home.write("Sched.ini", "[SendDur]\nUser=0\n");  // the user may not resend
  ASSERT_TRUE(core::g_cfgDur.Initialize());
  m_shell.alimiAnswer = 13001;
  m_lookups.answer = 7;
  // Check's server failure carries the code 32100 and a CP949 text. That text, not the table's, is
  // expected in LastErrorMsg for Check.
  m_service.Script().On("N0100", tvxtest::Reply::Failure("32100", plat::Utf8ToCp949("서버 점검 중")));
  const std::vector<Variant> patient = {u"8005121234567", u"11111111", u"12345"};
  // Receives GetReasonContent's by-reference output. It is declared outside the lambdas so the
  // reference remains valid while the call runs.
  Variant texts;
  struct Case {
    const char16_t* member;
    std::function<std::vector<Variant>(const Objects&, const ObjectRef& empty)> args;
    std::string text;  // empty: the answered code's own text
  };
  const Case cases[] = {
      {u"SyncDB", [](auto&, auto&) { return std::vector<Variant>{u"1234567"}; }, ""},
      {u"SendUnreportedResults", [](auto&, auto&) { return std::vector<Variant>{}; }, ""},
      {u"RequestAlimi", [](auto&, auto&) { return std::vector<Variant>{}; }, ""},
      // 11000 for an empty text, whose table text (a database file name) would not say what is wrong.
      {u"SendReasonContent", [](auto&, auto&) { return std::vector<Variant>{u""}; },
       "사유내용이 존재하지 않습니다."},
      {u"GetReasonContent",
       [&](auto&, auto&) {
         return std::vector<Variant>{u"환", Variant::Ref(&texts)};
       },
       ""},
      {u"CheckMediHistory", [&](auto&, auto&) { return patient; }, ""},
      {u"CheckMediHistoryEmy", [&](auto&, auto&) { return patient; }, ""},
      {u"CheckAllergySeft", [&](auto&, auto&) { return patient; }, ""},
      {u"CheckIoHspDaily", [](auto&, const ObjectRef& empty) { return std::vector<Variant>{empty}; }, ""},
      {u"ParticularDiseaseCheck",
       [](const Objects& o, const ObjectRef& empty) {
         return std::vector<Variant>{empty, o.results};
       },
       ""},
      {u"SendGenericSubstitution",
       [](const Objects& o, auto&) { return std::vector<Variant>{o.prescription}; }, ""},
      {u"Check",
       [](const Objects& o, auto&) {
         return std::vector<Variant>{o.prescription, o.results};
       },
       "서버 점검 중"},
  };
  RunClient([&] {
    Objects o = Connect();
    // An empty prescription object serves as the argument for members that take one with no
    // content.
    ObjectRef empty;
    ASSERT_EQ(o.session->CreateObject(u"QuvaDur.Prescription", empty), automation::kOk);
    const std::vector<Variant> cancel = {o.prescription, u"", u"", u""};
    for (const Case& c : cases) {
      SCOPED_TRACE(plat::Utf16ToUtf8(c.member));
      // Cancel with empty fields answers 9999 and sets its text before each member. A member that
      // left LastErrorMsg alone would still show 9999's text and fail the next check.
      EXPECT_EQ(Code(o.client, u"Cancel", cancel), 9999);  // an earlier member's text
      // Each case builds its arguments from the connected objects, so the member under test gets
      // live prescription and result objects.
      const int result = Code(o.client, c.member, c.args(o, empty));
      EXPECT_EQ(Text(o.client, u"LastErrorMsg"),
                plat::Utf8ToUtf16(c.text.empty() ? net::GetErrorText(result) : c.text));
    }
    // A count and a mode are no codes.
    Code(o.client, u"Cancel", cancel);
    Code(o.client, u"GetUnreportedResultsCount");
    Code(o.client, u"GetUnrptResultsMode");
    Code(o.client, u"CancelUnrptResultsMode");
    EXPECT_EQ(Text(o.client, u"LastErrorMsg"), plat::Utf8ToUtf16(net::GetErrorText(9999)));
  });
}

// Each member's padded identifiers reach the dialogs trimmed. The four patient look-ups return the
// dialog's 7 as I4. SearchMediInfo returns a Bool. No message box is shown.
TEST_F(ClientMembersTest, LookupWindowsGetTheTrimmedIdentifiersAndAnswerForThemselves) {
  m_lookups.answer = 7;
  std::vector<Variant> results;
  WithClient([&](const ObjectRef& client) {
    // Spaces are placed before, after, and on both sides of the identifiers to check that each
    // position is trimmed.
    const std::vector<Variant> patient = {u" 8005121234567 ", u" 11111111", u"12345 "};
    for (const char16_t* member :
         {u"CheckMediHistory", u"CheckMediHistoryEmy", u"CheckMediHistoryList", u"CheckAllergySeft"})
      results.push_back(Invoke(client, member, patient));
    results.push_back(Invoke(client, u"SearchMediInfo", {u"641900010"}));
  });
  // The recorded lines map the members in call order: CheckMediHistory to "select", Emy to
  // "history Y", List to "history N", Allergy to "allergy", and SearchMediInfo to "drug".
  EXPECT_EQ(m_lookups.opened,
            (std::vector<std::string>{"select 8005121234567|11111111|12345",
                                      "history Y 8005121234567|11111111|12345",
                                      "history N 8005121234567|11111111|12345",
                                      "allergy 8005121234567|11111111|12345", "drug 641900010"}));
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(results.at(i).I4(), 7);
  ASSERT_EQ(results.at(4).type(), VarType::Bool);
  Variant asNumber;
  ASSERT_EQ(results.at(4).ChangeType(VarType::I4, asNumber), automation::kOk);
  // Converting the Bool to I4 gives -1, the automation encoding of true.
  EXPECT_EQ(asNumber.I4(), -1);  // a Boolean true reads as -1
  EXPECT_EQ(m_shell.messages.size(), 0u);

  // No look-up dialogs yet: nothing can be shown.
  check::SetLookupDialogs(nullptr);
  WithClient([&](const ObjectRef& client) {
    EXPECT_EQ(Code(client, u"CheckMediHistory", {u"a", u"b", u"c"}), -1);
    EXPECT_EQ(Code(client, u"CheckAllergySeft", {u"a", u"b", u"c"}), -1);
    EXPECT_FALSE(Invoke(client, u"SearchMediInfo", {u"641900010"}).Bool());
  });
}

TEST_F(ClientMembersTest, PortalPagesAndHelpTopics) {
  // The first page is requested while the shell refuses to open pages. Both requests are still
  // recorded with their menu ids.
  m_shell.portalOpens = false;
  std::vector<bool> pages;
  WithClient([&](const ObjectRef& client) {
    pages.push_back(Invoke(client, u"GetBizStdInfoURL").Bool());
    m_shell.portalOpens = true;
    pages.push_back(Invoke(client, u"SearchStandInfo", {u"MP0001&x=1"}).Bool());
  });
  EXPECT_EQ(pages, (std::vector<bool>{false, true}));
  // GetBizStdInfoURL asks for this fixed menu id. SearchStandInfo passes its argument through
  // unchanged, characters like & included.
  EXPECT_EQ(m_shell.portalPages, (std::vector<std::string>{"MP00000141", "MP0001&x=1"}));

  // The portal's address never takes more from a menu id than its own value.
  EXPECT_EQ(
      net::PortalPageAddress("https://portal.example/dur", "MP0001&x=1 #"),
      "https://portal.example/dur/index.jsp?ProjectType=Q&SSOServiceType=C&LinkMenuId=MP0001%26x%3D1%20%23");
  // The scheme is accepted in any case. "가" is sent as its three UTF-8 bytes.
  EXPECT_EQ(net::PortalPageAddress("HTTP://portal.example/", "가"),
            "HTTP://portal.example/index.jsp?ProjectType=Q&SSOServiceType=C&LinkMenuId=%EA%B0%80");
  // Bases that are not http(s), and bases containing a space, give an empty address.
  EXPECT_EQ(net::PortalPageAddress("file:///etc/", "MP1"), "");
  EXPECT_EQ(net::PortalPageAddress("javascript:alert(1)//", "MP1"), "");
  EXPECT_EQ(net::PortalPageAddress("https://a.example/ x", "MP1"), "");

  // Help topics: the file of the code, whatever the case of its name.
  const std::string help = plat::Utf16ToUtf8(core::g_cfgDur->m_strHelpPath);
  fs::create_directories(help);
  // m_home.write takes a path relative to the home folder, so the help file's path is made
  // relative first. The name is lower case on disk.
  m_home.write(fs::relative(fs::path(help) / "errorcode_16009.htm", m_home.path()).string(), "<html></html>");
  const struct {
    int code;
    bool opens;
    int result;
  } cases[] = {{16009, true, 0}, {13001, true, 16022}, {16009, false, 16022}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    m_shell.helpOpens = c.opens;
    int result = -1;
    std::u16string lastError;
    WithClient([&](const ObjectRef& client) {
      result = Code(client, u"ShowHelp", {int32_t{c.code}});
      lastError = Text(client, u"LastErrorMsg");
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(lastError, plat::Utf8ToUtf16(net::GetErrorText(c.result)));
  }
  // The file is handed to the shell in the first and third cases only. 13001 never reaches it.
  EXPECT_EQ(m_shell.helpTopics,
            std::vector<std::string>(2, (fs::path(help) / "errorcode_16009.htm").string()));
}

TEST_F(ClientMembersTest, CertificateLoginAndItsFreshness) {
  tvxtest::FakeCert cert;
  net::SetCertAccess(&cert);
  // Ticks are milliseconds, so "too old" sets the login 31 minutes back against a Cert_Time of 30
  // and fails. A login tick of 0 or a Cert_Time of 0 also makes the login stale.
  const uint64_t now = plat::SystemClock().TickCount();
  const struct {
    const char* name;
    bool signedIn;
    uint64_t tick;
    const char* certTime;
    bool fresh;
  } cases[] = {
      {"fresh", true, now, "30", true},
      {"not signed", false, now, "30", false},
      {"no login time", true, 0, "30", false},
      {"no validity", true, now, "0", false},
      {"too old", true, now - 31 * 60000, "30", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rewrites the settings and re-initialises them before the client reads Cert_Time.
    WriteSettings(std::string("Cert_Time=") + c.certTime + "\n");
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    cert.signedIn = c.signedIn;
    cert.loginTick = c.tick;
    // The result starts at the opposite of the expected value, so a call that never happened
    // cannot pass.
    bool fresh = !c.fresh;
    WithClient([&](const ObjectRef& client) { fresh = Invoke(client, u"CertLogined").Bool(); });
    EXPECT_EQ(fresh, c.fresh);
  }

  // LoginCert forgets the login time and logs in; in broker mode no login happens, so none is fresh.
  cert.signedIn = false;
  cert.loginTick = now;
  cert.loginAnswer = 16024;
  int result = -1;
  bool fresh = true;
  std::u16string lastError;
  WithClient([&](const ObjectRef& client) {
    result = Code(client, u"LoginCert");
    lastError = Text(client, u"LastErrorMsg");
    fresh = Invoke(client, u"CertLogined").Bool();
  });
  EXPECT_EQ(result, 16024);
  EXPECT_EQ(lastError, plat::Utf8ToUtf16(net::GetErrorText(16024)));
  // The tick is 0 after the failed login, so CertLogined reads false straight afterwards.
  EXPECT_EQ(cert.loginTick, 0u);
  EXPECT_EQ(cert.logins, 1);
  EXPECT_FALSE(fresh);
}

// An empty reason answers 11000 with its own text. A real reason is stored, and its prefix finds
// it again.
TEST_F(ClientMembersTest, RecentReasonTextsAreStoredAndSuggested) {
  const std::string db = core::g_cfgDur->m_strLocalDbPathUtf8;
  int empty = -1, stored = -1;
  std::u16string emptySaid;
  WithClient([&](const ObjectRef& client) {
    empty = Code(client, u"SendReasonContent", {u""});
    emptySaid = Text(client, u"LastErrorMsg");
    stored = Code(client, u"SendReasonContent", {u"환자가 원함"});
  });
  // The code billing programs know, with a text that says what is wrong: no text was given.
  EXPECT_EQ(empty, 11000);
  EXPECT_EQ(emptySaid, u"사유내용이 존재하지 않습니다.");
  EXPECT_EQ(stored, 0);
  std::vector<std::u16string> found;
  ASSERT_EQ(core::FindRecentReasons(u"환자", found, db), 0);
  EXPECT_EQ(found, std::vector<std::u16string>{u"환자가 원함"});

  // Twelve texts with the prefix, one equal to it and two with pattern characters.
  plat::FakeClock clock;
  // Advancing the fake clock by one second before each insert gives every row a distinct time, so
  // "처방 11" is the newest.
  for (int i = 0; i < 12; ++i) {
    clock.Advance(1000);
    ASSERT_EQ(core::InsertRecentReason(u"처방 " + plat::Utf8ToUtf16(std::to_string(i)), db, clock), 0);
  }
  // An entry equal to the prefix is added, which suggestions must leave out. "5%" and "5x" entries
  // check that % in the prefix matches only a literal %.
  ASSERT_EQ(core::InsertRecentReason(u"처방", db, clock), 0);
  ASSERT_EQ(core::InsertRecentReason(u"5%할인", db, clock), 0);
  ASSERT_EQ(core::InsertRecentReason(u"5x할인", db, clock), 0);

  // OldVio=1 enables suggestions. The by-reference variant starts as text to show it is replaced
  // by an array.
  Reconfigure("OldVio=1\n");
  Variant suggestions(u"untouched");
  Variant literal;
  int result = -1;
  WithClient([&](const ObjectRef& client) {
    result = Code(client, u"GetReasonContent", {u"처방", Variant::Ref(&suggestions)});
    Code(client, u"GetReasonContent", {u"5%", Variant::Ref(&literal)});
  });
  EXPECT_EQ(result, 0);
  ASSERT_EQ(suggestions.type(), VarType::Array);
  const automation::SafeArray& array = suggestions.Array();
  EXPECT_EQ(array.LowerBound(0), 0);
  // Twelve matches less the equal entry are still more than ten. Newest first, the list runs from
  // "처방 11" down to "처방 2". "처방 1" and "처방 0" fall off.
  ASSERT_EQ(array.elements().size(), 10u);
  EXPECT_EQ(array.elements().front().BStr(), u"처방 11");  // newest first
  EXPECT_EQ(array.elements().back().BStr(), u"처방 2");
  ASSERT_EQ(literal.type(), VarType::Array);
  ASSERT_EQ(literal.Array().elements().size(), 1u);
  EXPECT_EQ(literal.Array().elements()[0].BStr(), u"5%할인");

  // With OldVio=0, GetReasonContent still answers 0 but leaves its by-reference argument
  // untouched.
  Reconfigure("OldVio=0\n");
  WithClient([&](const ObjectRef& client) {
    result = Code(client, u"GetReasonContent", {u"처방", Variant::Ref(&suggestions)});
  });
  EXPECT_EQ(result, 0);
  Variant kept(u"untouched");
  WithClient([&](const ObjectRef& client) {
    Code(client, u"GetReasonContent", {u"처방", Variant::Ref(&kept)});
  });
  EXPECT_EQ(kept, Variant(u"untouched"));

  // Saved again: one row; the older window's store gives it the new time, the library's keeps it.
  EXPECT_EQ(core::SaveRecentReason(u"처방 0", db, false, clock), core::kReasonSaved);
  found.clear();
  core::FindRecentReasons(u"처방 0", found, db);
  EXPECT_TRUE(found.empty());  // equal to the prefix: no suggestion
  // The minute between the two saves lets the second time sort ahead of the twelve earlier
  // inserts.
  clock.Advance(60000);
  EXPECT_EQ(core::SaveRecentReason(u"처방 0", db, true, clock), core::kReasonSaved);
  found.clear();
  core::FindRecentReasons(u"처방 ", found, db);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front(), u"처방 0");

  // A missing table is made on the first save; a database that cannot be opened is an error.
  fs::remove(db);
  EXPECT_EQ(core::SaveRecentReason(u"새 사유", db, true, clock), core::kReasonSaved);
  fs::remove(db);
  fs::create_directory(db);
  WithClient([&](const ObjectRef& client) { result = Code(client, u"SendReasonContent", {u"환자가 원함"}); });
  // Opening fails on the directory, and SendReasonContent answers 10001.
  EXPECT_EQ(result, 10001);
}

// InsertExMedi returns a Bool. On success the drug code is stored with today's date as YYYYMMDD.
TEST_F(ClientMembersTest, InsertExMediSilencesADrugForToday) {
  bool written = false;
  WithClient(
      [&](const ObjectRef& client) { written = Invoke(client, u"InsertExMedi", {u"641900010"}).Bool(); });
  EXPECT_TRUE(written);
  core::CppSQLite3DB db;
  db.open(core::g_cfgDur->m_strLocalDbPathUtf8);
  const plat::LocalTime today = plat::SystemClock().Now();
  auto rows = db.execQuery("SELECT MDS_CD, CRE_DD FROM DUR_EXP_MDS");
  ASSERT_FALSE(rows.eof());
  EXPECT_EQ(rows.getStringField(0), "641900010");
  EXPECT_EQ(rows.getStringField(1), plat::FormatC("%04d%02d%02d", today.year, today.month, today.day));
  // The query is finalized before closing the database, and the directory below replaces the file.
  rows.finalize();
  db.close();

  fs::remove(core::g_cfgDur->m_strLocalDbPathUtf8);
  fs::create_directory(core::g_cfgDur->m_strLocalDbPathUtf8);
  WithClient(
      [&](const ObjectRef& client) { written = Invoke(client, u"InsertExMedi", {u"641900010"}).Bool(); });
  EXPECT_FALSE(written);
}

TEST_F(ClientMembersTest, InputRstReasonValidatesThenStores) {
  // Ten valid arguments. Each case replaces one field, so any failure belongs to that field alone.
  const std::vector<std::u16string> valid = {u"8005121234567", u"12345",     u"641900010", u"111001ATB",
                                             u"642100020",     u"222001ATB", u"00",        u"1",
                                             u"사유",          u"C"};
  // The refusals -1 and -2, which the error table has no row for, say what is wrong in the words of
  // the row that names it.
  const struct {
    size_t field;
    std::u16string value;
    int code;
    int textOf;
  } cases[] = {
      {0, u"800512123456", 13000, 13000},
      {1, u"", 13003, 13003},
      {1, u"1234567", 13003, 13003},
      {2, u"641900", 13008, 13008},
      {3, u"11100", 13010, 13010},
      {6, u"001", -1, 13063},
      {8, u"", -2, 13048},
      {8, std::u16string(201, u'가'), -2, 13014},
      {9, u"C", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    m_shell.messages.clear();
    std::vector<Variant> args(valid.begin(), valid.end());
    args[c.field] = Variant(c.value);
    // -99 is the start value because -1 and -2 are real answers.
    int result = -99;
    std::u16string lastError;
    WithClient([&](const ObjectRef& client) {
      result = Code(client, u"InputRstReason", args);
      lastError = Text(client, u"LastErrorMsg");
    });
    EXPECT_EQ(result, c.code);
    EXPECT_EQ(lastError, plat::Utf8ToUtf16(net::GetErrorText(c.textOf)));
    const std::vector<std::string> shown = {
        plat::FormatC("오류코드:%d, %s", c.code, net::GetErrorText(c.textOf).c_str())};
    // Each refusal shows one message box as "오류코드:<code>, <text>". The last, valid case shows
    // none.
    EXPECT_EQ(m_shell.messages, c.code != 0 ? shown : std::vector<std::string>());
  }
  int count = -1;
  ASSERT_EQ(core::CountRstReason(core::g_cfgDur->m_strLocalDbPathUtf8, count), 0);
  // Only the final case passes validation, so one row is stored.
  EXPECT_EQ(count, 1);

  // A database that cannot be opened is an error, not a success.
  fs::remove(core::g_cfgDur->m_strLocalDbPathUtf8);
  fs::create_directory(core::g_cfgDur->m_strLocalDbPathUtf8);
  int result = -1;
  WithClient([&](const ObjectRef& client) {
    result = Code(client, u"InputRstReason", std::vector<Variant>(valid.begin(), valid.end()));
  });
  EXPECT_EQ(result, 10001);
}

// The registration's introspection data lists every member of the three interfaces with its dispatch
// id, and the names resolve to the same ids, whatever their case.
TEST_F(ClientMembersTest, TheInterfaceAsRegisteredAndAsResolved) {
  const QString xml = automation::bus::TypeLibraryIntrospection(check::QuvaDurTypeLibrary(), m_classes);
  const automation::InterfaceDescription client = check::CClient::Describe();
  // 37 descriptions but 36 ids: the get and the put of AdminCode share one.
  EXPECT_EQ(client.members.size(), 37u);  // AdminCode counts twice
  for (const char* iface : {"IQUVAClient", "IQUVAPrescription", "IQUVAResultSet"}) {
    const auto* described = check::QuvaDurTypeLibrary().FindInterface(plat::Utf8ToUtf16(iface));
    ASSERT_NE(described, nullptr) << iface;
    for (const auto& member : described->members) {
      const QString name = QString::fromStdU16String(member.name);
      const QString line = QStringLiteral("name=\"%1\"").arg(name);
      EXPECT_TRUE(xml.contains(line)) << iface << " " << name.toStdString();
    }
  }
  // Ids are searched after the IQUVAClient section starts, so names shared with the other two
  // interfaces pick up the client's ids.
  const int clientAt = xml.indexOf(QStringLiteral("IQUVAClient\""));
  ASSERT_GE(clientAt, 0);
  for (const auto& member : client.members) {
    const QString name = QString::fromStdU16String(member.name);
    const int at = xml.indexOf(QStringLiteral("name=\"%1\"").arg(name), clientAt);
    const int id = xml.indexOf(QStringLiteral("kr.quva.QuvaDur.DispId\" value=\""), at);
    ASSERT_GE(id, 0) << name.toStdString();
    // 31 is the length of `kr.quva.QuvaDur.DispId" value="`: 22 characters of name, then 9. Three
    // characters are taken and cut at the quote, so "7\"" and "36\"" both read as numbers.
    EXPECT_EQ(xml.mid(id + 31, 3).split(QLatin1Char('"')).first().toInt(), member.id) << name.toStdString();
  }
  // The descriptions are carried into the introspection data unchanged.
  EXPECT_TRUE(xml.contains(QStringLiteral("메서드 1단계 DUR점검만합니다.(복용일이지난자료)")));
  EXPECT_TRUE(xml.contains(QStringLiteral("인증서 창을 띄워주는 함수")));
  EXPECT_TRUE(xml.contains(QStringLiteral("속성 AdminCode")));

  // Names in dispatch order, ids 1 to 36. "checkonlyfirststep" and "SEARCHSTANDINFO" check that
  // names resolve regardless of case.
  const char16_t* names[] = {u"SyncDB",
                             u"Check",
                             u"Report",
                             u"GetUnreportedResultsCount",
                             u"SendUnreportedResults",
                             u"Cancel",
                             u"MprscCancel",
                             u"MprscGrantNoUpdate",
                             u"MprscInformation",
                             u"GetHelpMessage",
                             u"Test",
                             u"AdminCode",
                             u"LastErrorMsg",
                             u"ShowHelp",
                             u"checkonlyfirststep",
                             u"CertLogined",
                             u"SavedLocal",
                             u"LoginCert",
                             u"SendReasonContent",
                             u"GetReasonContent",
                             u"InsertExMedi",
                             u"RequestAlimi",
                             u"CancelUnrptResultsMode",
                             u"GetUnrptResultsMode",
                             u"GetBizStdInfoURL",
                             u"SearchMediInfo",
                             u"ParticularDiseaseCheck",
                             u"CheckMediHistory",
                             u"CheckSWVersion",
                             u"SendGenericSubstitution",
                             u"CheckAllergySeft",
                             u"CheckMediHistoryEmy",
                             u"CheckMediHistoryList",
                             u"CheckIoHspDaily",
                             u"InputRstReason",
                             u"SEARCHSTANDINFO"};
  const ObjectRef object = automation::MakeObject<check::CClient>();
  for (int i = 0; i < 36; ++i)
    EXPECT_EQ(tvxtest::IdOf(*object, names[i]), i + 1) << plat::Utf16ToUtf8(names[i]);
  // A freshly made object has saved nothing locally.
  EXPECT_FALSE(tvxtest::Call(*object, u"SavedLocal").Bool());  // a new object
}

// quvadur, the command-line client, calls every member of the client object.
TEST_F(ClientMembersTest, QuvadurCallsEveryMember) {
  const QString quvadur = QString::fromStdString(
      (fs::path(plat::ExecutablePath()).parent_path().parent_path() / "app/quvadur/quvadur").string());
  ASSERT_TRUE(fs::exists(quvadur.toStdString()));
  // Every request the server sees gets status '0', so calls that reach it can finish.
  m_service.Script().SetDefault(tvxtest::Reply::Status('0'));
  const QStringList patient = {QStringLiteral("8005121234567"), QStringLiteral("11111111"),
                               QStringLiteral("12345")};
  // Creates c, p and r. Later arguments name them with @. The i4: and str: prefixes give typed
  // values, and &empty receives GetReasonContent's by-reference output.
  QStringList args = {QStringLiteral("--service"),
                      m_serviceName,
                      QStringLiteral("new"),
                      QStringLiteral("c"),
                      QStringLiteral("QuvaDur.Client"),
                      QStringLiteral("new"),
                      QStringLiteral("p"),
                      QStringLiteral("QuvaDur.Prescription"),
                      QStringLiteral("new"),
                      QStringLiteral("r"),
                      QStringLiteral("QuvaDur.ResultSet")};
  // Each call adds "call c.<member>" followed by its values to one command line, which runs in a
  // single process.
  auto call = [&](const char* member, QStringList values = {}) {
    args << QStringLiteral("call") << QStringLiteral("c.") + QLatin1String(member) << values;
  };
  call("SyncDB", {QStringLiteral("12345678")});
  call("Check", {QStringLiteral("@p"), QStringLiteral("@r")});
  call("Report", {QStringLiteral("@p"), QStringLiteral("@r")});
  call("GetUnreportedResultsCount");
  call("SendUnreportedResults");
  call("Cancel", {QStringLiteral("@p"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  call("MprscCancel", {QStringLiteral("M"), QStringLiteral("8005121234567"), QStringLiteral("20261212"),
                       QStringLiteral("11111111"), QStringLiteral("2026121200001"), QStringLiteral("M1"),
                       QStringLiteral("x"), QStringLiteral("str:")});
  call("MprscGrantNoUpdate",
       {QStringLiteral("8005121234567"), QStringLiteral("20261212"), QStringLiteral("11111111"),
        QStringLiteral("2026121200001"), QStringLiteral("2026121200002")});
  call("MprscInformation", {QStringLiteral("@p"), QStringLiteral("a"), QStringLiteral("b"),
                            QStringLiteral("c"), QStringLiteral("d")});
  call("GetHelpMessage", {QStringLiteral("i4:13001")});
  call("Test", {QStringLiteral("@p"), QStringLiteral("@r")});
  args << QStringLiteral("set") << QStringLiteral("c.AdminCode") << QStringLiteral("12345678")
       << QStringLiteral("get") << QStringLiteral("c.AdminCode") << QStringLiteral("get")
       << QStringLiteral("c.LastErrorMsg");
  call("ShowHelp", {QStringLiteral("i4:16009")});
  call("CheckOnlyFirstStep", {QStringLiteral("@p"), QStringLiteral("@r")});
  args << QStringLiteral("get") << QStringLiteral("c.CertLogined") << QStringLiteral("get")
       << QStringLiteral("c.SavedLocal");
  call("LoginCert");
  call("SendReasonContent", {QStringLiteral("사유")});
  call("GetReasonContent", {QStringLiteral("사"), QStringLiteral("&empty")});
  call("InsertExMedi", {QStringLiteral("641900010")});
  call("RequestAlimi");
  call("CancelUnrptResultsMode");
  call("GetUnrptResultsMode");
  call("GetBizStdInfoURL");
  call("SearchMediInfo", {QStringLiteral("641900010")});
  call("ParticularDiseaseCheck", {QStringLiteral("@p"), QStringLiteral("@r")});
  call("CheckMediHistory", patient);
  call("CheckSWVersion", {QStringLiteral("12345678"), QStringLiteral("v1")});
  call("SendGenericSubstitution", {QStringLiteral("@p")});
  call("CheckAllergySeft", patient);
  call("CheckMediHistoryEmy", patient);
  call("CheckMediHistoryList", patient);
  call("CheckIoHspDaily", {QStringLiteral("@p")});
  call("InputRstReason",
       {QStringLiteral("8005121234567"), QStringLiteral("12345"), QStringLiteral("641900010"),
        QStringLiteral("111001ATB"), QStringLiteral("642100020"), QStringLiteral("222001ATB"),
        QStringLiteral("00"), QStringLiteral("1"), QStringLiteral("사유"), QStringLiteral("C")});
  call("SearchStandInfo", {QStringLiteral("MP1")});

  const ProcessResult run = RunProcess(quvadur, args);
  // A nonzero exit reports stderr. Output lines for the calls start with "c.".
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
  int answered = 0;
  for (const QString& line : lines) {
    if (line.startsWith(QLatin1String("c.")))
      ++answered;
  }
  // 32 calls plus the four gets of AdminCode, LastErrorMsg, CertLogined and SavedLocal, plus the
  // by-reference output, give 37 lines.
  EXPECT_EQ(answered, 32 + 4 + 1);  // 32 methods, 4 property gets (and the put), one by-reference value
  // Cancel with arbitrary fields answers 9999, the same code the LastErrorMsg test relies on.
  EXPECT_TRUE(run.out.contains(QStringLiteral("c.Cancel = I4:9999"))) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("c.AdminCode = BSTR:12345678")));
  // Only the Bool type is checked. The value depends on the look-up dialogs available to the
  // separate process.
  EXPECT_TRUE(run.out.contains(QStringLiteral("c.SearchMediInfo = Bool:")));
}

}  // namespace
