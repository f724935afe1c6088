#include "utilitylib/LoginWatchdog.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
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

// The peer port of a connected TCP socket, -1 for anything else.
int PeerPort(int fd) {
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (!IsSocket(fd) || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
    return -1;
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
    return -1;
  if (peer.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
  if (peer.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
  return -1;
}

}  // namespace

LoginWatchdog::LoginWatchdog(std::chrono::milliseconds bound, int port)
    : bound_(bound), port_(port), before_(OpenDescriptors()), thread_([this] { Watch(); }) {}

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
    const int peerPort = PeerPort(fd);
    if (peerPort >= 0 && (port_ == 0 || peerPort == port_))
      ::shutdown(fd, SHUT_RDWR);
  }
}

}  // namespace olvix
