/*
 * Tests TransmitAlimi, the N1300 fetch that asks a fake service for the notice after the last one
 * shown, then checks it and shows, archives and records it. NoticeTest points the published
 * configuration at the fake service and seeds Sched.ini [Alimi] as a first run leaves it.
 * FakeOwner records what the fetch does through its notifier calls and message boxes. Each test
 * scripts a reply with Answer, runs Fetch, then compares the notifier calls, Sched.ini, the
 * archive file and the log lines. A fetch changes LastMsgNo, the archive and the list, so cases
 * within one test call Reset first.
 */
#include "net/notices/TransmitAlimi.h"

#include <sys/stat.h>

#include "net/certificates/CertManager.h"
#include "net/notices/AlimiHist.h"
#include "net/notices/AlimiNotice.h"
#include "platform/files/IniFile.h"
#include "tests/net/ProtectedFixture.h"

using namespace core;
using namespace net;
using namespace nettest;
using tvxtest::Reply;
using tvxtest::WireTable;

namespace {

// Today for every fetch: 2026-12-12, so a registration date of 2026-06-15 is 180 days back.
const plat::LocalTime kToday{2026, 12, 12, 9, 30, 0, 0, 6};

// Records every call as one string, in call order, so a test can compare the whole sequence with
// Shown().
class FakeNotifier : public NoticeNotifier {
 public:
  void Hide() override { calls.push_back("Hide"); }
  void SetStayTime(uint32_t ms) override { calls.push_back("Stay " + std::to_string(ms)); }
  void SetLink(const std::u16string& url) override { calls.push_back("Link " + plat::Utf16ToUtf8(url)); }
  void Show(const std::u16string& text) override { calls.push_back("Show " + plat::Utf16ToUtf8(text)); }
  std::vector<std::string> calls;
};

class FakeOwner : public NoticeOwner {
 public:
  // When true, the fetch refuses with 12006 before sending anything.
  bool HasBackgroundSendThread() const override { return sendThread; }
  CAlimiList& AlimiList() override { return list; }
  NoticeNotifier& Notifier() override { return notifier; }
  void ShowMessage(const std::u16string& text) override { messages.push_back(plat::Utf16ToUtf8(text)); }
  // Returned by reference, so the fetch can keep a number across fetches on the same owner; a new
  // FakeOwner starts empty, as a new session does.
  std::string& SessionLastMsgNo() override { return sessionLastMsgNo; }

  bool sendThread = false;
  std::string sessionLastMsgNo;
  CAlimiList list;
  FakeNotifier notifier;
  std::vector<std::string> messages;
};

// One notice row as the service sends it (UTF-8 here, CP949 on the wire).
struct Row {
  // The defaults make an accepted notice: the institution set in the tests, a number just above
  // the seeded "00000000000", user type U, and a date 11 days before kToday.
  std::string adminCode = "11111111";
  std::string msgNo = "00000000001";
  std::string userType = "U";
  std::string regDate = "20261201";
  std::string title = "점검 안내";
  std::string content = "오늘 점검이 있습니다.";

  // Column order is admin code, number, user type, date, title, content; a test drops the last
  // element to build a five-column row.
  std::vector<std::string> Wire() const {
    return {plat::Utf8ToCp949(adminCode), plat::Utf8ToCp949(msgNo), plat::Utf8ToCp949(userType),
            plat::Utf8ToCp949(regDate),   plat::Utf8ToCp949(title), plat::Utf8ToCp949(content)};
  }
  // The same six fields as UTF-16, in the same order, for comparing against the archive and the
  // list.
  CAlimiData Data() const {
    auto w = [](const std::string& s) {
      return plat::Utf8ToUtf16(s);
    };
    return CAlimiData(w(adminCode), w(msgNo), w(userType), w(regDate), w(title), w(content));
  }
};

// Repeats one Hangul syllable count times, so the title and content limits are probed at exact
// counts of that syllable.
std::string Hangul(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i)
    out += "가";
  return out;
}

// A fetch against the fake service: the program folder's settings with the endpoint of the broker
// (plain bodies, no certificate login) or of the check server (protected bodies), and Sched.ini
// [Alimi] as a first run leaves it.
template <class Base, bool kBroker>
class NoticeTest : public Base {
 protected:
  // Copies the published config, edits the copy, then publishes it; kBroker chooses which host and
  // port pair gets the fake service's address.
  void SetUp() override {
    Base::SetUp();
    ASSERT_TRUE(g_cfgDur.Initialize());
    CDurCfg cfg = *g_cfgDur.Get();
    cfg.CreateFolders();
    cfg.m_bBroker = kBroker;
    (kBroker ? cfg.m_strBroHost1 : cfg.m_strHost2) = u"127.0.0.1";
    (kBroker ? cfg.m_nBroPort1 : cfg.m_nPort2) = this->m_service.Port();
    cfg.m_nTimeOut = 5000;
    cfg.m_nTimeOutConnect = 5000;
    cfg.m_nCertTime = 60;
    // Minutes: 3 gives the "Stay 180000" that Shown expects (3 × 60000 ms).
    cfg.m_alimi.AlimiWinTimeout = 3;
    cfg.m_alimi.ExitMsg = true;
    cfg.m_alimi.LastMsgNo = u"00000000000";
    g_cfgDur.Publish(cfg);
    m_sched = plat::Utf16ToUtf8(cfg.m_strSchedIniPath);
    m_hist = AlimiHistPath();
    // The request carries these two stored values, so they must exist before any fetch.
    SetSched("LastMsgNo", "00000000000");
    SetSched("UserType", "U");
  }

  void SetSched(const char* key, const std::string& value) {
    ASSERT_TRUE(plat::WriteProfileString(m_sched, "Alimi", key, value));
  }
  // "(none)" is the default so a missing key can be told apart from an empty value.
  std::string Sched(const char* key) { return plat::GetProfileString(m_sched, "Alimi", key, "(none)"); }

  // Status '0' with one table, one wire row per Row.
  static Reply Notices(const std::vector<Row>& rows) {
    WireTable table;
    for (const auto& r : rows)
      table.push_back(r.Wire());
    return Reply::Status('0', {table});
  }
  // The script keeps this reply for later fetches until it is replaced, which the second fetch in
  // the unwritable-archive test relies on.
  void Answer(const std::vector<Row>& rows) { this->m_service.Script().On("N1300", Notices(rows)); }

  int Fetch() { return TransmitAlimi(m_owner, m_clock); }

  // Holds the log's mutex while copying the messages at one level.
  std::vector<std::string> Lines(int level) {
    std::lock_guard lock(this->m_log->mutex);
    std::vector<std::string> out;
    for (const auto& e : this->m_log->entries) {
      if (e.level == level)
        out.push_back(e.message);
    }
    return out;
  }
  void ClearLog() {
    std::lock_guard lock(this->m_log->mutex);
    this->m_log->entries.clear();
  }

  // Everything a fetch may change, back to a first run.
  void Reset() {
    ::unlink(m_hist.c_str());
    // All zeros again, so the default number 00000000001 counts as new; the list, the session
    // number and the notifier record are emptied too.
    SetSched("LastMsgNo", "00000000000");
    m_owner.list.RemoveAll();
    m_owner.sessionLastMsgNo.clear();
    m_owner.notifier.calls.clear();
    ClearLog();
  }

  // The expected sequence for a shown notice: hide, stay 180000 ms, the link (empty when none is
  // found), then title, a blank line and content with a trailing space.
  static std::vector<std::string> Shown(const Row& row, const std::string& link = "") {
    return {"Hide", "Stay 180000", "Link " + link, "Show " + row.title + "\r\n\r\n" + row.content + " "};
  }

  // Fetches always see kToday, so the date cases are fixed; certificate age runs on a separate
  // clock.
  plat::FakeClock m_clock{kToday};
  FakeOwner m_owner;
  std::string m_sched;
  std::string m_hist;
};

using AlimiFetchTest = NoticeTest<NetTest, true>;

// The real certificate object as g_pCert, logged in through the selection stand-in when a test asks.
class AlimiProtectedTest : public NoticeTest<ProtectedNetTest, false> {
 protected:
  // g_pCert is pointed at the fixture's manager here and cleared in TearDown before the base
  // teardown, so the global never outlives the manager.
  void SetUp() override {
    NoticeTest::SetUp();
    g_pCert = &m_manager;
  }
  void TearDown() override {
    g_pCert = nullptr;
    NoticeTest::TearDown();
  }
};

}  // namespace

// Three refusals come before any request: a busy send thread gives 12006, an empty institution
// code gives 13001, and a missing certificate login gives 12002. Nothing is sent or shown, and
// LastMsgNo is left as it was.
TEST_F(AlimiFetchTest, RefusesWithoutSendingWhileBusyWithoutInstitutionOrWithoutLogin) {
  m_owner.sendThread = true;
  EXPECT_EQ(Fetch(), 12006);
  m_owner.sendThread = false;

  g_strAdminCodeA.Set("");
  EXPECT_EQ(Fetch(), 13001);
  EXPECT_EQ(m_owner.messages, std::vector<std::string>{"요양기관코드 설정이 안되었습니다."});
  // With ExitMsg off the same refusal still returns 13001, but no second message box is added.
  CDurCfg quiet = *g_cfgDur.Get();
  quiet.m_alimi.ExitMsg = false;
  g_cfgDur.Publish(quiet);
  EXPECT_EQ(Fetch(), 13001);
  EXPECT_EQ(m_owner.messages.size(), 1u) << "no message box with [Alimi] ExitMsg off";
  g_strAdminCodeA.Set("11111111");

  CDurCfg direct = *g_cfgDur.Get();
  // Leaving broker mode makes the fetch need the certificate login, which this fixture never
  // performs.
  direct.m_bBroker = false;
  direct.m_bDebug = true;  // the reasons are debug lines
  g_cfgDur.Publish(direct);
  EXPECT_EQ(Fetch(), 12002);
  EXPECT_EQ(Lines(LOG_DEBUG),
            (std::vector<std::string>{"(g_pCert->IsSigned() == false) && g_cfgDur.IsCrypt()",
                                      "(g_pCert->CheckCertDlgRunTime() == true) && g_cfgDur.IsCrypt()",
                                      "인증서가 취소되었습니다. - TransmitAlimi()"}));

  EXPECT_EQ(m_service.Script().Count(), 0u);
  EXPECT_TRUE(m_owner.notifier.calls.empty());
  EXPECT_EQ(Sched("LastMsgNo"), "00000000000");
}

// The request table is admin code, stored LastMsgNo and stored user type. Empty stored values fall
// back to "00000000000" and "U". Broker requests go unsigned ('F').
TEST_F(AlimiFetchTest, AsksForTheNoticeAfterTheLastOneWithTheStoredUserType) {
  const struct {
    const char* lastMsgNo;
    const char* userType;
    std::vector<std::string> sent;
  } cases[] = {
      {"00000000042", "P", {"11111111", "00000000042", "P"}},
      {"", "", {"11111111", "00000000000", "U"}},  // empty values: the defaults
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastMsgNo);
    SetSched("LastMsgNo", c.lastMsgNo);
    SetSched("UserType", c.userType);
    // A status-only reply carries no table: the fetch returns 0 and shows nothing.
    m_service.Script().On("N1300", Reply::Status('0'));
    EXPECT_EQ(Fetch(), 0);
    const auto received = m_service.Script().Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().msgCode, "N1300");
    EXPECT_EQ(received.back().signedFlag, 'F');
    EXPECT_EQ(received.back().tables, std::vector<WireTable>{WireTable{c.sent}});
  }
  EXPECT_TRUE(m_owner.notifier.calls.empty()) << "a reply without a notice shows nothing";
  EXPECT_EQ(Lines(LOG_ERROR), std::vector<std::string>{});
}

TEST_F(AlimiFetchTest, AcceptanceRules) {
  // Copies a default Row and applies one change to it.
  auto with = [](auto change) {
    Row r;
    change(r);
    return r;
  };
  // Accepted rows are shown, recorded and archived once. Refused rows log exactly one error line
  // and leave no trace. Numbers compare as text: "0000000000" is a prefix of "00000000000" and so
  // is smaller, while "0000000001" is greater because '1' > '0' at the tenth place. A stored U
  // accepts "UA", but a stored "UA" refuses "UA". Against kToday, 2026-06-16 is 179 days back and
  // accepted, while 2026-06-15 is 180 and refused.
  const struct {
    const char* name;
    Row row;
    std::string storedUserType;
    std::string refusal;  // empty: accepted
  } cases[] = {
      {"accepted", Row(), "U", ""},
      {"no institution", with([](Row& r) { r.adminCode = ""; }), "U", "수신받은 알리미 AdminCode empty"},
      {"other institution", with([](Row& r) { r.adminCode = "22222222"; }), "U",
       "수신받은 알리미 AdminCode가 불일치합니다. Registered AdminCode(11111111) Received "
       "Admincode(22222222)"},
      {"eleven digits ending in 1", with([](Row& r) { r.msgNo = "00000000001"; }), "U", ""},
      {"same number", with([](Row& r) { r.msgNo = "00000000000"; }), "U",
       "수신받은 알리미 메시지번호 정합성 Error. 동일한 메세지번호 , ini.LastMsgNum(00000000000), "
       "수신.LastMsgNum(00000000000)"},
      // Ordered as text, not as numbers: a prefix is smaller, a shorter number may be greater.
      {"ten zeros", with([](Row& r) { r.msgNo = "0000000000"; }), "U",
       "수신받은 알리미 메시지번호 정합성 Error. ini.LastMsgNum(00000000000), 수신.LastMsgNum(0000000000)"},
      {"ten digits ending in 1", with([](Row& r) { r.msgNo = "0000000001"; }), "U", ""},
      // Only digits: letters would stand above every later number, a line break could not be recorded.
      {"letters", with([](Row& r) { r.msgNo = "zzz"; }), "U",
       "수신받은 알리미 메시지번호가 숫자가 아닙니다. 수신.LastMsgNum(zzz)"},
      {"a line break", with([](Row& r) { r.msgNo = "00000000002\r\n"; }), "U",
       "수신받은 알리미 메시지번호가 숫자가 아닙니다. 수신.LastMsgNum(00000000002  )"},
      {"user type UA matches U", with([](Row& r) { r.userType = "UA"; }), "U", ""},
      {"other user type", with([](Row& r) { r.userType = "P"; }), "U",
       "수신받은 알리미 사용자등급이 불일치합니다. 동일한 등급의 메시지인 경우만 출력합니다. ini(U) 수신(P)"},
      {"stored user type of two letters", with([](Row& r) { r.userType = "UA"; }), "UA",
       "수신받은 알리미 사용자등급이 불일치합니다. 동일한 등급의 메시지인 경우만 출력합니다. ini(UA) "
       "수신(UA)"},
      {"179 days back", with([](Row& r) { r.regDate = "20260616"; }), "U", ""},
      {"180 days back", with([](Row& r) { r.regDate = "20260615"; }), "U",
       "수신받은 등록일자가 현재 일자보다 유효기간(6개월)이 만료하였습니다."},
      {"month 13", with([](Row& r) { r.regDate = "20261301"; }), "U",
       "수신받은 등록일자가 현재 일자보다 유효기간(6개월)이 만료하였습니다."},
      {"title of 50", with([](Row& r) { r.title = Hangul(50); }), "U", ""},
      {"title of 51", with([](Row& r) { r.title = Hangul(51); }), "U",
       "수신받은 제목의 크기가 길이를 초과하였습니다."},
      {"content of 2000", with([](Row& r) { r.content = Hangul(2000); }), "U", ""},
      {"content of 2001", with([](Row& r) { r.content = Hangul(2001); }), "U",
       "수신받은 메세지 내용의 크기가 길이를 초과하였습니다."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a first run with no archive file, so a refusal can be checked by the
    // file's absence.
    Reset();
    SetSched("UserType", c.storedUserType);
    Answer({c.row});
    EXPECT_EQ(Fetch(), 0);
    if (c.refusal.empty()) {
      EXPECT_EQ(m_owner.notifier.calls, Shown(c.row));
      EXPECT_EQ(Sched("LastMsgNo"), c.row.msgNo);
      CAlimiList archived;
      EXPECT_EQ(LoadAlimiHist(m_hist, archived), 0);
      ASSERT_EQ(archived.GetCount(), 1);
      EXPECT_EQ(*archived.GetHead(), c.row.Data());
      EXPECT_EQ(Lines(LOG_ERROR), std::vector<std::string>{});
    } else {
      EXPECT_EQ(Lines(LOG_ERROR), std::vector<std::string>{c.refusal});
      EXPECT_TRUE(m_owner.notifier.calls.empty());
      EXPECT_EQ(Sched("LastMsgNo"), "00000000000");
      EXPECT_NE(::access(m_hist.c_str(), F_OK), 0) << "no archive";
    }
  }
}

// Each row is logged as received, but only the last one is shown, recorded and kept, so the list
// holds one notice.
TEST_F(AlimiFetchTest, TheLastRowWinsAndShortOrSplitRepliesShowNothing) {
  Row first, second, third;
  first.msgNo = "00000000001";
  second.msgNo = "00000000002";
  third.msgNo = "00000000003";
  third.title = "셋째";
  Answer({first, second, third});
  EXPECT_EQ(Fetch(), 0);
  EXPECT_EQ(m_owner.notifier.calls, Shown(third));
  EXPECT_EQ(Sched("LastMsgNo"), "00000000003");
  EXPECT_EQ(m_owner.list.GetCount(), 1);
  EXPECT_EQ(Lines(LOG_INFO), (std::vector<std::string>{
                                 "TransmitAlimi(N1300 model test) : 수신후 (00000000001)(U)",
                                 "TransmitAlimi(N1300 model test) : 수신후 (00000000002)(U)",
                                 "TransmitAlimi(N1300 model test) : 수신후 (00000000003)(U)",
                                 "TransmitAlimi : SendSync 후 (00000000000)",
                             }));

  Reset();
  std::vector<std::string> five = first.Wire();
  // Dropping the content column leaves five columns; the fetch logs the short row and an error
  // naming its code and number.
  five.pop_back();
  m_service.Script().On("N1300", Reply::Status('0', {WireTable{five}}));
  EXPECT_EQ(Fetch(), 0);
  EXPECT_EQ(Lines(LOG_INFO), std::vector<std::string>{"TransmitAlimi 수신 전문 컬럼이 부족합니다."});
  EXPECT_EQ(Lines(LOG_ERROR),
            std::vector<std::string>{"TransmitAlimi(N1300 model test) : 수신후 (11111111)(00000000001)"});

  Reset();
  // With two tables the notice stays empty, so it is refused for its empty admin code.
  m_service.Script().On("N1300", Reply::Status('0', {WireTable{first.Wire()}, WireTable{first.Wire()}}));
  EXPECT_EQ(Fetch(), 0);
  EXPECT_EQ(Lines(LOG_ERROR), std::vector<std::string>{"수신받은 알리미 AdminCode empty"})
      << "two tables leave the notice empty";

  // A failure reply with a code and a non-zero status both still return 0, show nothing and keep
  // the stored number.
  for (Reply failed : {Reply::Failure("31000", "x"), Reply::Status('3')}) {
    Reset();
    m_service.Script().On("N1300", failed);
    EXPECT_EQ(Fetch(), 0);
    EXPECT_TRUE(m_owner.notifier.calls.empty());
    EXPECT_EQ(Sched("LastMsgNo"), "00000000000");
  }
  EXPECT_TRUE(m_owner.notifier.calls.empty());
}

TEST_F(AlimiFetchTest, EachNoticeIsAppendedToTheArchiveGoldenBytes) {
  // The archive as the original program's framework writes it, byte by byte.
  auto str = [](std::u16string_view text) {
    // Encodes one string as FF FE FF, one length byte, then UTF-16 little-endian units; for
    // example, u"UA" gives FF FE FF 02 55 00 41 00.
    std::string out("\xFF\xFE\xFF", 3);
    out += static_cast<char>(text.size());
    for (char16_t c : text) {
      out += static_cast<char>(c & 0xFF);
      out += static_cast<char>(c >> 8);
    }
    return out;
  };
  const std::string record1 = str(u"11111111") + str(u"00000000001") + str(u"U") + str(u"20261201") +
                              str(u"점검") + str(u"http://x.kr/a");
  const std::string record2 =
      str(u"11111111") + str(u"00000000002") + str(u"UA") + str(u"20261211") + str(u"") + str(u"둘");
  // Six fixed bytes, then the ten-letter name, written before the first record only.
  const std::string header = std::string("\xFF\xFF\x00\x00\x0A\x00", 6) + "CAlimiData";

  Row one;
  one.title = "점검";
  one.content = "http://x.kr/a";
  Answer({one});
  ASSERT_EQ(Fetch(), 0);
  // A two-byte record count leads the file (01 00 here, 02 00 after the second notice).
  EXPECT_EQ(m_home.read("log/Alimi.Hist"), std::string("\x01\x00", 2) + header + record1);
  struct stat st {};
  ASSERT_EQ(::stat(m_hist.c_str(), &st), 0);
  // The archive is readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Row two;
  two.msgNo = "00000000002";
  two.userType = "UA";
  two.regDate = "20261211";
  two.title = "";
  two.content = "둘";
  Answer({two});
  ASSERT_EQ(Fetch(), 0);
  EXPECT_EQ(m_home.read("log/Alimi.Hist"),
            std::string("\x02\x00", 2) + header + record1 + std::string("\x01\x80", 2) + record2);
  ASSERT_EQ(m_owner.list.GetCount(), 2);
  EXPECT_EQ(*m_owner.list.GetHead(), one.Data());
  // The owner's list keeps both notices, with its cursor on the newest.
  EXPECT_EQ(m_owner.list.GetAt(m_owner.list.GetCursor()), m_owner.list.GetTail()) << "current: the newest";
  EXPECT_EQ(Sched("LastMsgNo"), "00000000002");
}

TEST_F(AlimiFetchTest, AnArchiveThatCannotBeWrittenKeepsTheNoticeForTheNextFetch) {
  ::mkdir(m_hist.c_str(), 0700);
  Answer({Row()});
  EXPECT_EQ(Fetch(), -3);
  EXPECT_EQ(Sched("LastMsgNo"), "00000000000") << "not counted as shown";
  EXPECT_TRUE(m_owner.notifier.calls.empty());
  EXPECT_EQ(Lines(LOG_ERROR), std::vector<std::string>{"Alimi.Hist File Read 할 수 없습니다."});
  ::rmdir(m_hist.c_str());

  // With the directory gone, the same scripted reply is shown and 00000000001 is recorded.
  ClearLog();
  EXPECT_EQ(Fetch(), 0);
  EXPECT_EQ(m_owner.notifier.calls, Shown(Row()));
  EXPECT_EQ(Sched("LastMsgNo"), "00000000001");
}

TEST_F(AlimiFetchTest, ADamagedArchiveIsLoggedAndTheNoticeStillShown) {
  // A count of 5 followed by bytes that are not a record: the fetch logs the damage and still
  // shows the notice, and the archive is rewritten holding only the new notice.
  m_home.write("log/Alimi.Hist", std::string("\x05\x00\xFF\xFF", 4));
  Answer({Row()});
  EXPECT_EQ(Fetch(), 0);
  EXPECT_EQ(Lines(LOG_ERROR), std::vector<std::string>{"Alimi.Hist Serialize error."});
  EXPECT_EQ(m_owner.notifier.calls, Shown(Row()));
  CAlimiList archived;
  EXPECT_EQ(LoadAlimiHist(m_hist, archived), 0);
  ASSERT_EQ(archived.GetCount(), 1);
  EXPECT_EQ(*archived.GetHead(), Row().Data());
}

// A Sched.ini the user may not write cannot record the number: the notice is shown and archived once in
// the session (the failed write logged), not again at every fetch; the next session shows it once more.
// A stored number that is not one (left by an earlier version) holds back no notice.
TEST_F(AlimiFetchTest, ANumberThatCannotBeRecordedIsShownOnceASession) {
  Answer({Row()});
  // A read-only Sched.ini keeps the number unwritten. The first fetch shows the notice; later
  // fetches on the same owner send the session's number and show nothing.
  ASSERT_EQ(::chmod(m_sched.c_str(), 0444), 0);
  for (int fetch = 0; fetch < 3; ++fetch) {
    SCOPED_TRACE(fetch);
    EXPECT_EQ(Fetch(), 0);
    EXPECT_EQ(m_owner.notifier.calls, fetch == 0 ? Shown(Row()) : std::vector<std::string>{});
    m_owner.notifier.calls.clear();
  }
  EXPECT_EQ(Sched("LastMsgNo"), "00000000000");
  CAlimiList archived;
  EXPECT_EQ(LoadAlimiHist(m_hist, archived), 0);
  EXPECT_EQ(archived.GetCount(), 1);
  const std::vector<std::string> errors = Lines(LOG_ERROR);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front(),
            "알리미 메시지번호를 Sched.ini에 기록할 수 없습니다. 수신.LastMsgNum(00000000001) : " + m_sched);
  // The next fetch asks for the notices after the one shown.
  EXPECT_EQ(m_service.Script().Received().back().tables,
            (std::vector<WireTable>{WireTable{{"11111111", "00000000001", "U"}}}));

  // A new owner has no session number, so the stored all-zero number lets the notice show again.
  FakeOwner nextSession;
  EXPECT_EQ(TransmitAlimi(nextSession, m_clock), 0);
  EXPECT_EQ(nextSession.notifier.calls, Shown(Row()));
  // Write access is restored before Reset, which writes Sched.ini.
  ASSERT_EQ(::chmod(m_sched.c_str(), 0644), 0);

  Reset();
  // A stored value that is not all digits is logged and ignored, so the fetch behaves as a first
  // run.
  SetSched("LastMsgNo", "zzz");
  EXPECT_EQ(Fetch(), 0);
  EXPECT_EQ(m_owner.notifier.calls, Shown(Row()));
  EXPECT_EQ(Sched("LastMsgNo"), "00000000001");
  EXPECT_EQ(Lines(LOG_ERROR),
            std::vector<std::string>{
                "Sched.ini [Alimi] LastMsgNo(zzz)는 알리미 메시지번호가 아니어서 무시합니다."});
}

TEST_F(AlimiFetchTest, OnlyWebAddressesBecomeTheLink) {
  // Only http and https addresses become the link. An ftp address is passed over for a later http
  // one, and a link in the title ends at the line break before the content.
  const struct {
    std::string title;
    std::string content;
    std::string link;
  } cases[] = {
      {"안내", "자세히 http://portal.kr/n?id=7", "http://portal.kr/n?id=7"},  // at the very end
      {"안내", "https://portal.kr/a 를 보세요", "https://portal.kr/a"},
      {"안내", "링크 없음", ""},
      {"http://t.kr/x", "본문", "http://t.kr/x"},  // the line break ends it
      {"안내", "ftp://a.kr/b 와 http://b.kr", "http://b.kr"},
      {"안내", "javascript:alert(1)", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    Reset();
    Row row;
    row.title = c.title;
    row.content = c.content;
    // Ten zeros plus the case counter give an eleven-character number above the reset
    // "00000000000".
    row.msgNo = "0000000000" + std::to_string(++n);
    Answer({row});
    EXPECT_EQ(Fetch(), 0);
    EXPECT_EQ(m_owner.notifier.calls, Shown(row, c.link));
  }
}

TEST_F(AlimiFetchTest, StayTimeIsTheSettingInMinutes) {
  CDurCfg cfg = *g_cfgDur.Get();
  // 30 minutes gives 30 × 60000 = 1800000 ms, which is the second notifier call.
  cfg.m_alimi.AlimiWinTimeout = 30;
  g_cfgDur.Publish(cfg);
  Answer({Row()});
  EXPECT_EQ(Fetch(), 0);
  ASSERT_EQ(m_owner.notifier.calls.size(), 4u);
  EXPECT_EQ(m_owner.notifier.calls[1], "Stay 1800000");
}

// IsNoticeDateValid returns 0 when valid and -1 otherwise. From 2026-03-01, 2025-09-02 is 180 days
// back and refused. From 2028-03-01, 2027-09-03 is also 180 days back, because the leap day is
// counted. The cases also fix future dates as valid, day 00, day 32 and month 13 as refused, and a
// seven-character date as accepted.
TEST(AlimiNoticeTest, RegistrationDateIsValidForLessThan180Days) {
  const struct {
    plat::LocalTime today;
    const char* date;
    int valid;
  } cases[] = {
      {{2026, 12, 12}, "20261212", 0},  {{2026, 12, 12}, "20260616", 0},  {{2026, 12, 12}, "20260615", -1},
      {{2026, 12, 12}, "20271231", 0},  {{2026, 3, 1}, "20250903", 0},    {{2026, 3, 1}, "20250902", -1},
      {{2028, 3, 1}, "20270904", 0},    {{2028, 3, 1}, "20270903", -1},   {{2026, 12, 12}, "20261300", -1},
      {{2026, 12, 12}, "20261200", -1}, {{2026, 12, 12}, "20261232", -1}, {{2026, 12, 12}, "20261131", 0},
      {{2026, 12, 12}, "2026121", 0},   {{2026, 12, 12}, "202612", -1},   {{2026, 12, 12}, "", -1},
      {{2026, 12, 12}, "x0261201", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    plat::FakeClock clock(c.today);
    EXPECT_EQ(IsNoticeDateValid(plat::Utf8ToUtf16(c.date), clock), c.valid);
  }
}

// Against the check server, the fetch refuses with 12002 and sends nothing until RunCertIf logs
// in. After the login the request goes signed and enveloped, and the fake service can open it.
TEST_F(AlimiProtectedTest, TheRequestTravelsSealedOnlyWhileTheLoginIsValid) {
  const Row row;
  m_service.Script().On("N1300", Sealed(Notices({row})));
  EXPECT_EQ(Fetch(), 12002) << "no login yet";
  EXPECT_EQ(m_service.Script().Count(), 0u);

  ASSERT_EQ(m_manager.RunCertIf(), 0);
  EXPECT_EQ(Fetch(), 0);
  ASSERT_EQ(m_service.Script().Count(), 1u);
  const auto msg = m_service.Script().Received()[0];
  EXPECT_EQ(msg.msgCode, "N1300");
  EXPECT_EQ(msg.signedFlag, 'T');
  EXPECT_EQ(msg.envelopedFlag, 'T');
  EXPECT_TRUE(msg.opened);
  EXPECT_EQ(msg.tables, (std::vector<WireTable>{WireTable{{"11111111", "00000000000", "U"}}}));
  EXPECT_EQ(m_owner.notifier.calls, Shown(row));
  EXPECT_EQ(Sched("LastMsgNo"), "00000000001");

  // [Option] Cert_Time is 60 minutes: a login 60 minutes old still counts, one a minute older not.
  Row next = row;
  next.msgNo = "00000000002";
  m_service.Script().On("N1300", Sealed(Notices({next})));
  // Exactly 60 minutes after the login still counts; one more minute gives 12002 and no third
  // request.
  m_certClock.Advance(60 * 60000);
  EXPECT_EQ(Fetch(), 0);
  EXPECT_EQ(Sched("LastMsgNo"), "00000000002");
  m_certClock.Advance(60000);
  EXPECT_EQ(Fetch(), 12002);
  EXPECT_EQ(m_service.Script().Count(), 2u);
}
