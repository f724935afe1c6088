// SQL Server logins as a billing program opens them: QorDB and the connection made by ProgID from the
// registered libolvix.so, DB_Connection to servers on loopback addresses of the test's own. The
// server's port is the one named, the one its browser service gives for a named instance (an answer
// from anywhere else does not count), or the clients' default 1433; the whole login keeps to the
// connection's time-out, the browser's part included, also when the server's host drops the
// connection attempts; a silent server's login is ended on the driver's own socket, never on another
// of the process's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "platform/text/Text.h"
#include "tests/utilitylib/support/LoopbackBrowser.h"
#include "tests/utilitylib/support/LoopbackListener.h"
#include "tests/utilitylib/support/RegisteredOlvix.h"
#include "utilitylib/classes/OlvixEnums.h"

namespace tvxtest {
namespace {

using namespace automation;
using namespace olvix;

std::u16string Wide(const std::string& text) {
  return plat::Utf8ToUtf16(text);
}

class SqlServerLoginTest : public RegisteredOlvix {
 protected:
  // DB_Connection of a new connection object to `server` with a time-out of `seconds`; whether it
  // opened.
  bool Connect(const std::u16string& server, int32_t seconds) {
    Invoker db = Create(u"Olvix.QorDB");
    Invoker cn = Create(u"Olvix.Connection");
    EXPECT_EQ(cn.Put(u"ConnectionTimeout", {seconds}), kOk);
    EXPECT_EQ(db.Put(u"DB_Type", {DB_SQL}), kOk);
    EXPECT_EQ(db.Put(u"SQL_Server", {server}), kOk);
    EXPECT_EQ(db.Put(u"SQL_DbName", {u"dur"}), kOk);
    EXPECT_EQ(db.Put(u"SQL_ID", {u"sa"}), kOk);
    EXPECT_EQ(db.Put(u"SQL_PassWord", {u"pw"}), kOk);
    EXPECT_EQ(db.Call(u"DB_Connection", {Variant(cn.object)}), kOk);
    return db.result == Variant(true);
  }
};

// Each server that the property names reaches its listener (which closes the connection, so the
// login fails there); a port named beside an instance is taken without asking the browser.
TEST_F(SqlServerLoginTest, TheServersPortIsNamedBrowsedOrTheClientsDefault) {
  struct Case {
    const char* what;
    int fixedPort;         // the listener's port when fixed, else a free one
    const char* instance;  // the browser's instance, "" for none
    bool browsed;          // the browser gives the listener's port; else it stays silent
    std::string server;    // the property, with "@" for the address and "#" for the listener's port
  };
  const Case cases[] = {
      {"a bare host name: the default port", 1433, "", false, "@"},
      {"a host and its port", 0, "", false, "@,#"},
      {"a named instance: the browser's port", 0, "BILLING", true, "@\\BILLING"},
      {"a named instance and a port: the port", 0, "BILLING", false, " @\\BILLING , #"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string address = OwnLoopbackAddress(static_cast<int>(&c - cases) + 1);
    LoopbackListener server(LoopbackListener::Mode::kClose, address, c.fixedPort);
    ASSERT_NE(server.Port(), 0) << address;
    std::optional<LoopbackBrowser> browser;
    if (*c.instance) {
      browser.emplace(address, c.instance, c.browsed ? server.Port() : 0);
      ASSERT_TRUE(browser->Bound());
    }
    std::string property = c.server;
    property.replace(property.find('@'), 1, address);
    if (const size_t port = property.find('#'); port != std::string::npos)
      property.replace(port, 1, std::to_string(server.Port()));
    EXPECT_FALSE(Connect(Wide(property), 5));
    EXPECT_GE(server.Accepted(), 1) << "the login went to " << property;
    if (browser && !c.browsed) {
      EXPECT_EQ(browser->Requests(), 0) << "the port was named";
    }
  }
}

// A browser that never answers ends the login within the connection's time-out (2 seconds), not after
// the driver's own 16 tries of a second each; the bound is checked with a wide margin.
TEST_F(SqlServerLoginTest, ASilentBrowserEndsTheLoginWithinItsBound) {
  const std::string address = OwnLoopbackAddress(11);
  LoopbackBrowser browser(address, "BILLING", 0);
  ASSERT_TRUE(browser.Bound()) << address;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Connect(Wide(address + "\\BILLING"), 2));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(2 + 6))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_GE(browser.Requests(), 1) << "the browser was asked";
}

// An answer naming a port counts only from the server's own browser: one from another port of its
// address, or from another address, is left unread, and the login ends at its bound without going to
// the port named.
TEST_F(SqlServerLoginTest, TheBrowsersAnswerCountsOnlyFromTheServer) {
  struct Case {
    const char* what;
    int answerAddress;  // the own loopback address the answer leaves from; 0: the server's
    int answerPort;     // 0 for any
  };
  const Case cases[] = {{"another port of the server's address", 0, 0}, {"another address", 43, 1434}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string address = OwnLoopbackAddress(static_cast<int>(&c - cases) + 41);
    LoopbackListener server(LoopbackListener::Mode::kClose, address, 0);
    ASSERT_NE(server.Port(), 0) << address;
    const std::string from = c.answerAddress ? OwnLoopbackAddress(c.answerAddress) : address;
    LoopbackBrowser browser(address, "BILLING", server.Port(), std::pair{from, c.answerPort});
    ASSERT_TRUE(browser.Bound()) << address << " answering from " << from;
    EXPECT_FALSE(Connect(Wide(address + "\\BILLING"), 1));
    EXPECT_GE(browser.Requests(), 1) << "the browser was asked";
    EXPECT_EQ(server.Accepted(), 0) << "the login went to the port another named";
  }
}

// The server's host drops the connection attempts: its listener never accepts and its queue is full,
// so the kernel drops each SYN, as a firewall does. The login ends near its bound of 2 seconds, not
// after the driver's own tries; the bound is checked with a margin.
TEST_F(SqlServerLoginTest, DroppedConnectionAttemptsEndTheLoginNearItsBound) {
  const std::string address = OwnLoopbackAddress(31);
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
  socklen_t length = sizeof at;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  // Fill the queue, then see that a further attempt is left without an answer.
  std::vector<int> attempts;
  bool dropped = false;
  for (int i = 0; i < 4 && !dropped; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    attempts.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0)
      continue;
    pollfd answered{fd, POLLOUT, 0};
    dropped = errno == EINPROGRESS && ::poll(&answered, 1, 300) == 0;
  }
  ASSERT_TRUE(dropped) << "the kernel answers attempts beyond the full queue";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Connect(Wide(address + "," + std::to_string(ntohs(at.sin_port))), 2));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(1900)) << "the login waited for the server";
  EXPECT_LT(took, std::chrono::milliseconds(2000 + 1500))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  for (const int fd : attempts)
    ::close(fd);
  ::close(listener);
}

// While a login waits on a server that took the connection and never answers, another thread of the
// client opens a connection of its own, elsewhere or to the same server; the login ends at its bound,
// and the other connection still sends and has not been shut.
TEST_F(SqlServerLoginTest, ASilentLoginEndsOnTheDriversOwnSocketOnly) {
  struct Case {
    const char* what;
    bool instance;    // the server is a named instance, else a bare host name (port 1433)
    bool sameServer;  // the other connection goes to the same server, else elsewhere
  };
  const Case cases[] = {{"a bare host name", false, false},
                        {"a named instance", true, false},
                        {"the other connection to the same server", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string address = OwnLoopbackAddress(static_cast<int>(&c - cases) + 21);
    LoopbackListener silent(LoopbackListener::Mode::kSilent, address, c.instance ? 0 : 1433);
    ASSERT_NE(silent.Port(), 0) << address;
    std::optional<LoopbackBrowser> browser;
    if (c.instance)
      browser.emplace(address, "BILLING", silent.Port());
    LoopbackListener elsewhere(LoopbackListener::Mode::kSilent);  // the other connection's peer
    int other = -1;
    bool loginWaited = false;
    std::thread client([&] {
      loginWaited = silent.ConnectionWaiting(20000);  // the login's connection is open by now
      other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in peer{};
      peer.sin_family = AF_INET;
      peer.sin_port = htons(static_cast<uint16_t>(c.sameServer ? silent.Port() : elsewhere.Port()));
      ::inet_pton(AF_INET, c.sameServer ? address.c_str() : "127.0.0.1", &peer.sin_addr);
      EXPECT_EQ(::connect(other, reinterpret_cast<sockaddr*>(&peer), sizeof peer), 0);
    });
    EXPECT_FALSE(Connect(Wide(address + (c.instance ? "\\BILLING" : "")), 1));
    client.join();
    EXPECT_TRUE(loginWaited) << "the login reached the silent server";
    EXPECT_EQ(::send(other, "x", 1, MSG_NOSIGNAL), 1) << "errno " << errno;
    pollfd shut{other, POLLRDHUP, 0};
    EXPECT_EQ(::poll(&shut, 1, 0), 0) << "the other connection was shut";
    ::close(other);
  }
}

}  // namespace
}  // namespace tvxtest
