#include "utilitylib/data/LoginWatchdog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "utilitylib/data/SocketEndpoint.h"

namespace olvix {
namespace {

// How often a connect call that outlived the bound is looked at again (a socket it opens later).
constexpr std::chrono::milliseconds kRecheck{100};

// The descriptors that thread `tid` of this process waits on in its system call, as the kernel shows
// it ("number arg1 arg2 ... stack pc" while in a call, "running" or "-1 ..." otherwise): the
// descriptors of a poll (read from the array its first argument points to, in this process's own
// memory), or the first argument of a call on one descriptor. Nothing when the thread is in no such
// call, or moved on to another while it was looked at.
std::vector<int> WaitedDescriptors(int tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  const auto callOf = [&path] {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
  };
  const std::string call = callOf();
  std::istringstream fields(call);
  long number = -1;
  unsigned long first = 0, second = 0;
  if (!(fields >> number >> std::hex >> first >> second))
    return {};
  std::vector<int> waited;
  switch (number) {
#ifdef SYS_poll
    case SYS_poll:
#endif
    case SYS_ppoll: {
      constexpr unsigned long kMostDescriptors = 64;
      std::vector<pollfd> polled(std::min(second, kMostDescriptors));
      const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
      const auto bytes = static_cast<ssize_t>(polled.size() * sizeof(pollfd));
      const bool read = memory >= 0 && ::pread(memory, polled.data(), static_cast<size_t>(bytes),
                                               static_cast<off_t>(first)) == bytes;
      if (memory >= 0)
        ::close(memory);
      if (!read)
        return {};
      for (const pollfd& entry : polled)
        waited.push_back(entry.fd);
      break;
    }
    case SYS_read:
    case SYS_write:
    case SYS_recvfrom:
    case SYS_recvmsg:
    case SYS_sendto:
    case SYS_sendmsg:
    case SYS_connect:
      waited.push_back(static_cast<int>(first));
      break;
    default:
      return {};
  }
  // The array may already have been left and its memory used again.
  return callOf() == call ? waited : std::vector<int>{};
}

// A descriptor's socket inode, told by its link in /proc ("socket:[inode]"); nothing for anything
// else. The descriptor itself is not touched, so whatever else the driver has open (its event
// descriptors, files) is left alone.
std::optional<unsigned long> SocketInode(int fd) {
  char target[64] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  const std::string_view text(target, n > 0 ? static_cast<size_t>(n) : 0);
  if (!text.starts_with("socket:[") || !text.ends_with("]"))
    return std::nullopt;
  return std::strtoul(target + 8, nullptr, 10);
}

// The peer of a connected TCP socket; nothing for anything else.
std::optional<sockaddr_storage> TcpPeer(int fd) {
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
    return std::nullopt;
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
    return std::nullopt;
  return PlainEndpoint(peer);
}

// The peers of the process's TCP sockets by inode, as the kernel lists them in /proc (the peer of a
// socket still connecting too, which getpeername does not give): "sl local rem st ... inode", each
// address as hexadecimal 32-bit words in the machine's order, then ":" and the port.
std::map<unsigned long, sockaddr_storage> TcpPeersByInode() {
  std::map<unsigned long, sockaddr_storage> peers;
  for (const auto& [file, family] :
       {std::pair{"/proc/self/net/tcp", AF_INET}, {"/proc/self/net/tcp6", AF_INET6}}) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
      unsigned long inode = 0;
      if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            inode))
        continue;
      const size_t colon = remote.find(':');
      const size_t words = family == AF_INET ? 1 : 4;
      if (colon != words * 8)
        continue;
      uint8_t bytes[16] = {};
      for (size_t w = 0; w < words; ++w) {
        const uint32_t word = static_cast<uint32_t>(std::stoul(remote.substr(w * 8, 8), nullptr, 16));
        std::memcpy(bytes + w * 4, &word, sizeof word);
      }
      const auto port = htons(static_cast<uint16_t>(std::stoul(remote.substr(colon + 1), nullptr, 16)));
      sockaddr_storage peer{};
      if (family == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(peer);
        v4.sin_family = AF_INET;
        v4.sin_port = port;
        std::memcpy(&v4.sin_addr, bytes, 4);
      } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(peer);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = port;
        std::memcpy(&v6.sin6_addr, bytes, 16);
      }
      peers[inode] = PlainEndpoint(peer);
    }
  }
  return peers;
}

// The addresses that the driver connects to for `host` at `port`, as the system's resolver gives them.
std::vector<sockaddr_storage> Endpoints(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<sockaddr_storage> endpoints;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
    return endpoints;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage))
      continue;
    sockaddr_storage endpoint{};
    std::memcpy(&endpoint, a->ai_addr, a->ai_addrlen);
    endpoints.push_back(PlainEndpoint(endpoint));
  }
  ::freeaddrinfo(found);
  return endpoints;
}

}  // namespace

LoginWatchdog::LoginWatchdog(std::chrono::milliseconds bound, const std::string& host, int port)
    : m_bound(bound),
      m_loginThread(static_cast<int>(::gettid())),
      m_server(Endpoints(host, port)),
      m_thread([this] { Watch(); }) {}

LoginWatchdog::~LoginWatchdog() {
  {
    std::lock_guard lock(m_mutex);
    m_finished = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void LoginWatchdog::Watch() {
  std::unique_lock lock(m_mutex);
  if (m_wake.wait_for(lock, m_bound, [this] { return m_finished; }))
    return;
  m_fired.store(true);
  do {
    ShutDownLoginSockets();
  } while (!m_wake.wait_for(lock, kRecheck, [this] { return m_finished; }));
}

// A socket still connecting to a server that drops the attempts has no peer that getpeername gives;
// the kernel's list has it, and a shutdown ends the attempt.
void LoginWatchdog::ShutDownLoginSockets() const {
  std::optional<std::map<unsigned long, sockaddr_storage>> listed;
  for (const int fd : WaitedDescriptors(m_loginThread)) {
    const auto inode = SocketInode(fd);
    if (!inode)
      continue;
    std::optional<sockaddr_storage> peer = TcpPeer(fd);
    if (!peer) {
      if (!listed)
        listed = TcpPeersByInode();
      if (const auto found = listed->find(*inode); found != listed->end())
        peer = found->second;
    }
    if (peer && IsServer(*peer))
      ::shutdown(fd, SHUT_RDWR);
  }
}

bool LoginWatchdog::IsServer(const sockaddr_storage& peer) const {
  return std::any_of(m_server.begin(), m_server.end(),
                     [&peer](const sockaddr_storage& endpoint) { return SameEndpoint(endpoint, peer); });
}

}  // namespace olvix
