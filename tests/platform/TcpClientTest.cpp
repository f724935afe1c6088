#include "platform/network/TcpClient.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixtures/QtApp.h"

using plat::TcpClient;

namespace {

constexpr int kGuardMs = 20000;

// What the client told its sink, in order.
struct Recorder : TcpClient::Sink {
  void OnConnected() override { events.push_back("connected"); }
  void OnConnectFailed(TcpClient::ConnectFailure failure) override {
    events.push_back(failure == TcpClient::ConnectFailure::CreateFailed ? "create failed" : "connect failed");
  }
  void OnData(const char* data, size_t length) override { received.append(data, length); }
  void OnClosed() override { events.push_back("closed"); }
  std::vector<std::string> events;
  std::string received;
};

// A socket bound to 127.0.0.1 on a port of its own; listening, or (refusing) only holding the port so
// that connections to it are refused. The peer end of the accepted connection is non-blocking.
class LoopbackPeer {
 public:
  explicit LoopbackPeer(bool listening) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A small receive buffer, so that a large send cannot all sit in the kernel's buffers.
    const int small = 64 << 10;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
    m_port = ntohs(a.sin_port);
    if (listening)
      ::listen(m_fd, 4);
  }
  ~LoopbackPeer() {
    if (m_peer >= 0)
      ::close(m_peer);
    ::close(m_fd);
  }
  int Port() const { return m_port; }
  // Whether a connection waits to be accepted.
  bool Pending() const {
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }
  // The connection the kernel has already completed for the client.
  bool Accept() {
    m_peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return m_peer >= 0;
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(::send(m_peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // Reads whatever has arrived into `received`.
  void Drain() {
    char run[64 << 10];
    ssize_t n;
    while ((n = ::recv(m_peer, run, sizeof run, 0)) > 0)
      received.append(run, static_cast<size_t>(n));
  }
  void ClosePeer() {
    ::close(m_peer);
    m_peer = -1;
  }
  std::string received;

 private:
  int m_fd = -1;
  int m_peer = -1;
  int m_port = 0;
};

using Driving = TcpClient::Driving;
constexpr Driving kDrivings[] = {Driving::ByLoop, Driving::ByOwner};

const char* NameOf(Driving driving) {
  return driving == Driving::ByLoop ? "driven by the loop" : "driven by its owner";
}

// Runs the client until `done`: through the event loop, or through the owner's waits.
bool Drive(TcpClient& client, Driving driving, const std::function<bool()>& done) {
  if (driving == Driving::ByLoop)
    return tvxtest::RunUntil(done, kGuardMs);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    client.WaitAndDispatch(10);
  }
  return true;
}

bool RunUntilEvent(const Recorder& sink) {
  return tvxtest::RunUntil([&] { return !sink.events.empty(); }, kGuardMs);
}

// Serves the loop until every name lookup's thread has finished, then delivers what they posted.
void SettleLookups() {
  ASSERT_TRUE(tvxtest::RunUntil([] { return TcpClient::LookupsUnderWay() == 0; }, kGuardMs));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

}  // namespace

TEST(TcpClient, ConnectsToAnAddressOrNameAndTellsWhyItCouldNot) {
  tvxtest::EnsureQtApp();
  LoopbackPeer listening(true);
  LoopbackPeer refusing(false);
  struct Case {
    const char* what;
    std::string host;
    int port;
    const char* outcome;
  };
  const Case cases[] = {
      {"numeric address", "127.0.0.1", listening.Port(), "connected"},
      {"name", "localhost", listening.Port(), "connected"},
      {"refused port", "127.0.0.1", refusing.Port(), "connect failed"},
      {"name whose every address refuses", "localhost", refusing.Port(), "connect failed"},
      {"name without address", "no-such-host.invalid", listening.Port(), "connect failed"},
      {"no host", "", listening.Port(), "connect failed"},
      // A number that is no TCP port is never cut to one: the port it wraps to may be someone's.
      {"port past the range, wrapping to a listening port", "127.0.0.1", listening.Port() + 65536,
       "connect failed"},
      {"port below the range, wrapping to a listening port", "localhost", listening.Port() - 65536,
       "connect failed"},
      {"port 0", "127.0.0.1", 0, "connect failed"},
  };
  for (const Driving driving : kDrivings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + NameOf(driving));
      Recorder sink;
      TcpClient client(sink, driving);
      client.Connect(c.host, c.port);
      const bool connected = std::string(c.outcome) == "connected";
      if (!connected) {
        EXPECT_TRUE(sink.events.empty()) << "a failure comes from the loop, never from within Connect";
      }
      ASSERT_TRUE(Drive(client, driving, [&] { return !sink.events.empty(); }));
      EXPECT_EQ(sink.events, std::vector<std::string>{c.outcome});
      EXPECT_EQ(client.IsConnected(), connected);
      if (connected) {
        EXPECT_TRUE(listening.Accept());
        EXPECT_EQ(client.PeerAddress(), "127.0.0.1");
        EXPECT_EQ(client.PeerPort(), listening.Port());
        EXPECT_EQ(client.LocalAddress(), "127.0.0.1");
        EXPECT_GT(client.LocalPort(), 0);
      } else {
        EXPECT_EQ(client.Send("x", 1), 0u);
        EXPECT_FALSE(listening.Pending()) << "the listening port was reached";
      }
      client.Close();
      EXPECT_EQ(client.PeerAddress(), "");
      EXPECT_EQ(client.PeerPort(), 0);
    }
  }
}

TEST(TcpClient, CarriesBytesBothWaysUntilThePeerCloses) {
  tvxtest::EnsureQtApp();
  struct Case {
    const char* what;
    size_t sendBytes;  // from the client, beyond what the kernel's buffers hold when large
    bool stopReading;  // the client stops reading before the peer writes
  };
  const Case cases[] = {
      {"a short request", 100, false},
      {"a send larger than the socket buffers", 24u << 20, false},
      {"reading stopped", 100, true},
  };
  for (const Driving driving : kDrivings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + NameOf(driving));
      LoopbackPeer peer(true);
      Recorder sink;
      TcpClient client(sink, driving);
      EXPECT_EQ(client.Send("early", 5), 0u) << "nothing is sent before the connection stands";
      client.Connect("127.0.0.1", peer.Port());
      ASSERT_TRUE(Drive(client, driving, [&] { return !sink.events.empty(); }));
      ASSERT_EQ(sink.events, std::vector<std::string>{"connected"});
      ASSERT_TRUE(peer.Accept());

      std::string request(c.sendBytes, '\0');
      for (size_t i = 0; i < request.size(); ++i)
        request[i] = static_cast<char>('a' + i % 23 + i / 4093 % 3);
      EXPECT_EQ(client.Send(request.data(), request.size()), request.size());
      EXPECT_TRUE(Drive(client, driving, [&] {
        peer.Drain();
        return peer.received.size() >= request.size();
      }));
      EXPECT_TRUE(peer.received == request) << "received " << peer.received.size() << " bytes";

      if (c.stopReading)
        client.StopReading();
      peer.Write("reply of the peer");
      peer.ClosePeer();
      EXPECT_TRUE(Drive(client, driving, [&] { return sink.events.size() > 1; }));
      EXPECT_EQ(sink.events, (std::vector<std::string>{"connected", "closed"}));
      EXPECT_EQ(sink.received, c.stopReading ? "" : "reply of the peer");
      EXPECT_FALSE(client.IsConnected());
      EXPECT_EQ(client.Send("late", 4), 0u);
    }
  }
}

// A client driven by its owner runs on a thread that has no event loop, and while its owner waits on it
// nothing else of the owner's thread runs: the user-interface thread that holds itself for an exchange
// must not handle its other events in the middle of it.
TEST(TcpClient, DrivenByItsOwnerItNeedsNoLoopAndRunsNothingElse) {
  tvxtest::EnsureQtApp();
  LoopbackPeer peer(true);
  const auto exchange = [&](Recorder& sink) {
    TcpClient client(sink, Driving::ByOwner);
    client.Connect("localhost", peer.Port());  // a name: its lookup's answer comes through the waits too
    if (!Drive(client, Driving::ByOwner, [&] { return !sink.events.empty(); }) || !peer.Accept())
      return;
    client.Send("ask", 3);
    peer.Write("answer");
    Drive(client, Driving::ByOwner, [&] { return sink.received.size() >= 6; });
    peer.Drain();
    peer.ClosePeer();
  };

  Recorder onPlainThread;
  std::thread([&] { exchange(onPlainThread); }).join();
  EXPECT_EQ(onPlainThread.events, std::vector<std::string>{"connected"});
  EXPECT_EQ(onPlainThread.received, "answer");
  EXPECT_EQ(peer.received, "ask");

  bool otherEventRan = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { otherEventRan = true; }, Qt::QueuedConnection);
  Recorder onLoopThread;
  exchange(onLoopThread);
  EXPECT_EQ(onLoopThread.received, "answer");
  EXPECT_FALSE(otherEventRan);
  QCoreApplication::processEvents();
  EXPECT_TRUE(otherEventRan);
}

// A wait without limit (a time-out setting beyond the int range reads as one) sleeps until there is
// something to handle, for a lookup's answer as for bytes; it never returns empty-handed at once, which
// would make its owner spin.
TEST(TcpClient, DrivenByItsOwnerAWaitWithoutLimitLastsUntilSomethingComes) {
  LoopbackPeer peer(true);
  Recorder sink;
  TcpClient client(sink, Driving::ByOwner);
  client.Connect("localhost", peer.Port());
  if (sink.events.empty())
    client.WaitAndDispatch(-1);  // the lookup's answer, and the connect made at once on loopback
  if (sink.events.empty())
    client.WaitAndDispatch(-1);
  ASSERT_EQ(sink.events, std::vector<std::string>{"connected"});
  ASSERT_TRUE(peer.Accept());
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer.Write("late");
  });
  client.WaitAndDispatch(-1);
  later.join();
  EXPECT_EQ(sink.received, "late");
}

TEST(TcpClient, ALookupLetGoOfNeverReachesTheSink) {
  tvxtest::EnsureQtApp();
  LoopbackPeer listening(true);
  enum class Then {
    Close,
    Destroy,
    ConnectElsewhere
  };
  struct Case {
    const char* what;
    Then then;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"closed", Then::Close, {}},
      {"destroyed", Then::Destroy, {}},
      {"connected to an address instead", Then::ConnectElsewhere, {"connected"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder sink;
    auto client = std::make_unique<TcpClient>(sink);
    client->Connect("no-such-host.invalid", listening.Port());
    switch (c.then) {
      case Then::Close:
        client->Close();
        break;
      case Then::Destroy:
        client.reset();
        break;
      case Then::ConnectElsewhere:
        client->Connect("127.0.0.1", listening.Port());
        ASSERT_TRUE(RunUntilEvent(sink));
        ASSERT_TRUE(listening.Accept());
        break;
    }
    SettleLookups();
    EXPECT_EQ(sink.events, c.events);
  }
}
