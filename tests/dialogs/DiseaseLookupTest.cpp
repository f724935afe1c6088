// The infectious-disease look-up of the tray's form without its window, and the input checks of the
// two forms that take a patient by hand.
#include "dialogs/lookups/LookupInput.h"
#include "dialogs/lookups/ParticularDiseaseLookup.h"
#include "tests/dialogs/LookupFixture.h"

namespace {

using dialogs::ParticularDiseaseLookup;
using lookuptest::Reply;
using lookuptest::WireTable;

// Keeps every appended line in text and counts Clear calls, so a test can compare a lookup's whole
// output and tell whether a refused input reached the box at all.
class RecordingBox : public dialogs::DiseaseResultBox {
 public:
  // Each Clear empties the recorded text. The refused-input test expects clears to stay at 1 after
  // a second, refused Check, which shows that refusal happens before the box is cleared.
  void Clear() override {
    text.clear();
    ++clears;
  }
  void Append(const std::u16string& line) override { text += line; }
  std::u16string text;
  int clears = 0;
};

// A check result of the service (41 fields) with its result text and safety information.
std::vector<std::string> Finding(const std::string& serial, const char* result, const char* information) {
  // A reply row must have exactly 41 fields: rows of 40 or 42 fields are answered with 16005.
  // Field 11 is printed after [n-1] and field 12 on the line after [n-2]. Both are converted to
  // CP949, the encoding the lookup decodes.
  std::vector<std::string> row(41);
  row[0] = serial;
  row[8] = "9";
  row[11] = plat::Utf8ToCp949(result);
  row[12] = plat::Utf8ToCp949(information);
  return row;
}

// The base fixture provides m_service, whose script answers job N1500, and also Configure, Shown,
// kJumin and kAdmin.
class DiseaseLookupTest : public lookuptest::LookupTest {
 protected:
  int Check(const std::u16string& institution, const std::u16string& resident,
            const std::u16string& licence) {
    // The result is 0 for a finished lookup, even one with no findings. Otherwise it is the
    // service or validation error code, or kInputRefused when the form's input check fails.
    return m_lookup.Check(institution, resident, licence);
  }
  RecordingBox m_box;
  // Declared after m_box so that the box already exists when the lookup is constructed with a
  // reference to it; members are initialised in declaration order.
  ParticularDiseaseLookup m_lookup{m_box};
};

// Both forms' checks, in their order, with their own words; hyphens may stand anywhere.
TEST(LookupInput, ChecksInOrderWithEachFormsTexts) {
  // Failed checks raise message boxes, so a widget application must exist; the guard routes them
  // into sink for the whole test.
  tvxtest::EnsureWidgetApp();
  tvxtest::RecordingMessageSink sink;
  tvxtest::ScopedMessageSink guard(sink);
  const std::u16string residentEmpty = u"환자 주민번호가 존재하지 않습니다.\n환자 주민번호를 입력하세요.";
  const std::u16string residentLength =
      u"환자 주민번호의 길이가 맞지 않습니다.\n환자 주민번호를 다시 확인해 주십시오.";
  const std::u16string licenceEmpty = u"의사 면허번호가 존재하지 않습니다.\n의사 면허번호를 입력하세요.";
  // Each case runs against both forms' text tables. The only difference between them is the
  // wording. A "--" resident number counts as a length error, not an empty one, so emptiness is
  // judged before hyphens are removed.
  const struct {
    const char* name;
    std::u16string institution, resident, licence;
    const char16_t* disease;  // the box of each form; null: accepted
    const char16_t* history;
  } cases[] = {
      {"no institution", u" ", u"8001011234567", u"1",
       u"요양기관코드가 존재하지 않습니다.\n요양기관코드를 입력하세요.",
       u"처방기관코드가 존재하지 않습니다.\n처방기관코드를 입력하세요."},
      {"institution of 7", u"1111111", u"8001011234567", u"1",
       u"요양기관코드의 길이가 맞지 않습니다.\n요양기관코드를 다시 확인해 주십시오.",
       u"처방기관코드의 길이가 맞지 않습니다.\n처방기관코드를 다시 확인해 주십시오."},
      {"no resident number", u"11111111", u"", u"1", residentEmpty.c_str(), residentEmpty.c_str()},
      {"only hyphens", u"11111111", u"--", u"1", residentLength.c_str(), residentLength.c_str()},
      {"12 digits", u"11111111", u"800101-123456", u"1", residentLength.c_str(), residentLength.c_str()},
      {"no licence", u"11111111", u"8001011234567", u" ", licenceEmpty.c_str(), licenceEmpty.c_str()},
      {"licence of 7", u"11111111", u"8001011234567", u"1234567",
       u"의사 면호번호의 길이가 맞지 않습니다.\n의사면호번호는 6자리 이하로 입력하세요.",
       u"의사면호번호의 길이가 맞지 않습니다.\n의사면호번호는 6자리 이하로 입력하세요."},
      {"hyphens anywhere, blanks around", u" 11111111 ", u"8-00101-12345-67 ", u" 12345 ", nullptr, nullptr},
      {"no digit checks here", u"abcdefgh", u"abcdefghijklm", u"abcdef", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same inputs run once with each form's texts; expected is taken from the matching column
    // of the case.
    for (const auto* texts : {&dialogs::kDiseaseInputTexts, &dialogs::kHistoryInputTexts}) {
      sink.shown.clear();
      // Fresh copies for each form, because CheckLookupInput rewrites its arguments in place when
      // it accepts them.
      std::u16string institution = c.institution, resident = c.resident, licence = c.licence;
      const char16_t* expected = texts == &dialogs::kDiseaseInputTexts ? c.disease : c.history;
      EXPECT_EQ(dialogs::CheckLookupInput(institution, resident, licence, *texts), expected == nullptr);
      if (expected == nullptr) {
        EXPECT_TRUE(sink.shown.empty());
        // On acceptance the inputs come back normalised: " 11111111 " becomes "11111111" (8) and
        // "8-00101-12345-67 " becomes "8001011234567" (13, no hyphens).
        EXPECT_EQ(resident.find(u'-'), std::u16string::npos);
        EXPECT_EQ(resident.size(), 13u);
        EXPECT_EQ(institution.size(), 8u);
      } else {
        // A refusal shows exactly one box, carrying only an OK button.
        ASSERT_EQ(sink.shown.size(), 1u);
        EXPECT_EQ(sink.shown[0].text, expected);
        EXPECT_EQ(sink.shown[0].flags, ui::MB_OK);
      }
    }
  }
  // PadLicence left-pads with zeros to six characters: "12345" gives "012345" and "1" gives
  // "000001", while six characters stay as they are.
  EXPECT_EQ(dialogs::PadLicence(u"12345"), u"012345");
  EXPECT_EQ(dialogs::PadLicence(u"1"), u"000001");
  EXPECT_EQ(dialogs::PadLicence(u"123456"), u"123456");
}

// Finding n prints [n-1] with its result and [n-2] with its information on the next line, then a
// dashed line. The empty information of the second finding leaves an empty line.
TEST_F(DiseaseLookupTest, TwoResultsAreNumberedBetweenTheHeadingsAndTheClosingLine) {
  m_service.Script().On(
      "N1500",
      Reply::Status('2', {WireTable{Finding("1", "결핵 관리대상", "격리 권고"), Finding("2", "홍역", "")}}));
  // A hyphenated resident number is accepted and sent as 13 digits, as kJumin in the sent row
  // shows.
  EXPECT_EQ(Check(u"11111111", u"800101-1234567", u"12345"), 0);
  EXPECT_EQ(m_box.text,
            u"감염병 조회를 요청중입니다.....\r\n"
            u"감염병 조회 완료.\r\n"
            u"감염병 조회 결과 *****************************\r\n"
            u"[1-1] 조회결과 : 결핵 관리대상\r\n"
            u"[1-2] 조회내용 : \r\n"
            u"격리 권고\r\n"
            u"--------------------------------------\r\n"
            u"[2-1] 조회결과 : 홍역\r\n"
            u"[2-2] 조회내용 : \r\n"
            u"\r\n"
            u"--------------------------------------\r\n"
            u"감염병 조회를 종료합니다. ***************\r\n");
  // The licence goes as typed; the form keeps it padded for the tray's list.
  EXPECT_EQ(m_service.Script().FirstRows("N1500"),
            (std::vector<std::vector<std::string>>{{kJumin, kAdmin, "12345", "0"}}));
  // The kept licence is the padded form ("12345" becomes "012345"), while the request carried
  // "12345".
  EXPECT_EQ(m_lookup.KeptLicence(), u"012345");
  // On success nothing goes to a message box; everything is written to the result box.
  EXPECT_TRUE(Shown().empty());
}

// Each failure is a line with its code and a line with the code's text, which the user reads.
TEST_F(DiseaseLookupTest, FailuresAndEmptyAnswersAreLinesOfTheResultBox) {
  // Status '2' with a body that is not whole tables; this is reported from the Send stage, not
  // RecvCheck, as the expected text shows.
  const auto Broken = [] {
    Reply reply = Reply::Status('2');
    reply.rawBody = "not tables";
    return reply;
  };
  const std::u16string start = u"감염병 조회를 요청중입니다.....\r\n";
  const std::u16string end = u"감염병 조회를 종료합니다.\r\n";
  // For each case: the box text expected after the lookup, its return code, and how many requests
  // reach the service (0 when the lookup's own validation stops it).
  const struct {
    const char* name;
    std::u16string resident;
    Reply reply;
    int result;
    std::u16string text;
    size_t sent;
  } cases[] = {
      {"status 0", u"8001011234567", Reply::Status('0', {WireTable{Finding("1", "x", "y")}}), 0,
       start + u"감염병 조회 결과가 없습니다.\r\n" + end, 1},
      {"status 2 without rows", u"8001011234567", Reply::Status('2', {WireTable{}}), 0,
       start + u"감염병 조회 결과가 없습니다.\r\n" + end, 1},
      {"status 2 with two tables", u"8001011234567", Reply::Status('2', {WireTable{}, WireTable{}}), 16012,
       start + u"***** ParticularDiseaseCheck() RecvCheck : 16012\r\n" +
           u"오류코드:16012, 수신 점검결과 그룹갯수 오류\r\n" + end,
       1},
      {"status 2 with rows of 40 fields", u"8001011234567",
       Reply::Status('2', {WireTable{std::vector<std::string>(40, "x")}}), 16005,
       start + u"***** ParticularDiseaseCheck() RecvCheck : 16005\r\n" +
           u"오류코드:16005, 서버의 잡코드 오류 등 프로토콜 오류\r\n" + end,
       1},
      {"status 2 with rows of 42 fields", u"8001011234567",
       Reply::Status('2', {WireTable{std::vector<std::string>(42, "x")}}), 16005,
       start + u"***** ParticularDiseaseCheck() RecvCheck : 16005\r\n" +
           u"오류코드:16005, 서버의 잡코드 오류 등 프로토콜 오류\r\n" + end,
       1},
      {"a reply that is not whole tables", u"8001011234567", Broken(), 16005,
       start + u"***** ParticularDiseaseCheck() Send : 16005\r\n" +
           u"오류코드:16005, 서버의 잡코드 오류 등 프로토콜 오류\r\n" + end,
       1},
      {"server failure", u"8001011234567", Reply::Failure("30003", plat::Utf8ToCp949("조회 실패")), 30003,
       start + u"***** ParticularDiseaseCheck() Send : 30003\r\n" + u"오류코드:30003, 조회 실패\r\n" + end,
       1},
      {"resident number with letters", u"80010112345ab", Reply::Status('0'), 13000,
       start + u"***** ParticularDiseaseCheck() - Validation: 13000\r\n" +
           u"오류코드:13000, 수진자주민등록번호가 숫자로된 13자리가 아닌 경우 발생\r\n" + end,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case re-scripts N1500 so that only this case's reply is given.
    m_service.Script().On("N1500", c.reply);
    // Pre-filled so that a leftover would show; every expected text begins with the start line,
    // which proves the box is cleared first.
    m_box.text = u"left from before";
    // The count is taken before the call so that each case's sent value is measured on its own.
    const size_t before = m_service.Script().Count();
    EXPECT_EQ(Check(u"11111111", c.resident, u"123456"), c.result);
    EXPECT_EQ(m_box.text, c.text);
    EXPECT_EQ(m_service.Script().Count() - before, c.sent);
    // Failures still keep the licence that was checked; "123456" is six characters and is kept
    // unpadded.
    EXPECT_EQ(m_lookup.KeptLicence(), u"123456");
    EXPECT_TRUE(Shown().empty());
  }
  // The last case, 13000, is the last error set, so the global message holds that code's text.
  EXPECT_EQ(net::g_lastErrorMsg, net::GetErrorText(13000));
}

TEST_F(DiseaseLookupTest, ARefusedInputLeavesTheBoxAndTheKeptLicence) {
  m_service.Script().On("N1500", Reply::Status('0'));
  // This first check clears the box once and keeps "000001" as the licence.
  ASSERT_EQ(Check(u"11111111", u"8001011234567", u"1"), 0);
  const std::u16string before = m_box.text;
  // A seven-character licence fails the input check, so the lookup returns kInputRefused without
  // touching the box or the service.
  EXPECT_EQ(Check(u"11111111", u"8001011234567", u"1234567"), ParticularDiseaseLookup::kInputRefused);
  EXPECT_EQ(m_box.text, before);
  EXPECT_EQ(m_box.clears, 1);
  // The licence kept from the accepted check survives the refusal.
  EXPECT_EQ(m_lookup.KeptLicence(), u"000001");
  // Only the first, accepted check sent a request.
  EXPECT_EQ(m_service.Script().Count(), 1u);
}

// Unsent mode does not hold this request back; protected requests go signed and enveloped.
TEST_F(DiseaseLookupTest, SentInUnsentModeAndProtectedWithoutTheBroker) {
  Configure(false, false);
  // Unsent mode is set only after Configure, and the test expects one request to still be
  // received.
  net::g_bUnsentMode = true;
  // The reply comes back sealed by the certificate peer, so the lookup has to open it to read
  // status '0'.
  m_service.Script().On("N1500", tvxtest::FakeCertPeer::Sealed(Reply::Status('0')));
  EXPECT_EQ(Check(u"11111111", u"8001011234567", u"1"), 0);
  const auto received = m_service.Script().Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].envelopedFlag, 'T');
  // The service side could open what was sent, so the request was sealed for it.
  EXPECT_TRUE(received[0].opened);
  // The licence goes unpadded ("1"), after the resident and institution numbers and a trailing
  // "0".
  EXPECT_EQ(received[0].tables.at(0).at(0), (std::vector<std::string>{kJumin, kAdmin, "1", "0"}));
}

// An infectious-disease result is health data: the debug log shows its counts and lengths only.
TEST_F(DiseaseLookupTest, TheDebugLogHoldsNoneOfTheResultsTexts) {
  Configure(true, true);
  m_service.Script().On("N1500", Reply::Status('2', {WireTable{Finding("1", "결핵 관리대상", "격리 권고")}}));
  EXPECT_EQ(Check(u"11111111", u"800101-1234567", u"12345"), 0);
  // Searches the debug dump for the result and information texts and fails if either appears.
  ExpectDumpedWithout({"결핵 관리대상", "격리 권고"});
}

}  // namespace
