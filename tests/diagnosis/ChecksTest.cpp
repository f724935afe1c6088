/*
 * Tests the diagnosis checks against real loopback sockets. The setting checks compare the
 * configured hosts and ports as text. The connect checks go through a CountingConnector that
 * records each host:port it was asked for, and the connector's time bound and Cancel are driven
 * from a worker thread. The message table is checked for one text per code and CR LF line breaks.
 * CheckThreadProc runs twice over a changing TempInstall and reports seven rows in order to a
 * RecordingSink, and CheckWorker posts rows to a UI window under a ticket until the ticket is
 * revoked and the run cancelled.
 */
#include "diagnosis/Checks.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <vector>

#include "diagnosis/CheckMessages.h"
#include "diagnosis/CheckThreadProc.h"
#include "diagnosis/CheckWorker.h"
#include "diagnosis/SocketConnector.h"
#include "diagnosis/TrustAnchorCheck.h"
#include "diagnosis/UnsentNotesCheck.h"
#include "platform/text/Text.h"
#include "platform/threads/Event.h"
#include "platform/threads/UiPost.h"
#include "tests/diagnosis/DiagFixture.h"
#include "tests/support/fixtures/QtApp.h"

using namespace diag;

namespace {

// A TCP socket on 127.0.0.1 with a port of its own.
class LoopbackSocket {
 public:
  // backlog < 0: bound but not listening (its port refuses); else listening with that backlog.
  explicit LoopbackSocket(int backlog) : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // A zeroed address has port 0, so the kernel picks a free port, and getsockname reads back
    // which one; tests running side by side therefore never share a port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Without listen, a connect to this bound port is refused at once instead of waiting, which
    // the "refuses" cases rely on.
    if (backlog >= 0) {
      EXPECT_EQ(listen(m_fd, backlog), 0);
    }
  }
  ~LoopbackSocket() { close(m_fd); }
  uint16_t port() const { return m_port; }
  std::u16string portText() const { return plat::Utf8ToUtf16(std::to_string(m_port)); }
  // True when a connection waits to be accepted (checked without waiting).
  bool HasPendingConnection() const {
    // A zero timeout makes poll return at once; on a listening socket POLLIN means the accept
    // queue holds a connection.
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }

 private:
  int m_fd;
  uint16_t m_port = 0;
};

// A listener whose accept queue is full: a further connect is never answered.
struct FullListener {
  // The listener has backlog 0, and the filler's connect, which is expected to succeed and is
  // never accepted, takes the room there is, so the queue stays full for as long as this object
  // lives.
  FullListener() : listener(0), filler(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(listener.port());
    EXPECT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  ~FullListener() { close(filler); }
  LoopbackSocket listener;
  int filler;
};

// The real connector, counting the connects it was asked for.
struct CountingConnector : SocketConnector {
  // The request is recorded before delegating, so a case that rejects a host without connecting
  // shows up as an empty call list.
  bool TryConnect(const std::string& host, uint16_t port, uint32_t timeoutMs) override {
    calls.push_back(host + ":" + std::to_string(port));
    return SocketConnector::TryConnect(host, port, timeoutMs);
  }
  std::vector<std::string> calls;
};

// The install path names a folder that does not exist, so only the four given values come from
// these settings.
CDiagSettings Servers(std::u16string host1, std::u16string port1, std::u16string host2,
                      std::u16string port2) {
  CDiagSettings s;
  s.resident.m_strHost1 = std::move(host1);
  s.m_strPort1 = std::move(port1);
  s.resident.m_strHost2 = std::move(host2);
  s.m_strPort2 = std::move(port2);
  s.m_strInstallPath = u"/nonexistent/";
  return s;
}

TEST(Checks, SettingsMustNameTheServiceHostsAndPortsExactly) {
  struct Case {
    const char* ini;
    int dur;
    int sync;
  };
  // Each case gives the [Server] lines and the expected DUR and sync setting codes. Only exact
  // text passes (0, 0). A host differing in case, swapped hosts, or nothing configured gives 1 and
  // 3. A quoted blank, a leading zero, an empty port or swapped ports gives 2 and 4.
  const Case cases[] = {
      {"Host1=sync.velmora.example\r\nPort1=9203\r\nHost2=dur.velmora.example\r\nPort2=9201\r\n", 0, 0},
      {"Host1=Sync.velmora.example\r\nPort1=9203\r\nHost2=DUR.velmora.example\r\nPort2=9201\r\n", 1, 3},
      {"Host1=sync.velmora.example\r\nPort1=\"9203 \"\r\nHost2=dur.velmora.example\r\nPort2=\"9201 \"\r\n", 2,
       4},
      {"Host1=sync.velmora.example\r\nPort1=09203\r\nHost2=dur.velmora.example\r\nPort2=09201\r\n", 2, 4},
      {"Host1=sync.velmora.example\r\nPort1=\r\nHost2=dur.velmora.example\r\nPort2=\r\n", 2, 4},
      {"Host1=sync.velmora.example\r\nPort1=9201\r\nHost2=dur.velmora.example\r\nPort2=9203\r\n", 2, 4},
      {"Host1=dur.velmora.example\r\nPort1=9203\r\nHost2=sync.velmora.example\r\nPort2=9201\r\n", 1, 3},
      {"", 1, 3},  // nothing configured; a wrong host is reported before the port
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    // Each case gets a fresh installation, so one case's INI never leaks into the next.
    diagtest::TempInstall install;
    install.Write("tarvenix.ini", std::string("[Server]\r\n") + c.ini);
    const CDiagSettings s = install.Load();
    EXPECT_EQ(CheckDurServerSetting(s, ServiceHosts{}), c.dur);
    EXPECT_EQ(CheckSyncServerSetting(s, ServiceHosts{}), c.sync);
  }
}

TEST(Checks, ConnectChecksReachTheServersOrTheBroker) {
  tvxtest::EnsureQtApp();
  LoopbackSocket open(8);
  LoopbackSocket refused(-1);
  const ServiceHosts loopback{u"127.0.0.1", u"127.0.0.1"};
  const std::u16string openPort = open.portText(), closedPort = refused.portText();
  struct Case {
    const char* what;
    CDiagSettings settings;
    int dur, sync;
    int invalidHosts;
    std::vector<std::string> calls;
  };
  // The server hosts and ports are left as "x" and "1", so a call to the broker's port shows that
  // the broker replaced the servers as the target.
  auto broker = [](std::u16string host, std::u16string port) {
    CDiagSettings s = Servers(u"x", u"1", u"x", u"1");
    s.resident.m_bBroker = true;
    s.resident.m_strBroHost1 = std::move(host);
    s.m_strBroPort1 = std::move(port);
    return s;
  };
  const std::string o = std::to_string(open.port()), r = std::to_string(refused.port());
  // Calls list DUR first, then sync, the order each loop runs the checks. For "sync server
  // refuses", port1 is closed and port2 open, so DUR (Port2) gives 0 and sync (Port1) gives 7,
  // with calls o then r. Ports are read from their leading digits after blanks. "70000" does not
  // fit a port, so nothing is called. A malformed broker address is reported once per check (2)
  // with no call, and an empty broker host is neither called nor reported.
  const Case cases[] = {
      {"both servers answer",
       Servers(u"x", openPort, u"x", openPort),
       0,
       0,
       0,
       {"127.0.0.1:" + o, "127.0.0.1:" + o}},
      {"sync server refuses",
       Servers(u"x", closedPort, u"x", openPort),
       0,
       7,
       0,
       {"127.0.0.1:" + o, "127.0.0.1:" + r}},
      {"both refuse",
       Servers(u"x", closedPort, u"x", closedPort),
       5,
       7,
       0,
       {"127.0.0.1:" + r, "127.0.0.1:" + r}},
      {"port read by its leading digits",
       Servers(u"x", openPort + u"abc", u"x", u" " + openPort),
       0,
       0,
       0,
       {"127.0.0.1:" + o, "127.0.0.1:" + o}},
      {"no port, or none a connection can have", Servers(u"x", u"", u"x", u"70000"), 5, 7, 0, {}},
      {"broker answers", broker(u"127.0.0.1", openPort), 0, 0, 0, {"127.0.0.1:" + o, "127.0.0.1:" + o}},
      {"broker by name", broker(u"localhost", openPort), 0, 0, 0, {"localhost:" + o, "localhost:" + o}},
      {"broker refuses", broker(u"127.0.0.1", closedPort), 6, 8, 0, {"127.0.0.1:" + r, "127.0.0.1:" + r}},
      {"broker address out of range", broker(u"10.0.0.300", openPort), 6, 8, 2, {}},
      {"broker address with a part missing", broker(u"127.0.1", openPort), 6, 8, 2, {}},
      {"no broker host", broker(u"", openPort), 6, 8, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new connector per case, so calls holds only that case's connects.
    CountingConnector connector;
    int invalid = 0;
    // Counts invalid-host reports, which go to the callback instead of to a connect.
    const InvalidHostFn onInvalid = [&invalid] {
      ++invalid;
    };
    EXPECT_EQ(CheckDurServerConnect(c.settings, loopback, connector, onInvalid), c.dur);
    EXPECT_EQ(CheckSyncServerConnect(c.settings, loopback, connector, onInvalid), c.sync);
    EXPECT_EQ(invalid, c.invalidHosts);
    EXPECT_EQ(connector.calls, c.calls);
  }
}

// Runs TryConnect on a worker thread, as the diagnosis thread does.
class ConnectThreadBody : public plat::WorkerThread {
 public:
  // The connector is held by reference, so the test's SocketConnector must outlive the thread, and
  // a Cancel from the test thread reaches the very object the worker connects through.
  ConnectThreadBody(const plat::WorkerKey& key, Connector& c, uint16_t port, uint32_t timeoutMs)
      : WorkerThread(key), m_connector(c), m_port(port), m_timeout(timeoutMs) {}
  // Stays -1 until the worker has run, then holds 1 or 0 for the connect's result; it is atomic
  // because the worker writes it and the test reads it.
  std::atomic<int> result{-1};

 protected:
  // Any posted message starts one connect; done is set only after result is stored, so a waiter
  // that sees done reads the final value.
  void OnThreadMessage(unsigned, plat::WParam, plat::LParam) override {
    result = m_connector.TryConnect("127.0.0.1", m_port, m_timeout) ? 1 : 0;
    done.Set();
  }

 public:
  plat::Event done;

 private:
  Connector& m_connector;
  uint16_t m_port;
  uint32_t m_timeout;
};
using ConnectThread = plat::Worker<ConnectThreadBody>;

TEST(Checks, ConnectorIsBoundedAndCancellable) {
  tvxtest::EnsureQtApp();
  FullListener full;
  {
    // An unanswered connect ends at its bound.
    SocketConnector connector;
    // A 200 ms bound against a listener that never answers: the connect must give up by itself,
    // well within kJoinBoundMs.
    ConnectThread thread(connector, full.listener.port(), 200);
    thread.Resume();
    thread.PostThreadMessage(plat::WM_USER);
    ASSERT_EQ(thread.done.Wait(plat::WorkerThread::kJoinBoundMs), plat::WaitResult::Signaled);
    EXPECT_EQ(thread.result.load(), 0);
  }
  {
    // A cancel ends it long before its bound, whether it comes before or during the connect.
    SocketConnector connector;
    // With a bound of 600000 ms, only Cancel can end this connect within kJoinBoundMs. Cancel may
    // land before the worker has even taken the message, and either order must end with result 0.
    ConnectThread thread(connector, full.listener.port(), 600000);
    thread.Resume();
    thread.PostThreadMessage(plat::WM_USER);
    connector.Cancel();
    ASSERT_EQ(thread.done.Wait(plat::WorkerThread::kJoinBoundMs), plat::WaitResult::Signaled);
    EXPECT_EQ(thread.result.load(), 0);
  }
  // After a cancel nothing more is even tried.
  LoopbackSocket open(8);
  SocketConnector connector;
  // A fresh connector reaches a listening port, and the pending connection proves that a real
  // connect took place.
  EXPECT_TRUE(connector.TryConnect("127.0.0.1", open.port(), 5000));
  EXPECT_TRUE(open.HasPendingConnection());
  LoopbackSocket untouched(8);
  connector.Cancel();
  // After Cancel the same connector fails at once, and the second listener's empty queue shows
  // that no connect was attempted.
  EXPECT_FALSE(connector.TryConnect("127.0.0.1", untouched.port(), 5000));
  EXPECT_FALSE(untouched.HasPendingConnection());
}

TEST(Checks, MessageTableHoldsOneTextPerCode) {
  const auto& table = CheckMessageTable();
  // Codes 0 to 9 each sit at the index equal to their code; a code past the end gives an empty
  // text.
  for (int code = 0; code < 10; ++code)
    EXPECT_EQ(table[static_cast<size_t>(code)].nCode, code);
  EXPECT_EQ(CheckMessageText(0), u"점검 성공");
  EXPECT_EQ(CheckMessageText(9),
            u"최근 발생한 에러코드가 존재합니다.\r\n별도 창에서 확인하여 주시기 바랍니다.");
  EXPECT_EQ(CheckMessageText(6), CheckMessageText(8));
  EXPECT_EQ(CheckMessageText(10), u"");
  // The DUR text points at the Host2 key and the sync text at Host1, the keys each check compares.
  EXPECT_NE(CheckMessageText(1).find(u"'Host2=" + std::u16string(DUR_SERVER_HOST) + u"'이 맞는지"),
            std::u16string::npos);
  EXPECT_NE(CheckMessageText(3).find(u"'Host1=" + std::u16string(SYNC_SERVER_HOST) + u"'이 맞는지"),
            std::u16string::npos);
  EXPECT_EQ(CheckMessageText(7).substr(0, CheckMessageText(7).find(u"\r\n")),
            u"DUR 기준DB 동기화 서버로 접속이 불가능합니다.");
  EXPECT_NE(CheckMessageText(6).find(u"\r\n\r\n[대처방법]\r\n"), std::u16string::npos);
  // An unreachable server's remedy opens outgoing connections to its host and port in each firewall a
  // Linux desktop has; none sends the user to Windows or tells to turn a firewall off.
  const struct {
    int code;
    std::u16string host, port;
  } remedies[] = {{5, DUR_SERVER_HOST, DUR_SERVER_PORT},
                  {7, SYNC_SERVER_HOST, SYNC_SERVER_PORT},
                  {6, u"브로커PC", u"10001"},
                  {8, u"브로커PC", u"10001"}};
  for (const auto& r : remedies) {
    SCOPED_TRACE(r.code);
    const std::u16string text = CheckMessageText(r.code);
    EXPECT_NE(text.find(r.host + u"의 TCP " + r.port + u" 포트"), std::u16string::npos);
    // Each firewall command must appear whole, two-space indent and CR LF included, so any change
    // in spacing fails the test.
    for (const std::u16string& command :
         {u"  ufw: sudo ufw allow out " + r.port + u"/tcp\r\n",
          u"  firewalld: sudo firewall-cmd --direct --add-rule ipv4 filter OUTPUT 0 -p tcp --dport " +
              r.port + u" -j ACCEPT\r\n",
          u"  nftables: sudo nft insert rule inet filter output tcp dport " + r.port + u" accept\r\n"})
      EXPECT_NE(text.find(command), std::u16string::npos) << plat::Utf16ToUtf8(command);
    for (const char16_t* windows : {u"윈도우", u"Windows", u".exe", u"사용안함", u"해제", u"제어판", u"COM"})
      EXPECT_EQ(text.find(windows), std::u16string::npos) << plat::Utf16ToUtf8(windows);
  }
  for (const CheckMessage& m : table) {
    // Every line break is CR LF.
    for (size_t i = 0; i < m.strText.size(); ++i) {
      if (m.strText[i] == u'\n') {
        EXPECT_TRUE(i > 0 && m.strText[i - 1] == u'\r') << m.nCode;
      }
    }
  }
  struct Verdict {
    int row, code;
    const char16_t* text;
  };
  // CheckVerdict turns a row and its code into verdict text; row 5 is given a TrustAnchorCode, so
  // a missing publisher anchor must read as a failure there.
  for (const Verdict& v :
       {Verdict{0, 0, u"정상"}, Verdict{0, 1, u"실패"}, Verdict{3, 8, u"실패"}, Verdict{4, 0, u"정상"},
        Verdict{4, 9, u"확인필요"}, Verdict{5, 0, u"정상"},
        Verdict{5, TrustAnchorCode({{kPublisherAnchor, AnchorProblem::kMissing}}), u"실패"}})
    EXPECT_EQ(CheckVerdict(v.row, v.code), v.text) << v.row << "/" << v.code;
}

// Keeps every RowDone and InvalidHost call in arrival order, so the whole sequence can be compared
// at once.
struct RecordingSink : DiagnosisSink {
  void RowDone(int row, int code) override { rows.emplace_back(row, code); }
  void InvalidHost(int row) override { invalid.push_back(row); }
  std::vector<std::pair<int, int>> rows;
  std::vector<int> invalid;
};

TEST(CheckThreadProc, SevenRowsInOrderAndTheBrokerSkipsTheSettingRows) {
  tvxtest::EnsureQtApp();
  LoopbackSocket open(8);
  diagtest::TempInstall install;
  // With loopback ServiceHosts, Host2 and Port2 match (row 0 is 0) while Host1 does not (row 1 is
  // 3). The DUR connect to 9201 fails (row 2 is 5), and the sync connect reaches the open listener
  // (row 3 is 0).
  install.Write("tarvenix.ini", "[Server]\r\nHost1=wrong\r\nPort1=" + std::to_string(open.port()) +
                                    "\r\nHost2=127.0.0.1\r\nPort2=9201\r\n");
  const ServiceHosts loopback{u"127.0.0.1", u"127.0.0.1"};
  SocketConnector connector;
  // A FakeClock pinned to the current time gives every time-dependent check one fixed instant for
  // both runs.
  const plat::FakeClock clock(plat::SystemClock().Now());
  std::atomic<bool> cancelled{false};
  {
    RecordingSink sink;
    CheckThreadProc(install.Load(), loopback, connector, clock, sink, cancelled);
    // Port 9201 on loopback has no listener here, the log folder and the trust anchors are missing, and
    // so are the notes beside the unsent store, as in most installations.
    const int missing = TrustAnchorCode({{kServiceCaAnchor, AnchorProblem::kMissing},
                                         {kServerCertAnchor, AnchorProblem::kMissing},
                                         {kPublisherAnchor, AnchorProblem::kMissing}});
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 3},       {2, 5}, {3, 0},
                                                       {4, 0}, {5, missing}, {6, 0}};
    EXPECT_EQ(sink.rows, expected);
  }
  install.Write("log/log_20240101.txt", diagtest::TempInstall::LogLine(2, "[ERR] 접속 실패", 12001));
  // The second run turns the broker on with a malformed address, writes a level-two log line,
  // installs the anchors and writes a notes file that is not a database. The setting rows then
  // report 0, rows 2 and 3 report 6 and 8 with an invalid-host report each, the log gives 9, and
  // the notes give kDamaged.
  install.Write("tarvenix.ini",
                "[Server]\r\nHost1=wrong\r\n[Broker]\r\nBroker=1\r\nBRO_Host1=10.0.0.300\r\n");
  diagtest::InstallTrustAnchors(install);
  install.Write(std::string(kUnsentNotesFile),
                "not a database, and long enough to have its header: " + std::string(100, 'x'));
  {
    RecordingSink sink;
    CheckThreadProc(install.Load(), loopback, connector, clock, sink, cancelled);
    const std::vector<std::pair<int, int>> expected = {
        {0, 0}, {1, 0}, {2, 6}, {3, 8}, {4, 9}, {5, 0}, {6, static_cast<int>(NotesProblem::kDamaged)}};
    EXPECT_EQ(sink.rows, expected);
    EXPECT_EQ(sink.invalid, (std::vector<int>{2, 3}));
  }
  // With cancelled already set, CheckThreadProc reports no row at all.
  cancelled = true;
  RecordingSink none;
  CheckThreadProc(install.Load(), loopback, connector, clock, none, cancelled);
  EXPECT_TRUE(none.rows.empty());
}

TEST(CheckWorker, PostsRowsUnderItsTicketAndEndsOnCancel) {
  tvxtest::EnsureQtApp();
  diagtest::TempInstall install;
  install.Write("tarvenix.ini", "[Server]\r\nHost1=wrong\r\nPort2=9201\r\n");
  std::vector<std::pair<unsigned, int>> seen;
  QEventLoop loop;
  // Each row is packed as row*10+code, so {WM_DIAG_ROW, 13} means row 1 with code 3; the loop
  // quits once row 1 arrives.
  plat::UiWindow window([&](unsigned id, plat::WParam w, plat::LParam l) {
    seen.emplace_back(id, id == WM_DIAG_ROW ? static_cast<int>(w) * 10 + static_cast<int>(l) : 0);
    if (id == WM_DIAG_ROW && w == 1)
      loop.quit();
    return plat::LParam{0};
  });
  // HoldingConnector blocks row 2's connect until Cancel, stopping the run at a known point.
  diagtest::HoldingConnector connector;
  plat::Worker<CheckWorker> worker(window, connector, ServiceHosts{}, plat::SystemClock());
  const plat::PostTicket ticket = plat::PostTicket::Issue();
  ASSERT_TRUE(worker.Run(install.Load(), ticket));
  EXPECT_FALSE(worker.Run(install.Load(), ticket));  // one run at a time
  loop.exec();                                       // until row 1 has arrived
  // entered confirms that the worker is inside row 2's connect before the ticket is revoked.
  ASSERT_EQ(connector.entered.Wait(plat::WorkerThread::kJoinBoundMs), plat::WaitResult::Signaled);
  // Rows 0 and 1 arrived; row 2 hangs in its connect. The owner gives up on the run.
  ticket.Revoke();
  worker.Cancel();
  ASSERT_TRUE(worker.Stop());
  QCoreApplication::processEvents();
  const std::vector<std::pair<unsigned, int>> expected = {{WM_DIAG_ROW, 1}, {WM_DIAG_ROW, 13}};
  EXPECT_EQ(seen, expected);  // row 0 code 1, row 1 code 3, and nothing of the cancelled row 2
  // After Stop, the worker refuses a new run even under a new ticket.
  EXPECT_FALSE(worker.Run(install.Load(), plat::PostTicket::Issue()));
}

}  // namespace
