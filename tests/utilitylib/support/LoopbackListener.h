#pragma once
// A TCP listener on loopback that stands in for a database server in the connection tests: it counts
// the connections it takes and either closes each at once or holds it open without a word (a server
// that never answers). A connection is counted before it is closed, so a client that saw it closed
// has been counted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace tvxtest {

class LoopbackListener {
 public:
  enum class Mode {
    kClose,
    kSilent
  };

  explicit LoopbackListener(Mode mode) : mode_(mode), fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0 && ::listen(fd_, 16) == 0)
      port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackListener() {
    ::shutdown(fd_, SHUT_RDWR);  // ends the blocked accept
    thread_.join();
    ::close(fd_);
    CloseHeld();
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return port_; }
  int Accepted() const { return accepted_.load(); }

 private:
  void CloseHeld() {
    std::lock_guard lock(mutex_);
    for (int fd : held_)
      ::close(fd);
    held_.clear();
  }

  void Serve() {
    for (;;) {
      const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0)
        return;
      ++accepted_;
      if (mode_ == Mode::kClose) {
        ::close(fd);
      } else {
        std::lock_guard lock(mutex_);
        held_.push_back(fd);
      }
    }
  }

  const Mode mode_;
  const int fd_;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::mutex mutex_;
  std::vector<int> held_;
  std::thread thread_;
};

}  // namespace tvxtest
