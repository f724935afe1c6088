#include "utilitylib/data/LoginWatchdog.h"

#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace olvix {
namespace {

// How often a connect call that outlived the bound is looked at again (a socket it opens later).
constexpr std::chrono::milliseconds kRecheck{100};

std::set<int> OpenDescriptors() {
  std::set<int> found;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc/self/fd"), ::closedir);
  if (!dir)
    return found;
  const int own = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && fd != own)
      found.insert(static_cast<int>(fd));
  }
  return found;
}

// Whether a descriptor is a socket, told by its link in /proc: the descriptor itself is not touched,
// so whatever else the driver has open (its event descriptors, files) is left alone.
bool IsSocket(int fd) {
  char target[64] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 && std::string_view(target, static_cast<size_t>(n)).starts_with("socket:");
}

// An address as IPv4 when it is an IPv4 address mapped into IPv6, so that both forms compare equal.
sockaddr_storage Plain(const sockaddr_storage& address) {
  const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
  if (address.ss_family != AF_INET6 || !IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr))
    return address;
  sockaddr_storage plain{};
  auto& v4 = reinterpret_cast<sockaddr_in&>(plain);
  v4.sin_family = AF_INET;
  v4.sin_port = v6.sin6_port;
  std::memcpy(&v4.sin_addr, v6.sin6_addr.s6_addr + 12, sizeof v4.sin_addr);
  return plain;
}

bool SameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family)
    return false;
  if (a.ss_family == AF_INET) {
    const auto &x = reinterpret_cast<const sockaddr_in&>(a), &y = reinterpret_cast<const sockaddr_in&>(b);
    return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  if (a.ss_family == AF_INET6) {
    const auto &x = reinterpret_cast<const sockaddr_in6&>(a), &y = reinterpret_cast<const sockaddr_in6&>(b);
    return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
  }
  return false;
}

// The peer of a connected TCP socket; nothing for anything else.
std::optional<sockaddr_storage> TcpPeer(int fd) {
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (!IsSocket(fd) || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
    return std::nullopt;
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
    return std::nullopt;
  return Plain(peer);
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
    endpoints.push_back(Plain(endpoint));
  }
  ::freeaddrinfo(found);
  return endpoints;
}

}  // namespace

LoginWatchdog::LoginWatchdog(std::chrono::milliseconds bound, const std::string& host, int port)
    : bound_(bound),
      before_(OpenDescriptors()),
      server_(Endpoints(host, port)),
      thread_([this] { Watch(); }) {}

LoginWatchdog::~LoginWatchdog() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void LoginWatchdog::Watch() {
  std::unique_lock lock(mutex_);
  if (wake_.wait_for(lock, bound_, [this] { return finished_; }))
    return;
  fired_.store(true);
  do {
    ShutDownNewSockets();
  } while (!wake_.wait_for(lock, kRecheck, [this] { return finished_; }));
}

void LoginWatchdog::ShutDownNewSockets() const {
  for (const int fd : OpenDescriptors()) {
    if (before_.count(fd))
      continue;
    if (const auto peer = TcpPeer(fd); peer && IsServer(*peer))
      ::shutdown(fd, SHUT_RDWR);
  }
}

bool LoginWatchdog::IsServer(const sockaddr_storage& peer) const {
  return std::any_of(server_.begin(), server_.end(),
                     [&peer](const sockaddr_storage& endpoint) { return SameEndpoint(endpoint, peer); });
}

}  // namespace olvix
