// The medication-history look-up and the consent steps without windows: the session against the fake
// service, a scripted user (code dialog, page, window) and recorded message boxes.
#include <optional>

#include "dialogs/lookups/MediHistoryPages.h"
#include "dialogs/lookups/MediHistorySession.h"
#include "tests/dialogs/LookupFixture.h"

namespace {

using dialogs::MediHistorySession;
using dialogs::SmsCodeRequest;
using lookuptest::Reply;
using lookuptest::WireTable;

// Message shown when the look-up is refused for lack of consent. The "no consent, another channel"
// and "no status row" cases expect it as the only message, with result -1.
constexpr char16_t kRefused[] = u"제3자 정보제공 미 동의로 이력확인이 불가합니다.";
// Question offered when consent is missing and the channel is "C". The scripted answer to it
// decides whether request "6" is sent (IDOK) or the run ends with -1 (IDCANCEL).
constexpr char16_t kOfferTempCert[] = u"제3자 정보제공 동의가 되어있지 않습니다.\n임시인증을 하시겠습니까?";

// The user of the look-up: answers the code dialog, records pages and the window.
class ScriptedUser : public lookuptest::ScriptedConsentUser<dialogs::MediHistoryUi> {
 public:
  // Counts the history windows and runs onShow at that moment. This lets a test inspect the
  // session's lists while the window would be open, as the empty-reply test does.
  void ShowHistory() override {
    ++windows;
    if (onShow)
      onShow();
  }

  // Starts at zero for each case because the tests assign a fresh ScriptedUser before making a
  // session.
  int windows = 0;
  std::function<void()> onShow;
};

// Builds a table of one wire row of up to 11 fields, with the Korean fields in CP949. The drug
// suffix makes each row's texts distinct, e.g. drug "1" gives "약품1", "ING1" and "성분1".
WireTable MedicationRow(const std::string& date, const std::string& drug, size_t fields = 11) {
  std::vector<std::string> row = {date,
                                  drug,
                                  plat::Utf8ToCp949("약품") + drug,
                                  "ING" + drug,
                                  plat::Utf8ToCp949("성분") + drug,
                                  "10mg",
                                  "1",
                                  "3",
                                  "7",
                                  "x1",
                                  "x2"};
  // Fewer than 11 fields drops the trailing extras, which is how the short-row case gets a
  // 10-field row. A larger count would pad the row with empty strings.
  row.resize(fields);
  return {row};
}

// Three lists: the medication rows given, one allergy row, one herbal row.
Reply Lists(WireTable medication) {
  // The three tables come in the order the pages read them: medication, then allergy, then herbal.
  // Lists({}) sends an empty medication table but still one allergy row and one herbal row.
  return Reply::Status(
      '2', {std::move(medication),
            WireTable{{plat::Utf8ToCp949("페니실린"), "20250102", plat::Utf8ToCp949("가나의원"), "a", "b"}},
            WireTable{{plat::Utf8ToCp949("인삼"), "20250103", plat::Utf8ToCp949("다라한의원"), "20250101",
                       "20250131"}}});
}

// Adds the scripted user to the look-up fixture so each test can build sessions against the fake
// service.
class MediHistoryTest : public lookuptest::LookupTest {
 protected:
  // Every session gets the same resident number and admin code. Only the licence varies, and the
  // input-error cases build their own session with other values.
  MediHistorySession Session(const char* licence = kLicence) {
    return MediHistorySession(kJumin, kAdmin, licence, m_user);
  }
  ScriptedUser m_user;
};

// The consent steps before a normal look-up, from the status row and the user's answers to what is
// sent, what is answered and what is shown.
TEST_F(MediHistoryTest, ConsentStatusDecidesTheLookUp) {
  // Judging by the cases, the status row is (SMS step, consent, parameter, page address, channel).
  // consentY has consent, so its parameter "p-1" goes straight into request "2".
  const Reply consentY = Status("N", "Y", "p-1", "", "");
  // The SMS step: the code the user types replaces "p-2" as the parameter of request "2".
  const Reply smsY = Status("Y", "N", "p-2", "", "");
  const Reply channelC = Status("N", "N", "p-3", "https://cert.example.test/t?a=1", "C");
  // A status reply with no table at all, which ends the look-up with the refusal message.
  const Reply noItem = Reply::Status('0');
  // A status row of four fields is a protocol error, 16005, rather than a refusal.
  const Reply fourFields = Reply::Status('0', {WireTable{{"N", "Y", "p", "x"}}});
  struct Case {
    const char* name;
    Reply consent;
    std::optional<Reply> tempCert;
    std::optional<std::u16string> smsCode;
    std::vector<int> answers;  // message boxes, in order
    int result;
    // Field 3 of each request sent during the case, in sending order.
    std::vector<std::string> types;
    std::string lookUpParam;  // field 5 of the "2" request, when one is sent
    int windows;
    std::vector<std::u16string> pages;
    std::vector<std::u16string> shown;
  };
  // Trace of "temporary certification gives consent": request "5" returns channel C, so the offer
  // is shown and answered IDOK. Request "6" then returns consent with "p-5", request "2" carries
  // "p-5", and the window opens once.
  const Case cases[] = {
      {"consent given", consentY, {}, {}, {}, 0, {"5", "2"}, "p-1", 1, {}, {}},
      {"SMS code confirmed", smsY, {}, u"48213", {}, 0, {"5", "2"}, "48213", 1, {}, {}},
      {"SMS step cancelled", smsY, {}, {}, {}, -1, {"5"}, "", 0, {}, {}},
      {"temporary certification leaves no consent: the service's page",
       channelC,
       Status("N", "N", "p-4", "https://cert.example.test/page", "C"),
       {},
       {ui::IDOK},
       0,
       {"5", "6"},
       "",
       0,
       {u"https://cert.example.test/page"},
       {kOfferTempCert}},
      {"temporary certification gives consent",
       channelC,
       Status("N", "Y", "p-5", "", ""),
       {},
       {ui::IDOK},
       0,
       {"5", "6", "2"},
       "p-5",
       1,
       {},
       {kOfferTempCert}},
      {"temporary certification declined",
       channelC,
       {},
       {},
       {ui::IDCANCEL},
       -1,
       {"5"},
       "",
       0,
       {},
       {kOfferTempCert}},
      {"no consent, another channel",
       Status("N", "N", "", "", "X"),
       {},
       {},
       {},
       -1,
       {"5"},
       "",
       0,
       {},
       {kRefused}},
      {"no status row", noItem, {}, {}, {}, -1, {"5"}, "", 0, {}, {kRefused}},
      {"status row of four fields",
       fourFields,
       {},
       {},
       {},
       16005,
       {"5"},
       "",
       0,
       {},
       {ErrorLine(16005, "서버의 잡코드 오류 등 프로토콜 오류")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case scripts all three request types, so a reply set for an earlier case cannot answer
    // this one.
    m_service.Script().OnField("N1400", 3, "5", c.consent);
    m_service.Script().OnField("N1400", 3, "6", c.tempCert.value_or(Reply::Status('0')));
    m_service.Script().OnField("N1400", 3, "2", Lists({}));
    // Received() accumulates over the whole test, so only requests from this offset on belong to
    // the current case.
    const size_t before = m_service.Script().Count();
    m_sink.shown.clear();
    // The recorded message boxes consume these answers in order.
    m_sink.answers.assign(c.answers.begin(), c.answers.end());
    m_user = ScriptedUser();
    m_user.smsCode = c.smsCode;

    MediHistorySession session = Session();
    EXPECT_EQ(session.Run(u"N"), c.result);

    const auto received = m_service.Script().Received();
    std::vector<std::string> types;
    // Each request's first row has six fields: resident number, admin code, licence, request type,
    // parameter, and connection type "B".
    for (size_t i = before; i < received.size(); ++i) {
      const std::vector<std::string>& row = received[i].tables.at(0).at(0);
      ASSERT_EQ(row.size(), 6u);
      EXPECT_EQ(row[0], kJumin);
      EXPECT_EQ(row[1], kAdmin);
      EXPECT_EQ(row[2], kLicence);
      EXPECT_EQ(row[5], "B");
      EXPECT_EQ(received[i].envelopedFlag, 'F');  // the broker carries requests in the clear
      types.push_back(row[3]);
      // Requests "5" and "6" always carry "0" as their parameter; only request "2" carries the
      // consent parameter or the SMS code.
      if (row[3] == "5" || row[3] == "6") {
        EXPECT_EQ(row[4], "0");
      } else if (row[3] == "2") {
        EXPECT_EQ(row[4], c.lookUpParam);
      }
    }
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(m_user.windows, c.windows);
    EXPECT_EQ(m_user.pages, c.pages);
    EXPECT_EQ(Shown(), c.shown);
    // The code dialog appears exactly once, and only when the status row asks for the SMS step.
    EXPECT_EQ(m_user.smsRequests.size(), c.consent.tables == smsY.tables ? 1u : 0u);
  }
}

TEST_F(MediHistoryTest, TheSmsStepAsksForACodeOfTheMedicationHistory) {
  m_service.Script().OnField("N1400", 3, "5", Status("Y", "N", "p", "", ""));
  m_user.smsCode = u"48213";
  MediHistorySession session = Session();
  // CheckConsent runs the consent step alone, without the look-up or the window.
  ASSERT_EQ(session.CheckConsent(), 0);
  ASSERT_EQ(m_user.smsRequests.size(), 1u);
  const SmsCodeRequest& r = m_user.smsRequests[0];
  EXPECT_EQ(r.title, u"세리반 서비스 활용 안내");
  EXPECT_EQ(r.notice,
            u"조회한 내역(개인정보)을 목적 외의 용도로 이용하거나 이를 제 3자에게\r\n"
            u"제공하여서는 안되며 개인정보보호법 제 71조에 의해 처벌 받을 수 있습니다.");
  EXPECT_EQ(r.juminNo, u"8001011234567");
  EXPECT_EQ(r.adminCode, u"11111111");
  EXPECT_EQ(r.licenseNo, u"12345");
  EXPECT_EQ(r.requestType, u"7");
  EXPECT_EQ(r.code, u"");
  EXPECT_EQ(r.sixth, u"0");
  EXPECT_EQ(r.msgCode, "N1400");
  // This parameter is what request "2" carries in the "SMS code confirmed" case.
  EXPECT_EQ(session.Status().param, u"48213");
}

// An emergency look-up never asks for consent; the user confirms the legal ground first.
TEST_F(MediHistoryTest, EmergencyLookUpAsksTheLegalGroundInsteadOfConsent) {
  // An emergency look-up sends request type "3" directly and gets the lists back, with no "5" or
  // "2".
  m_service.Script().OnField("N1400", 3, "3", Lists({MedicationRow("20250110", "1")}));
  // IDCANCEL runs first, so the IDOK pass also shows that a cancelled run left nothing behind.
  for (const int answer : {ui::IDCANCEL, ui::IDOK}) {
    SCOPED_TRACE(answer);
    m_sink.shown.clear();
    m_sink.answers = {answer};
    m_user = ScriptedUser();
    MediHistorySession session = Session();
    // Emergency mode must be set before Run, since Run decides between the legal-ground question
    // and the consent steps.
    session.SetEmergency(u"Y");
    const size_t before = m_service.Script().Count();
    EXPECT_EQ(session.Run(u"Y"), answer == ui::IDOK ? 0 : -1);
    ASSERT_EQ(m_sink.shown.size(), 1u);
    EXPECT_EQ(
        m_sink.shown[0].text,
        u"개인정보 보호법(제17조 1항 2호)에 근거하여 의·약사가 진료 및 처방·조제시 참고용으로 투약이력을 "
        u"조회합니다. 단, 응급환자가 아닐 경우 관련 법령에 위반됨을 알려드립니다. 계속 진행하시겠습니까?");
    EXPECT_EQ(m_sink.shown[0].flags, ui::MB_OKCANCEL | ui::MB_TOPMOST);
    if (answer == ui::IDCANCEL) {
      // A cancelled confirmation sends no request at all.
      EXPECT_EQ(m_service.Script().Count(), before);
      EXPECT_EQ(m_user.windows, 0);
      continue;
    }
    const auto rows = m_service.Script().FirstRows("N1400");
    ASSERT_EQ(rows.size(), 1u);
    // The single N1400 row shows that no consent request preceded the emergency one. Its parameter
    // field is empty.
    EXPECT_EQ(rows[0], (std::vector<std::string>{kJumin, kAdmin, kLicence, "3", "", "B"}));
    EXPECT_EQ(m_user.windows, 1);
    ASSERT_NE(session.Medication(), nullptr);
    // One medication row in the reply gives one item.
    EXPECT_EQ(session.Medication()->GetCount(), 1);
  }
}

// An emergency look-up answered with one table reads it as a status row: channel "C" shows the page,
// which loads over https only.
TEST_F(MediHistoryTest, EmergencyStatusRowWithChannelCShowsThePageOverHttpsOnly) {
  struct Case {
    const char* address;
    int result;
    bool shown;
  };
  // The https address loads the page and returns 0. The http address is refused with 16005, and no
  // page is shown.
  const Case cases[] = {
      {"https://cert.example.test/e", 0, true},
      {"http://cert.example.test/e", 16005, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // The reply to request "3" carries one table instead of three, so it is read as a status row.
    m_service.Script().OnField("N1400", 3, "3", Status("N", "N", "", c.address, "C"));
    m_sink.shown.clear();
    m_sink.answers = {ui::IDOK};
    m_user = ScriptedUser();
    MediHistorySession session = Session();
    session.SetEmergency(u"Y");
    EXPECT_EQ(session.Run(u"Y"), c.result);
    EXPECT_EQ(m_user.pages, c.shown ? std::vector<std::u16string>{plat::Utf8ToUtf16(c.address)}
                                    : std::vector<std::u16string>{});
    // A status row never opens the history window, whether the page was shown or refused.
    EXPECT_EQ(m_user.windows, 0);
  }
}

// The service's page loads over https only: any other address is refused as the service's fault.
TEST_F(MediHistoryTest, OnlyHttpsAddressesAreShownAsTheServicesPage) {
  for (const char* address : {"http://cert.example.test/t", "HTTP://cert.example.test/t",
                              "javascript:alert(1)", "file:///etc/passwd", "", "https://"}) {
    SCOPED_TRACE(address);
    // Both consent replies carry channel C with the bad address. The offer is therefore shown,
    // answered IDOK, and request "6" brings the address back.
    m_service.Script().OnField("N1400", 3, "5", Status("N", "N", "", address, "C"));
    m_service.Script().OnField("N1400", 3, "6", Status("N", "N", "", address, "C"));
    m_sink.shown.clear();
    m_sink.answers = {ui::IDOK};
    m_user = ScriptedUser();
    MediHistorySession session = Session();
    EXPECT_EQ(session.Run(u"N"), 16005);
    EXPECT_TRUE(m_user.pages.empty());
    // The offer comes first, then the protocol error that ends the run.
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{
                           kOfferTempCert, ErrorLine(16005, "서버의 잡코드 오류 등 프로토콜 오류")}));
  }
}

TEST_F(MediHistoryTest, AnEmptyLookUpReplyShowsTheWindowWithEmptyPages) {
  m_service.Script().OnField("N1400", 3, "5", Status("N", "Y", "p", "", ""));
  // Status '2' with no tables still counts as an answer: Run returns 0 and the window opens with
  // empty pages.
  m_service.Script().OnField("N1400", 3, "2", Reply::Status('2'));
  MediHistorySession session = Session();
  // The check runs inside Run, at the moment the window would be shown.
  m_user.onShow = [&] {
    EXPECT_TRUE(dialogs::MedicationRows(session.Medication()).empty());
    EXPECT_TRUE(dialogs::AllergyRows(session.Allergies()).empty());
    EXPECT_TRUE(dialogs::HerbalRows(session.Herbals()).empty());
  };
  EXPECT_EQ(session.Run(u"N"), 0);
  EXPECT_EQ(m_user.windows, 1);
}

// Failures before or of the send: nothing goes out for a bad input or in unsent mode; a failed request
// shows its code.
TEST_F(MediHistoryTest, InputErrorsUnsentModeAndServerFailures) {
  const std::string licenceText = "의료인면허번호가 올바르지 않습니다.";
  const std::string residentText = net::GetErrorText(13000);
  const std::string unsentText = "서비스가 원활하지 않아, 투약이력을 조회 할 수 없습니다.";
  struct Case {
    const char* name;
    const char* juminNo;
    const char* licence;
    bool unsent;
    std::optional<Reply> consent;
    int result;
    size_t sent;
    std::string lastError;
    bool shown;  // "오류코드:<result>, <last error>" in the message dialog
  };
  // The first three cases fail on input before any send. Unsent mode fails with 16029, shows no
  // message and sends nothing. A server failure sends one request and reports the reply's code and
  // text.
  const Case cases[] = {
      {"licence of 7", kJumin, "1234567", false, {}, 13003, 0, licenceText, true},
      {"empty licence", kJumin, "", false, {}, 13003, 0, licenceText, true},
      {"resident number with a letter", "80010112345a7", kLicence, false, {}, 13000, 0, residentText, true},
      {"unsent mode", kJumin, kLicence, true, {}, 16029, 0, unsentText, false},
      {"server failure", kJumin, kLicence, false, Reply::Failure("30001", plat::Utf8ToCp949("조회 거부")),
       30001, 1, "조회 거부", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_service.Script().OnField("N1400", 3, "5", c.consent.value_or(Status("N", "Y", "p", "", "")));
    // This global flag persists across cases; the last case leaves it false.
    net::g_bUnsentMode = c.unsent;
    m_sink.shown.clear();
    m_user = ScriptedUser();
    const size_t before = m_service.Script().Count();
    MediHistorySession session(c.juminNo, kAdmin, c.licence, m_user);
    EXPECT_EQ(session.Run(u"N"), c.result);
    EXPECT_EQ(m_service.Script().Count() - before, c.sent);
    // The last error text is set in every case, including unsent mode, where it is the only trace
    // of the failure.
    EXPECT_EQ(net::g_lastErrorMsg, c.lastError);
    EXPECT_EQ(Shown(), c.shown ? std::vector<std::u16string>{ErrorLine(c.result, c.lastError)}
                               : std::vector<std::u16string>{});
    EXPECT_EQ(m_user.windows, 0);
  }
}

TEST_F(MediHistoryTest, ShortListRowsEndTheLookUpWithAProtocolError) {
  m_service.Script().OnField("N1400", 3, "5", Status("N", "Y", "p", "", ""));
  // Medication rows need 11 fields, and allergy and herbal rows need 5; one field fewer in any
  // list ends the run with 16005.
  const struct {
    const char* name;
    Reply reply;
  } cases[] = {
      {"medication row of 10", Lists({MedicationRow("20250110", "1", 10)})},
      {"allergy row of 4", Reply::Status('2', {WireTable{}, WireTable{{"a", "b", "c", "d"}}, WireTable{}})},
      {"herbal row of 4", Reply::Status('2', {WireTable{}, WireTable{}, WireTable{{"a", "b", "c", "d"}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_service.Script().OnField("N1400", 3, "2", c.reply);
    m_sink.shown.clear();
    m_user = ScriptedUser();
    MediHistorySession session = Session();
    EXPECT_EQ(session.Run(u"N"), 16005);
    EXPECT_EQ(m_user.windows, 0);
    // After the protocol error the session keeps no medication list at all.
    EXPECT_EQ(session.Medication(), nullptr);
    EXPECT_EQ(Shown(), std::vector<std::u16string>{ErrorLine(16005, "서버의 잡코드 오류 등 프로토콜 오류")});
  }
}

// The reply's lists as the three pages show them.
TEST_F(MediHistoryTest, PagesShowDatesAtTheHeadOfTheirGroupsAndTheHerbalPeriod) {
  m_service.Script().OnField("N1400", 3, "5", Status("N", "Y", "p", "", ""));
  // The first two rows share a date, so only the first of them shows it on the page.
  m_service.Script().OnField("N1400", 3, "2",
                             Lists({MedicationRow("20250110", "1")[0], MedicationRow("20250110", "2")[0],
                                    MedicationRow("20250111", "3")[0]}));
  MediHistorySession session = Session();
  ASSERT_EQ(session.Run(u"N"), 0);

  const dialogs::PageRows medication = dialogs::MedicationRows(session.Medication());
  ASSERT_EQ(medication.size(), 3u);
  // Page columns, traced from MedicationRow("20250110", "1"): formatted date, field 4, field 3,
  // the three counts, field 2, then field 1.
  EXPECT_EQ(medication[0], (std::vector<std::u16string>{u"2025/01/10", u"성분1", u"ING1", u"10mg", u"1", u"3",
                                                        u"7", u"약품1", u"1"}));
  EXPECT_EQ(medication[1][0], u"");
  EXPECT_EQ(medication[2][0], u"2025/01/11");
  // The extra fields 9 and 10 are kept on the item even though the page does not show them.
  const core::CInjectInfo* first = session.Medication()->GetHead();
  EXPECT_EQ(first->m_str1, u"");
  EXPECT_EQ(first->m_strExtra1, u"x1");
  EXPECT_EQ(first->m_strExtra2, u"x2");

  // The allergy page shows the name, formatted date and institution. The trailing "a" and "b"
  // fields appear on no page.
  EXPECT_EQ(dialogs::AllergyRows(session.Allergies()),
            (dialogs::PageRows{{u"페니실린", u"2025/01/02", u"가나의원"}}));
  EXPECT_EQ(session.Allergies()->GetHead()->m_strSno, u"");
  EXPECT_EQ(session.Allergies()->GetHead()->m_strAuthYn, u"N");
  // The herbal period is built from fields 3 and 4 joined by " ~ ", followed by field 1 as a
  // formatted date.
  EXPECT_EQ(dialogs::HerbalRows(session.Herbals()),
            (dialogs::PageRows{{u"인삼", u"2025/01/01 ~ 2025/01/31", u"2025/01/03"}}));
}

TEST(FormatDate, EightCharactersGetSlashesAnyOtherLengthIsEmpty) {
  EXPECT_EQ(dialogs::FormatDate(u"20250110"), u"2025/01/10");
  // Only the length is checked: exactly 8 characters get slashes after the fourth and sixth, and
  // every other length gives an empty result.
  EXPECT_EQ(dialogs::FormatDate(u"abcdefgh"), u"abcd/ef/gh");  // no digit test
  EXPECT_EQ(dialogs::FormatDate(u"2025011"), u"");
  EXPECT_EQ(dialogs::FormatDate(u"202501101"), u"");
  EXPECT_EQ(dialogs::FormatDate(u""), u"");
}

// Protected requests to the check server: signed and enveloped, connection type "C".
TEST_F(MediHistoryTest, WithoutTheBrokerRequestsAreProtectedAndSayC) {
  // This configuration makes the session sign and envelope its requests instead of using the
  // broker.
  Configure(false, false);
  // The fake peer seals the replies, so the session has to open them before reading the status
  // row.
  m_service.Script().OnField("N1400", 3, "5", tvxtest::FakeCertPeer::Sealed(Status("N", "Y", "p-9", "", "")));
  m_service.Script().OnField("N1400", 3, "2",
                             tvxtest::FakeCertPeer::Sealed(Lists({MedicationRow("20250110", "1")})));
  MediHistorySession session = Session();
  EXPECT_EQ(session.Run(u"N"), 0);
  const auto received = m_service.Script().Received();
  ASSERT_EQ(received.size(), 2u);
  for (const auto& m : received) {
    EXPECT_EQ(m.signedFlag, 'T');
    EXPECT_EQ(m.envelopedFlag, 'T');
    EXPECT_TRUE(m.opened);
    EXPECT_EQ(m.sealedBody.rfind("SEALED:", 0), 0u);
  }
  // The second request carries the consent parameter like the brokered one, but its connection
  // type is "C" instead of "B".
  EXPECT_EQ(m_service.Script().FirstRows("N1400")[1],
            (std::vector<std::string>{kJumin, kAdmin, kLicence, "2", "p-9", "C"}));
  EXPECT_EQ(m_user.windows, 1);
}

// With [Log] Debug on, requests and replies are dumped: the resident number keeps 7 characters and
// neither the typed code nor the consent parameter appears.
TEST_F(MediHistoryTest, TheDebugLogHoldsNoCodeAndNoWholeResidentNumber) {
  Configure(true, true);
  // The consent parameter is given a distinctive value so that its absence from the log can be
  // searched for.
  m_service.Script().OnField("N1400", 3, "5", Status("Y", "N", "consent-secret-7", "", ""));
  m_service.Script().OnField("N1400", 3, "2", Lists({MedicationRow("20250110", "1")}));
  m_user.smsCode = u"48213";
  MediHistorySession session = Session();
  ASSERT_EQ(session.Run(u"N"), 0);
  // The code did reach the wire, so its absence from the log is due to masking, not to it never
  // being sent.
  ASSERT_EQ(m_service.Script().FirstRows("N1400")[1][4], "48213");

  const std::vector<std::string> messages = LogTexts();
  int dumped = 0;
  for (const std::string& m : messages) {
    EXPECT_EQ(m.find("48213"), std::string::npos) << m;
    EXPECT_EQ(m.find("consent-secret-7"), std::string::npos) << m;
    // These eight characters of the resident number must never appear, which allows at most seven
    // to be logged.
    EXPECT_EQ(m.find("80010112"), std::string::npos) << m;
    // The parameter field of a dumped request is logged masked.
    if (m.find("Data[0-4] = <*****>") != std::string::npos)
      ++dumped;
  }
  EXPECT_GE(dumped, 2) << "both requests were dumped with the parameter hidden";
}

// The history's answer is health data: the debug log shows its counts and lengths, none of its texts.
TEST_F(MediHistoryTest, TheDebugLogHoldsNoneOfTheHistorysHealthFields) {
  Configure(true, true);
  m_service.Script().OnField("N1400", 3, "5", Status("N", "Y", "p-1", "", ""));
  m_service.Script().OnField("N1400", 3, "2", Lists({MedicationRow("20250110", "7")}));
  MediHistorySession session = Session();
  ASSERT_EQ(session.Run(u"N"), 0);
  ASSERT_EQ(m_user.windows, 1);
  // Every medication, allergy and herbal text from the reply must be missing from the dump.
  ExpectDumpedWithout({"약품7", "ING7", "성분7", "10mg", "페니실린", "가나의원", "인삼", "다라한의원"});
}

}  // namespace
