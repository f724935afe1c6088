// The notice fetch of the running program: the billing program's RequestAlimi and the main frame's
// notice timer ask the service for the next notice ("N1300"), which lands in the archive "Alimi.Hist"
// and advances Sched.ini [Alimi] LastMsgNo; a refusal leaves its own text in LastErrorMsg. The
// notifier itself is seen on a real X server (tests/shell/x11/NoticeGrab.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "automation/client/NamedCalls.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/notices/AlimiData.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

using automation::ObjectRef;
using automation::Variant;

constexpr int kCallBoundMs = 30000;

class NoticeFetchTest : public ::testing::Test {
 protected:
  NoticeFetchTest() {
    m_service.Script().OnEach("N1300", [](const tvxtest::ReceivedMessage& msg) {
      return tvxtest::NoticeReply(msg, tvxtest::TodayYmd(), plat::Utf8ToCp949("점검 안내"),
                                  plat::Utf8ToCp949("12월 13일 서비스 점검 http://example.kr/notice"));
    });
  }

  // The archive's notices as "number title".
  std::vector<std::string> Archive() const {
    std::ifstream in(m_home.file("log/Alimi.Hist"), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    net::CAlimiList list;
    net::LoadAlimiList(bytes.str(), list);
    std::vector<std::string> out;
    for (auto pos = list.GetHeadPosition(); pos;) {
      const net::CAlimiData* notice = list.GetNext(pos);
      out.push_back(plat::Utf16ToUtf8(notice->m_strMsgNo + u" " + notice->m_strTitle));
    }
    return out;
  }

  std::string LastMsgNo() const {
    return plat::GetProfileString(m_home.file("Sched.ini"), "Alimi", "LastMsgNo", "<none>");
  }

  // RequestAlimi through a new client session: the code and then LastErrorMsg.
  std::pair<int, std::u16string> RequestAlimi(tvxtest::RunningTarvenix& program) {
    std::pair<int, std::u16string> answer{-1, u""};
    const bool returned = tvxtest::CallWithin(
        kCallBoundMs,
        [&] {
          auto session = program.Connect();
          ObjectRef client;
          ASSERT_EQ(session->CreateObject(u"QuvaDur.Client", client), automation::kOk);
          Variant code, text;
          ASSERT_EQ(quvadur::CallMember(*client, u"RequestAlimi", {}, &code), automation::kOk);
          ASSERT_EQ(quvadur::GetProperty(*client, u"LastErrorMsg", text), automation::kOk);
          answer = {code.I4(), text.BStr()};
        },
        [&] { program.Terminate(); });
    EXPECT_TRUE(returned) << "RequestAlimi did not return";
    return answer;
  }

  tvxtest::TempHome m_home;
  tvxtest::FakeService m_service;
};

TEST_F(NoticeFetchTest, RequestAlimiFetchesTheNextNoticeIntoTheArchive) {
  tvxtest::RunningTarvenix program(m_home);
  program.UseBroker(m_service.Port());
  ASSERT_TRUE(program.Start()) << program.Failure();

  const auto first = RequestAlimi(program);
  EXPECT_EQ(first.first, 0);
  EXPECT_EQ(first.second, u"성공");
  const auto second = RequestAlimi(program);
  EXPECT_EQ(second.first, 0);

  // Each request asks for the notice after the last one taken.
  const std::vector<std::vector<std::string>> asked = {{"12345678", "00000000000", "U"},
                                                       {"12345678", "00000000001", "U"}};
  EXPECT_EQ(m_service.Script().FirstRows("N1300"), asked);
  const std::vector<std::string> archived = {"00000000001 점검 안내", "00000000002 점검 안내"};
  EXPECT_EQ(Archive(), archived);
  EXPECT_EQ(LastMsgNo(), "00000000002");
  EXPECT_EQ(program.Terminate(), 0) << program.Failure();
}

TEST_F(NoticeFetchTest, TheNoticeTimerFetchesWithoutAnyCallAndComesAgain) {
  tvxtest::RunningTarvenix program(m_home);
  program.UseBroker(m_service.Port());
  // The first fetch (three minutes after the start) and the next ones (an hour apart) come sooner.
  program.Environment().insert(QStringLiteral("TARVENIX_TIMER_MS"), QStringLiteral("100007=300"));
  ASSERT_TRUE(program.Start()) << program.Failure();

  ASSERT_TRUE(m_service.Script().WaitForCount(2, kCallBoundMs)) << program.LogText();
  EXPECT_EQ(program.Terminate(), 0) << program.Failure();
  const auto asked = m_service.Script().FirstRows("N1300");
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0], (std::vector<std::string>{"12345678", "00000000000", "U"}));
  EXPECT_EQ(asked[1], (std::vector<std::string>{"12345678", "00000000001", "U"}));
  const std::vector<std::string> archive = Archive();
  ASSERT_GE(archive.size(), 2u);
  EXPECT_EQ(archive[0], "00000000001 점검 안내");
  EXPECT_EQ(archive[1], "00000000002 점검 안내");
}

// A notice timer shortened to nothing by a test's setting keeps a pause between two fetches, so the
// service is not flooded: the fetches that follow the first take at least the shortest period between
// them.
TEST_F(NoticeFetchTest, ANoticeTimerShortenedToNothingKeepsAPauseBetweenFetches) {
  tvxtest::RunningTarvenix program(m_home);
  program.UseBroker(m_service.Port());
  // The start's sync (5 s after the start) stays out of the count.
  program.Environment().insert(QStringLiteral("TARVENIX_TIMER_MS"), QStringLiteral("100007=0,100006=600000"));
  ASSERT_TRUE(program.Start()) << program.Failure();

  ASSERT_TRUE(m_service.Script().WaitForCount(1, kCallBoundMs)) << program.LogText();
  const auto first = std::chrono::steady_clock::now();
  constexpr size_t kMore = 6;
  ASSERT_TRUE(m_service.Script().WaitForCount(1 + kMore, kCallBoundMs)) << program.LogText();
  const auto elapsed = std::chrono::steady_clock::now() - first;
  EXPECT_EQ(program.Terminate(), 0) << program.Failure();
  ASSERT_GE(m_service.Script().FirstRows("N1300").size(), 1 + kMore);
  // Six periods of at least 50 ms; one is left to the time the first request took on its way.
  EXPECT_GE(elapsed, std::chrono::milliseconds((kMore - 1) * 50))
      << m_service.Script().FirstRows("N1300").size() << " notice requests within "
      << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";
}

TEST_F(NoticeFetchTest, ARefusedFetchLeavesItsOwnCodeAndText) {
  tvxtest::RunningTarvenix program(m_home);
  program.UseBroker(m_service.Port(), "");
  // Without an institution code the fetch refuses (and says so only in LastErrorMsg).
  program.SetIni("Sched.ini", "Alimi", "ExitMsg", "0");
  ASSERT_TRUE(program.Start()) << program.Failure();

  net::LoadErrorCodeTable();
  const auto answer = RequestAlimi(program);
  EXPECT_EQ(answer.first, 13001);
  EXPECT_EQ(answer.second, plat::Utf8ToUtf16(net::GetErrorText(13001)));
  EXPECT_TRUE(m_service.Script().FirstRows("N1300").empty());
  EXPECT_EQ(program.Terminate(), 0) << program.Failure();
}

}  // namespace
