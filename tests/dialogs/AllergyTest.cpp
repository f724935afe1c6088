// The allergy and side-effect look-up without windows: the entry list, registering, modifying and
// deleting against the fake service, with a scripted user (edit window, code dialog, page) and
// recorded message boxes.
#include <optional>

#include "dialogs/lookups/AllergySession.h"
#include "tests/dialogs/LookupFixture.h"

namespace {

using dialogs::AllergySession;
using lookuptest::Reply;
using lookuptest::WireTable;

// The user: the edit window saves `editText` through the session (as its "저장" does) and ends with the
// save's result, or closes without saving.
class ScriptedUser : public lookuptest::ScriptedConsentUser<dialogs::AllergyUi> {
 public:
  void ShowEntries() override { ++windows; }
  int EditEntry(const std::string& type, std::u16string& text) override {
    edits.push_back(type + ":" + plat::Utf16ToUtf8(text));
    if (!editText)
      return 1;  // "닫기"
    const int saved = session->SaveEntry(type, *editText);
    if (saved == 0)
      text = *editText;
    return saved == 0 ? 0 : 1;  // a failed save stays open until the user closes it
  }

  AllergySession* session = nullptr;
  std::optional<std::u16string> editText;
  std::vector<std::string> edits;
  int windows = 0;
};

// Three entries of the service: changeable ("Y"), not ("N"), and one with another permission.
const WireTable kEntries = {
    {plat::Utf8ToCp949("페니실린 발진"), "20250102", plat::Utf8ToCp949("가나의원"), "701", "Y"},
    {plat::Utf8ToCp949("아스피린 두드러기"), "20250103", plat::Utf8ToCp949("다라병원"), "702", "N"},
    {plat::Utf8ToCp949("기타"), "20250104", plat::Utf8ToCp949("마바의원"), "703", "Z"}};

class AllergyTest : public lookuptest::LookupTest {
 protected:
  void SetUp() override {
    LookupTest::SetUp();
    m_service.Script().OnField("R0100", 3, "5", Status("N", "Y", "p-1", "", ""));
    m_service.Script().OnField("R0100", 3, "1", Reply::Status('2', {kEntries}));
    m_service.Script().SetDefault(Reply::Status('0'));
  }
  // A session whose entry list has been received and shown.
  std::unique_ptr<AllergySession> Opened() {
    auto session = std::make_unique<AllergySession>(kJumin, kAdmin, kLicence, m_user, m_clock);
    m_user.session = session.get();
    EXPECT_EQ(session->Inquire(), 0);
    return session;
  }
  std::vector<std::u16string> Texts(const AllergySession& session) {
    std::vector<std::u16string> texts;
    for (const auto& row : session.Rows())
      texts.push_back(row[0]);
    return texts;
  }

  ScriptedUser m_user;
  plat::FakeClock m_clock{{2026, 3, 7, 10, 0, 0, 0, 6}};
};

TEST_F(AllergyTest, InquireSendsConsentThenTheListAndShowsTheEntries) {
  auto session = Opened();
  EXPECT_EQ(m_service.Script().FirstRows("R0100"),
            (std::vector<std::vector<std::string>>{{kJumin, kAdmin, kLicence, "5", "0", "0", "0", "B"},
                                                   {kJumin, kAdmin, kLicence, "1", "p-1", "0", "0", "B"}}));
  EXPECT_EQ(m_user.windows, 1);
  ASSERT_EQ(session->Rows().size(), 3u);
  EXPECT_EQ(session->Rows()[0],
            (std::vector<std::u16string>{u"페니실린 발진", u"20250102", u"가나의원", u"701", u"Y"}));
}

TEST_F(AllergyTest, AListReplyWithoutTablesLeavesNoEntries) {
  m_service.Script().OnField("R0100", 3, "1", Reply::Status('0'));
  auto session = Opened();
  EXPECT_EQ(session->Entries(), nullptr);
  EXPECT_TRUE(session->Rows().empty());
  EXPECT_EQ(m_user.windows, 1);
}

TEST_F(AllergyTest, ShortRowsAndUnsentModeEndTheLookUp) {
  m_service.Script().OnField("R0100", 3, "1", Reply::Status('2', {WireTable{{"a", "b", "c", "d"}}}));
  AllergySession shortRows(kJumin, kAdmin, kLicence, m_user);
  EXPECT_EQ(shortRows.Inquire(), 16005);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{ErrorLine(16005, "서버의 잡코드 오류 등 프로토콜 오류")});
  EXPECT_EQ(m_user.windows, 0);

  m_sink.shown.clear();
  net::g_bUnsentMode = true;
  const size_t before = m_service.Script().Count();
  AllergySession unsent(kJumin, kAdmin, kLicence, m_user);
  EXPECT_EQ(unsent.Inquire(), 16030);
  EXPECT_EQ(m_service.Script().Count(), before);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(net::g_lastErrorMsg, "서비스가 원활하지 않아, 알러지/부작용 정보를 조회 할 수 없습니다.");
}

// A list reply whose fields do not match its counts is a broken reply, not that many entries (999
// empty rows for counts 999 x 99 and one field).
TEST_F(AllergyTest, AListReplyWhoseFieldsDoNotMatchItsCountsEndsTheLookUp) {
  const struct {
    const char* name;
    const char* counts;  // rows (3 digits) and columns (2 digits)
    std::vector<std::string> fields;
  } cases[] = {
      {"999 x 99 with one field", "99999", {"x"}},
      {"one row of 5 with a sixth field", "00105", {"a", "b", "c", "d", "Y", "f"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_sink.shown.clear();
    m_user.windows = 0;
    Reply reply = Reply::Status('2');
    // One table: the counts, every field ended by 0x10, the table's 0x01; the body begins with 0x01.
    std::string table = c.counts;
    for (const std::string& field : c.fields)
      table += field + '\x10';
    reply.rawBody = '\x01' + table + '\x01';
    m_service.Script().OnField("R0100", 3, "1", reply);
    AllergySession session(kJumin, kAdmin, kLicence, m_user);
    EXPECT_EQ(session.Inquire(), 16005);
    EXPECT_EQ(Shown(), std::vector<std::u16string>{ErrorLine(16005, "서버의 잡코드 오류 등 프로토콜 오류")});
    EXPECT_EQ(session.Entries(), nullptr);
    EXPECT_EQ(m_user.windows, 0);
  }
}

// The consent steps with the allergy look-up's own code request and its page shown at once.
TEST_F(AllergyTest, SmsStepAndTemporaryCertificationOfTheAllergyLookUp) {
  m_service.Script().OnField("R0100", 3, "5", Status("Y", "N", "p-2", "", ""));
  m_user.smsCode = u"48213";
  auto session = Opened();
  ASSERT_EQ(m_user.smsRequests.size(), 1u);
  EXPECT_EQ(m_user.smsRequests[0].title, u"알러지/부작용 정보 서비스 활용 안내");
  EXPECT_EQ(m_user.smsRequests[0].requestType, u"0");
  EXPECT_EQ(m_user.smsRequests[0].sixth, u"0");
  EXPECT_EQ(m_user.smsRequests[0].msgCode, "R0100");
  EXPECT_EQ(m_service.Script().FirstRows("R0100").back()[4], "48213");

  m_service.Script().OnField("R0100", 3, "5", Status("N", "N", "", "", "C"));
  m_service.Script().OnField("R0100", 3, "6", Status("N", "Y", "p-3", "https://cert.example.test/a", "C"));
  m_sink.answers = {ui::IDOK};
  m_user = ScriptedUser();
  const size_t before = Types("R0100").size();
  auto certified = Opened();
  auto types = Types("R0100");
  EXPECT_EQ(std::vector<std::string>(types.begin() + static_cast<long>(before), types.end()),
            (std::vector<std::string>{"5", "6", "1"}));
  EXPECT_EQ(m_user.pages, std::vector<std::u16string>{u"https://cert.example.test/a"});
  EXPECT_EQ(m_service.Script().FirstRows("R0100").back()[4], "p-3");
}

// The buttons: which row, which permission, which answer; what goes out and how the list changes.
TEST_F(AllergyTest, RegisterModifyAndDelete) {
  struct Case {
    const char* name;
    std::string type;
    int row;
    std::optional<std::u16string> editText;
    std::vector<int> answers;
    std::vector<std::u16string> shown;
    std::optional<std::vector<std::string>> sent;  // the request that goes out, if one does
    std::vector<std::u16string> texts;             // the list afterwards
  };
  const std::vector<std::u16string> unchanged = {u"페니실린 발진", u"아스피린 두드러기", u"기타"};
  const Case cases[] = {
      {"register",
       "2",
       -1,
       u"새우 알러지",
       {},
       {},
       std::vector<std::string>{kJumin, kAdmin, kLicence, "2", "99999", plat::Utf8ToCp949("새우 알러지"), "0",
                                "B"},
       {u"새우 알러지", u"페니실린 발진", u"아스피린 두드러기", u"기타"}},
      {"modify",
       "3",
       0,
       u"페니실린 전신 발진",
       {},
       {},
       std::vector<std::string>{kJumin, kAdmin, kLicence, "3", "99999",
                                plat::Utf8ToCp949("페니실린 전신 발진"), "701", "B"},
       {u"페니실린 전신 발진", u"아스피린 두드러기", u"기타"}},
      {"modify to an empty text",
       "3",
       0,
       u"",
       {},
       {},
       std::vector<std::string>{kJumin, kAdmin, kLicence, "3", "99999", "", "701", "B"},
       {u"", u"아스피린 두드러기", u"기타"}},
      {"delete",
       "4",
       0,
       {},
       {ui::IDOK},
       {u"선택한 항목을 삭제 하시겠습니까?"},
       std::vector<std::string>{kJumin, kAdmin, kLicence, "4", "99999", "0", "701", "B"},
       {u"아스피린 두드러기", u"기타"}},
      {"delete cancelled", "4", 0, {}, {ui::IDCANCEL}, {u"선택한 항목을 삭제 하시겠습니까?"}, {}, unchanged},
      {"modify without a selection", "3", -1, u"x", {}, {u"수정할 항목을 선택하십시오."}, {}, unchanged},
      {"delete without a selection", "4", -1, {}, {}, {u"삭제할 항목을 선택하십시오."}, {}, unchanged},
      {"modify without the right", "3", 1, u"x", {}, {u"수정 권한이 없습니다."}, {}, unchanged},
      {"delete without the right", "4", 1, {}, {}, {u"삭제 권한이 없습니다."}, {}, unchanged},
      {"another permission", "3", 2, u"x", {}, {}, {}, unchanged},
      {"edit window closed", "3", 0, {}, {}, {}, {}, unchanged},
      {"empty registration",
       "2",
       -1,
       u"",
       {},
       {ErrorLine(13056, "알러지/부작용 정보가 없습니다.")},
       {},
       unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_user = ScriptedUser();
    auto session = Opened();
    m_sink.shown.clear();
    m_sink.answers.assign(c.answers.begin(), c.answers.end());
    m_user.editText = c.editText;
    const size_t before = m_service.Script().Count();

    session->EditEntry(c.type, c.row);

    EXPECT_EQ(Shown(), c.shown);
    const auto sent = m_service.Script().FirstRows("R0100");
    if (c.sent) {
      ASSERT_EQ(m_service.Script().Count(), before + 1);
      EXPECT_EQ(sent.back(), *c.sent);
    } else {
      EXPECT_EQ(m_service.Script().Count(), before);
    }
    EXPECT_EQ(Texts(*session), c.texts);
  }
}

TEST_F(AllergyTest, ANewEntryHeadsTheListWithTodaysDateAndCannotBeChanged) {
  m_user.editText = u"새우 알러지";
  auto session = Opened();
  session->EditEntry("2", -1);
  ASSERT_EQ(session->Rows().size(), 4u);
  EXPECT_EQ(session->Rows()[0],
            (std::vector<std::u16string>{u"새우 알러지", u"2026.03.07", u"11111111", u"-100", u"I"}));

  for (const char* type : {"3", "4"}) {
    m_sink.shown.clear();
    const size_t before = m_service.Script().Count();
    session->EditEntry(type, 0);
    EXPECT_EQ(Shown(),
              std::vector<std::u16string>{
                  u"새로 등록한 항목은 수정 또는 삭제할 수 없습니다.\n창을 닫고 다시 시도해 주십시오."});
    EXPECT_EQ(m_service.Script().Count(), before);
  }
  // A first registration into an empty list makes the list.
  m_service.Script().OnField("R0100", 3, "1", Reply::Status('0'));
  auto empty = Opened();
  ASSERT_EQ(empty->Entries(), nullptr);
  empty->EditEntry("2", -1);
  ASSERT_EQ(empty->Rows().size(), 1u);
}

// An entry travels as CP949: a text with characters it cannot carry (an emoji) is refused with the
// characters named, nothing is sent, and the list stays as it was.
TEST_F(AllergyTest, AnEntryWithCharactersCp949CannotCarryIsRefused) {
  const struct {
    const char* type;
    int row;
    std::u16string text;
    std::u16string characters;
  } cases[] = {
      {"2", -1, u"새우 \U0001F600 알러지", u"\U0001F600"},
      {"3", 0, u"페니실린 \u2603 발진 \u2603", u"\u2603"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    m_user.editText = c.text;
    auto session = Opened();
    m_sink.shown.clear();
    const size_t before = m_service.Script().Count();
    session->EditEntry(c.type, c.row);
    EXPECT_EQ(Shown(), std::vector<std::u16string>{dialogs::UnsendableEntryNotice(c.characters)});
    EXPECT_EQ(m_service.Script().Count(), before);
    EXPECT_EQ(Texts(*session),
              (std::vector<std::u16string>{u"페니실린 발진", u"아스피린 두드러기", u"기타"}));
  }
}

TEST_F(AllergyTest, AFailedSaveLeavesTheListAsItWas) {
  m_user.editText = u"페니실린 전신 발진";
  auto session = Opened();
  m_service.Script().OnField("R0100", 3, "3", Reply::Failure("30002", plat::Utf8ToCp949("수정 불가")));
  m_sink.shown.clear();
  session->EditEntry("3", 0);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{ErrorLine(30002, "수정 불가")});
  EXPECT_EQ(Texts(*session)[0], u"페니실린 발진");
}

// The entries of the list and the texts the user types are health data: the debug log shows the
// exchanges' counts and lengths, none of the texts.
TEST_F(AllergyTest, TheDebugLogHoldsNoneOfTheEntriesOrTypedTexts) {
  Configure(true, true);
  m_user.editText = u"새우 알러지 호흡곤란";
  auto session = Opened();
  session->EditEntry("2", -1);
  session->EditEntry("3", 1);
  ASSERT_EQ(m_service.Script().FirstRows("R0100").size(), 4u);
  ExpectDumpedWithout(
      {"페니실린 발진", "아스피린 두드러기", "가나의원", "다라병원", "마바의원", "새우 알러지"});
}

}  // namespace
