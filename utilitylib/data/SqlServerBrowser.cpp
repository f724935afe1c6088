/*
 * Finds the TCP port of a named SQL Server instance by asking the host's browser service over UDP.
 * Targets resolves the host to at most four addresses, each with its own non-blocking datagram
 * socket. BrowseInstancePort sends the same request to all of them, sends it again each second,
 * and polls all the sockets together until the deadline. A datagram counts only when its sender
 * matches an asked address, and PortInAnswer then looks for the requested instance's tcp entry.
 */
#include "utilitylib/data/SqlServerBrowser.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/Text.h"
#include "utilitylib/data/DataSource.h"
#include "utilitylib/data/SocketEndpoint.h"

namespace olvix {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kBrowserPort[] = "1434";
constexpr char kRequestOneInstance = 0x04;
constexpr char kResponse = 0x05;
constexpr size_t kMaxInstanceBytes = 32;
constexpr size_t kMaxAddresses = 4;
constexpr std::chrono::milliseconds kAskAgain{1000};

// The Socket is move-only. A moved-from object is left at -1, so only one owner closes the
// descriptor, and the -1 from a failed socket() call is never closed.
class Socket {
 public:
  explicit Socket(int fd) : m_fd(fd) {}
  ~Socket() {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  Socket(Socket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket& operator=(Socket&&) = delete;
  int fd() const { return m_fd; }

 private:
  int m_fd;
};

// The address and length are kept exactly as getaddrinfo gave them, and serve both as the sendto
// destination and as the reference for matching answers.
struct Target {
  Socket socket;
  sockaddr_storage address{};
  socklen_t length = 0;
};

// The port given for `instance` in a browser's answer: 5, the length of the text (two bytes, low
// first), then "name;value;" pairs, an instance's list ending with an empty name. 0 when none.
int PortInAnswer(std::string_view answer, std::string_view instance) {
  if (answer.size() < 3 || answer[0] != kResponse)
    return 0;
  // The text length is bytes 1 and 2, low byte first: 0x34, 0x01 gives 308. If that length is
  // larger than the datagram, substr clamps it to the bytes that arrived.
  const size_t length = static_cast<unsigned char>(answer[1]) | static_cast<unsigned char>(answer[2]) << 8;
  const std::string_view text = answer.substr(3, length);
  bool ours = false;
  for (size_t at = 0; at < text.size();) {
    const size_t nameEnd = text.find(';', at);
    if (nameEnd == std::string_view::npos)
      break;
    const std::string_view name = text.substr(at, nameEnd - at);
    at = nameEnd + 1;
    if (name.empty()) {  // the end of one instance's list
      ours = false;
      continue;
    }
    const size_t valueEnd = text.find(';', at);
    if (valueEnd == std::string_view::npos)
      break;
    const std::string_view value = text.substr(at, valueEnd - at);
    at = valueEnd + 1;
    // InstanceName decides whether the pairs after it belong to the requested instance. A tcp
    // value counts only inside that instance's list, and only with 1 to 5 digits.
    if (plat::AsciiIEquals(name, "InstanceName")) {
      ours = plat::AsciiIEquals(value, instance);
    } else if (ours && plat::AsciiIEquals(name, "tcp") && !value.empty() && value.size() <= 5 &&
               value.find_first_not_of("0123456789") == std::string_view::npos) {
      // Five digits keep stoi inside int range: 99999 is parsed and then rejected by the range
      // test.
      const int port = std::stoi(std::string(value));
      if (port >= 1 && port <= 65535)
        return port;
    }
  }
  // A missing tcp entry, an unterminated pair or a list naming other instances all give 0.
  return 0;
}

// A socket for each address of the host (the first few).
std::vector<Target> Targets(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  std::vector<Target> targets;
  if (::getaddrinfo(host.c_str(), kBrowserPort, &hints, &found) != 0)
    return targets;
  // freeaddrinfo runs on every return from here on.
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, ::freeaddrinfo);
  for (const addrinfo* a = found; a && targets.size() < kMaxAddresses; a = a->ai_next) {
    Socket socket(::socket(a->ai_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // An entry whose socket fails, or whose address is too long for the storage, is skipped and
    // does not count toward the four-address limit.
    if (socket.fd() < 0 || a->ai_addrlen > sizeof(sockaddr_storage))
      continue;
    Target target{std::move(socket)};
    std::memcpy(&target.address, a->ai_addr, a->ai_addrlen);
    target.length = a->ai_addrlen;
    targets.push_back(std::move(target));
  }
  return targets;
}

}  // namespace

int BrowseInstancePort(const std::string& host, const std::string& instance, Clock::time_point deadline) {
  // The request ends with a NUL, so a NUL inside the name would cut the name short.
  if (instance.size() > kMaxInstanceBytes || instance.find('\0') != std::string::npos)
    throw DataError("the instance name cannot be asked of the server's browser");
  std::vector<Target> targets = Targets(host);
  if (targets.empty())
    return 0;
  const std::string request = kRequestOneInstance + instance + '\0';
  std::vector<pollfd> waits;
  for (const Target& t : targets)
    waits.push_back({t.socket.fd(), POLLIN, 0});
  // askAt starts at the current time, so the first pass through the loop sends at once.
  Clock::time_point askAt = Clock::now();
  // The buffer holds the largest length the header can state, plus the 3-byte header.
  std::vector<char> answer(65536 + 3);
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    if (now >= askAt) {
      for (const Target& t : targets)
        ::sendto(t.socket.fd(), request.data(), request.size(), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&t.address), t.length);
      askAt = now + kAskAgain;
    }
    // The wait runs to the deadline or to the next send, whichever is earlier. It is rounded up to
    // whole milliseconds so that poll is never given 0 just before either time and left to spin.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline, askAt) - now);
    // A time-out or an interrupted poll returns to the loop head, which checks the deadline and
    // the send time again.
    if (::poll(waits.data(), waits.size(), static_cast<int>(wait.count())) <= 0)
      continue;
    for (const pollfd& w : waits) {
      if (!(w.revents & POLLIN))
        continue;
      sockaddr_storage from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n =
          ::recvfrom(w.fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      // An answer counts only from the browser asked, one of the server's addresses at its port:
      // anyone else on the network could name a port of their own.
      const bool fromServer = std::any_of(targets.begin(), targets.end(),
                                          [&from](const Target& t) { return SameEndpoint(t.address, from); });
      // Receive errors and matching answers that give no port for the instance are ignored, and
      // the wait goes on.
      if (n > 0 && fromServer) {
        if (const int port = PortInAnswer(std::string_view(answer.data(), static_cast<size_t>(n)), instance))
          return port;
      }
    }
  }
  // The deadline passed without a usable answer.
  return 0;
}

}  // namespace olvix
