#include "net/transport/DurThread.h"

#include "net/transport/AliveThread.h"
#include "tests/net/NetFixture.h"

using namespace core;
using namespace net;

using namespace nettest;
using tvxtest::Reply;
using tvxtest::WireTable;

namespace {

struct Posted {
  unsigned id;
  plat::WParam w;
  plat::LParam l;
  bool operator==(const Posted&) const = default;
};

// The main window stand-in: records what the workers post and runs completions like the main frame.
class MainWindowTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    g_hMainWnd = &m_window;
  }
  // Prepares an asynchronous check thread, starts it and connects it to the fake service.
  static void StartConnected(CDurThread& thread) {
    ASSERT_EQ(thread.Prepare(core::CurrentServiceEndpoint(), false), 0);
    thread.Resume();
    ASSERT_EQ(thread.Connect("", 5000), 0);
  }
  static void PostRequest(CDurThread& thread, CDurItem& request, plat::LParam completion = 0) {
    thread.PostThreadMessage(plat::WM_DUR_SENDREQUEST, reinterpret_cast<plat::WParam>(&request), completion);
  }
  bool Has(unsigned id) const {
    return std::any_of(m_posted.begin(), m_posted.end(), [&](const Posted& p) { return p.id == id; });
  }
  std::vector<Posted> m_posted;
  plat::UiWindow m_window{[this](unsigned id, plat::WParam w, plat::LParam l) -> plat::LParam {
    m_posted.push_back({id, w, l});
    if (id == plat::WM_DUR_COMPLETE)
      return plat::RunCompletion(w, l);
    return 0;
  }};
};

CDurItem* g_completed = nullptr;
void OnRequestDone(plat::LParam request) {
  g_completed = reinterpret_cast<CDurItem*>(request);
}

}  // namespace

TEST_F(NetTest, ConnectFailuresLeaveTheirTextInTheStatusRecord) {
  plat::FakeClock clock;
  int closedPort = 0;
  {
    tvxtest::FakeService gone;
    closedPort = gone.Port();
  }
  tvxtest::BlackHole hole;
  const struct {
    int port;
    int waitMs;
    const char* text;
  } cases[] = {{closedPort, 5000, "CONNECT fail"}, {hole.Port(), 50, "CONNECT timeout"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Configure("127.0.0.1", c.port);
    plat::Worker<CDurThread> thread;
    thread.SetClock(clock);
    ASSERT_EQ(thread.Prepare(core::CurrentServiceEndpoint(), true), 0);
    thread.Resume();
    EXPECT_EQ(thread.Connect("스케줄러", c.waitMs), 12001);
    EXPECT_EQ(thread.StatusRecord().Result(), c.text);
    EXPECT_EQ(thread.StatusRecord().Label(), "스케줄러");
    EXPECT_EQ(thread.StatusRecord().start[0], 2026);
    EXPECT_EQ(thread.StatusRecord().end[0], 2026) << "the end is stamped";
  }
  EXPECT_EQ(CountLog("[ERR]- Socket Connect"), 1) << "a time-out is not a connect failure";
}

// A request posted right behind the connect request waits on the worker and goes out the moment the
// connection stands; behind a connect that fails it is never started, so it refreshes no institution
// code and is never built into a frame.
TEST_F(NetTest, ARequestQueuedBehindTheConnectStartsOnlyOnceConnected) {
  std::vector<std::string> row(28, "x");
  row[0] = "P";
  row[27] = "22222222";
  const auto queueBehindConnect = [](plat::Worker<CDurThread>& thread, CDurItem& request) {
    ASSERT_EQ(thread.Prepare(core::CurrentServiceEndpoint(), true), 0);
    thread.Resume();
    thread.PostThreadMessage(plat::WM_SOCK_CONNECT);
    thread.PostThreadMessage(plat::WM_DUR_SENDREQUEST, reinterpret_cast<plat::WParam>(&request));
  };
  m_service.Script().On("N0100", Reply::Status('0', {WireTable{{"ok"}}}));
  {
    plat::Worker<CDurThread> thread;
    auto request = MakeRequest("N0100", {row}, false);
    ASSERT_NO_FATAL_FAILURE(queueBehindConnect(thread, *request));
    ASSERT_EQ(thread.CompletionEvent().Wait(5000), plat::WaitResult::Signaled);
    EXPECT_EQ(thread.GetResult(), 0);
    EXPECT_EQ(Tables(request->m_reply), (std::vector<WireTable>{WireTable{{"ok"}}}));
    EXPECT_EQ(m_service.Script().Count(), 1u);
  }

  g_strAdminCodeA.Set("11111111");
  int closedPort = 0;
  {
    tvxtest::FakeService gone;
    closedPort = gone.Port();
  }
  Configure("127.0.0.1", closedPort);
  plat::Worker<CDurThread> thread;
  auto request = MakeRequest("N0100", {row}, false);
  ASSERT_NO_FATAL_FAILURE(queueBehindConnect(thread, *request));
  ASSERT_TRUE(RunUntil([&] { return CountLog("[ERR]- Socket Connect") == 1; }));
  EXPECT_TRUE(thread.Stop());
  EXPECT_EQ(g_strAdminCodeA.Get(), "11111111");
  EXPECT_TRUE(request->m_request.GetText().empty()) << "the request was started";
  EXPECT_EQ(thread.CompletionEvent().Wait(0), plat::WaitResult::Timeout);
}

TEST_F(MainWindowTest, KeepAlivePostsItsReplyAndTheStatusByte) {
  const struct {
    Reply reply;
    char status;
    int result;
  } cases[] = {
      {Reply::Status('0'), '0', 0},
      {Reply::Status('3'), '3', 16004},
      {Reply::Failure("32006", "refused"), '1', 32006},
      {Reply::Failure("x", "no code"), '1', 16003},
      {Reply::Status('9'), '9', 16005},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    m_posted.clear();
    g_bUnsentMode = true;
    m_service.Script().On("N1100", c.reply);
    plat::Worker<CAliveThread> alive;
    ASSERT_EQ(alive.Prepare(core::CurrentServiceEndpoint()), 0);
    alive.Resume();
    ASSERT_EQ(alive.Connect("스케줄러", 5000), 0);
    alive.PostThreadMessage(plat::WM_ALIVE_SEND);
    ASSERT_TRUE(RunUntil([&] { return Has(plat::WM_ALIVE_COMPLETE); }));
    EXPECT_EQ(m_posted,
              (std::vector<Posted>{{plat::WM_ALIVE_REPLY, 0, 0}, {plat::WM_ALIVE_COMPLETE, 0, c.status}}));
    EXPECT_EQ(alive.GetResult(), c.result);
    EXPECT_EQ(g_bUnsentMode.load(), c.status == '3');
  }
  const auto received = m_service.Script().Received();
  ASSERT_EQ(received.size(), std::size(cases));
  EXPECT_EQ(received[0].msgCode, "N1100");
  EXPECT_EQ(received[0].adminCode, "11111111");
  EXPECT_EQ(received[0].length, 0u);
}

TEST_F(MainWindowTest, AsynchronousJobsEndWithACompletionToTheOwner) {
  m_service.Script().On("N0500", Reply::Status('2', {WireTable{{"ok"}}}));
  m_service.Script().On("N1100", Reply::Status('3'));
  plat::Worker<CDurThread> thread;
  ASSERT_NO_FATAL_FAILURE(StartConnected(thread));

  auto request = MakeRequest("N0500", {{"P", "x"}}, false);
  g_completed = nullptr;
  PostRequest(thread, *request, plat::CompletionToLParam(&OnRequestDone));
  ASSERT_TRUE(RunUntil([&] { return g_completed != nullptr; }));
  EXPECT_EQ(g_completed, request.get());
  EXPECT_EQ(m_posted.front(), (Posted{plat::WM_DUR_REPLY, 0, 0}));
  EXPECT_EQ(thread.GetResult(), 0);
  EXPECT_EQ(thread.StatusRecord().Result(), "처리 성공");
  EXPECT_EQ(Tables(request->m_reply), (std::vector<WireTable>{WireTable{{"ok"}}}));

  m_posted.clear();
  thread.PostThreadMessage(plat::WM_DUR_SENDALIVE, 0, 0);
  ASSERT_TRUE(RunUntil([&] { return Has(plat::WM_DUR_COMPLETE); }));
  EXPECT_EQ(m_posted, (std::vector<Posted>{{plat::WM_DUR_PINGDONE, 0, 0}, {plat::WM_DUR_COMPLETE, 0, '3'}}));
}

// Hands each post on to the window and tells the test once a completion has been queued.
class QueueWatch : public plat::MessageTarget {
 public:
  explicit QueueWatch(plat::MessageTarget& window) : m_window(window) {}
  using plat::MessageTarget::Post;
  bool Post(unsigned id, plat::WParam w, plat::LParam l, plat::PostTicket ticket) override {
    const bool ok = m_window.Post(id, w, l, std::move(ticket));
    if (id == plat::WM_DUR_COMPLETE) {
      traceAtCompletion = g_durLogger.Trace();
      completionQueued.Set();
    }
    return ok;
  }
  plat::Event completionQueued;
  std::u16string traceAtCompletion;  // written before completionQueued is set

 private:
  plat::MessageTarget& m_window;
};

TEST_F(MainWindowTest, ACompletionQueuedBeforeTheRequesterGivesUpIsNeverDelivered) {
  QueueWatch watch(m_window);
  g_hMainWnd = &watch;
  m_service.Script().On("N0500", Reply::Status('2', {WireTable{{"ok"}}}));
  plat::Worker<CDurThread> thread;
  ASSERT_NO_FATAL_FAILURE(StartConnected(thread));

  auto request = MakeRequest("N0500", {{"P", "x"}}, false);
  g_completed = nullptr;
  PostRequest(thread, *request, plat::CompletionToLParam(&OnRequestDone));
  // The completion waits in the UI queue; the requester's own time-out ends the job first.
  ASSERT_EQ(watch.completionQueued.Wait(5000), plat::WaitResult::Signaled);
  thread.Abandon();
  request.reset();
  m_window.Post(plat::WM_USER, 0, 0);  // runs after everything the worker queued
  ASSERT_TRUE(RunUntil([&] { return Has(plat::WM_USER); }));
  EXPECT_EQ(g_completed, nullptr);
  EXPECT_EQ(m_posted, (std::vector<Posted>{{plat::WM_USER, 0, 0}})) << "the reply notice is dropped too";

  // A job posted after giving up is not started: once the worker has ended, the late request was
  // never even built into a frame (the worker builds every request it sends).
  auto late = MakeRequest("N0500", {{"P", "y"}}, false);
  PostRequest(thread, *late);
  EXPECT_TRUE(thread.Stop());
  EXPECT_TRUE(late->m_request.GetText().empty()) << "the late request was sent";
  EXPECT_EQ(m_service.Script().Count(), 1u);
}

// The trace is whole by the time the completion is posted: read on the worker at the moment of the
// post, not later on the UI thread, so a trace finished after the post is caught every time.
TEST_F(MainWindowTest, CheckExchangesLeaveTheirTimesInTheTrace) {
  QueueWatch watch(m_window);
  g_hMainWnd = &watch;
  plat::FakeClock clock({2026, 12, 12, 9, 5, 7, 42, 6});
  m_service.Script().On("N0100", Reply::Status('0', {WireTable{{"ok"}}}));
  plat::Worker<CDurThread> thread;
  thread.SetClock(clock);
  ASSERT_NO_FATAL_FAILURE(StartConnected(thread));
  g_durLogger.ClearTrace();
  auto request = MakeRequest("N0100", {{"P"}}, false);
  PostRequest(thread, *request);
  ASSERT_EQ(watch.completionQueued.Wait(5000), plat::WaitResult::Signaled);
  EXPECT_EQ(plat::Utf16ToUtf8(watch.traceAtCompletion),
            "전문전송: 09:05:07:42, 전문수신: 09:05:07:42, 점검완료: 09:05:07:42");
}

TEST(AdminCodeOfRequest, ColumnByMessageCodeAndSide) {
  auto rowWith = [](const std::string& first, size_t size, size_t column) {
    std::vector<std::string> row(size, "");
    row[0] = first;
    if (column < size)
      row[column] = "CODE" + std::to_string(column);
    return row;
  };
  const struct {
    std::string msgCode;
    std::vector<std::string> row;
    std::string code;
  } cases[] = {
      {"N0100", rowWith("M", 9, 8), "CODE8"}, {"N0200", rowWith("P", 28, 27), "CODE27"},
      {"N0300", rowWith("M", 8, 8), ""},    // too short for column 8
      {"N0100", rowWith("P", 27, 27), ""},  // too short for column 27
      {"N0100", rowWith("P", 28, 99), ""},  // the column is empty
      {"N0500", rowWith("M", 4, 3), "CODE3"}, {"N0500", rowWith("P", 8, 7), "CODE7"},
      {"N0130", rowWith("M", 4, 3), "CODE3"}, {"N0130", rowWith("P", 7, 6), "CODE6"},
      {"N0900", rowWith("M", 30, 8), ""},  // other codes carry none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msgCode + " " + c.row[0] + " " + std::to_string(c.row.size()));
    auto request = MakeRequest(c.msgCode, {c.row}, false);
    EXPECT_EQ(AdminCodeOfRequest(*request), c.code);
  }
  CDurItem empty;
  empty.m_strMsgCode = "N0100";
  EXPECT_EQ(AdminCodeOfRequest(empty), "");
  auto noRows = MakeRequest("N0100", {}, false);
  EXPECT_EQ(AdminCodeOfRequest(*noRows), "");
}
