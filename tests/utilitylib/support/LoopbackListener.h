#pragma once
// A TCP listener on loopback that stands in for a database server in the connection tests: it counts
// the connections it gets and either closes each at once (a thread takes them as they come, counting
// each before it closes it, so a client that saw its connection closed has been counted), or first
// hands each to an answer of the test's, or leaves them unanswered (a server that never answers: no
// thread, the connections wait in the queue and are counted when asked).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace tvxtest {

class LoopbackListener {
 public:
  enum class Mode {
    kClose,
    kSilent
  };

  explicit LoopbackListener(Mode mode) : LoopbackListener(mode, nullptr) {}
  // Closes each connection after `answer` has had it.
  explicit LoopbackListener(std::function<void(int connection)> answer)
      : LoopbackListener(Mode::kClose, std::move(answer)) {}
  ~LoopbackListener() {
    if (thread_.joinable()) {
      ::shutdown(fd_, SHUT_RDWR);  // ends the blocked accept
      thread_.join();
    }
    ::close(fd_);
    for (int fd : held_)
      ::close(fd);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return port_; }
  int Accepted() {
    if (mode_ == Mode::kSilent) {
      for (int fd; (fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        held_.push_back(fd);
        ++accepted_;
      }
    }
    return accepted_.load();
  }

 private:
  LoopbackListener(Mode mode, std::function<void(int connection)> answer)
      : mode_(mode), fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), answer_(std::move(answer)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0 && ::listen(fd_, 16) == 0)
      port_ = ntohs(address.sin_port);
    if (mode_ == Mode::kClose)
      thread_ = std::thread([this] { Serve(); });
    else
      ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  void Serve() {
    for (;;) {
      const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0)
        return;
      ++accepted_;
      if (answer_)
        answer_(fd);
      ::close(fd);
    }
  }

  const Mode mode_;
  const int fd_;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::vector<int> held_;  // silent: the connections taken when counting, open until the end
  const std::function<void(int)> answer_;
  std::thread thread_;
};

}  // namespace tvxtest
