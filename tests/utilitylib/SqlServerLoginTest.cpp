// SQL Server logins as a billing program opens them: QorDB and the connection made by ProgID from the
// registered libolvix.so, DB_Connection to servers on loopback addresses of the test's own. The
// server's port is the one named, the one its browser service gives for a named instance, or the
// clients' default 1433; the whole login keeps to the connection's time-out, the browser's part
// included; a silent server's login is ended on the driver's own socket, never on another of the
// process's.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "platform/Text.h"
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

// While a login waits on a server that took the connection and never answers, another thread of the
// client opens a connection of its own; the login ends at its bound, and the other connection still
// sends and has not been shut.
TEST_F(SqlServerLoginTest, ASilentLoginEndsOnTheDriversOwnSocketOnly) {
  struct Case {
    const char* what;
    bool instance;  // the server is a named instance, else a bare host name (port 1433)
  };
  const Case cases[] = {{"a bare host name", false}, {"a named instance", true}};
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
      peer.sin_port = htons(static_cast<uint16_t>(elsewhere.Port()));
      peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
