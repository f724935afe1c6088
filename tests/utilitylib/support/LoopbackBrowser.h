#pragma once
// A database server's browser service on UDP port 1434 of a loopback address, for the connection
// tests of named instances: it answers a request for its instance's port with the TCP port it is
// given, or, silent, takes the requests and never answers. It counts the requests it got. Told an
// address and port to answer from, it sends its answers from there instead, as someone else on the
// network would.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace tvxtest {

class LoopbackBrowser {
 public:
  // `tcpPort` 0: silent. `answerFrom`: the address and port (0 for any) the answers leave from.
  LoopbackBrowser(const std::string& host, std::string instance, int tcpPort,
                  std::optional<std::pair<std::string, int>> answerFrom = std::nullopt)
      : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)),
        answerFd_(answerFrom ? ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0) : fd_),
        stop_(::eventfd(0, EFD_CLOEXEC)),
        instance_(std::move(instance)),
        tcpPort_(tcpPort) {
    bound_ = Bind(fd_, host, 1434) && (!answerFrom || Bind(answerFd_, answerFrom->first, answerFrom->second));
    if (bound_ && tcpPort_ != 0)
      thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackBrowser() {
    if (thread_.joinable()) {
      const uint64_t one = 1;
      (void)!::write(stop_, &one, sizeof one);
      thread_.join();
    }
    ::close(stop_);
    if (answerFd_ != fd_)
      ::close(answerFd_);
    ::close(fd_);
  }
  LoopbackBrowser(const LoopbackBrowser&) = delete;
  LoopbackBrowser& operator=(const LoopbackBrowser&) = delete;

  bool Bound() const { return bound_; }
  // Silent: the requests waiting unanswered are taken and counted when asked.
  int Requests() {
    if (tcpPort_ == 0) {
      char request[512];
      while (::recv(fd_, request, sizeof request, 0) >= 0)
        ++requests_;
    }
    return requests_.load();
  }

 private:
  static bool Bind(int fd, const std::string& host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }

  void Serve() {
    pollfd waits[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
    while (::poll(waits, 2, -1) > 0 && !(waits[1].revents & POLLIN)) {
      char request[512];
      sockaddr_storage from{};
      socklen_t length = sizeof from;
      const ssize_t n =
          ::recvfrom(fd_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n <= 0)
        continue;
      ++requests_;
      // A request for one instance: 4, the name, a NUL.
      if (request[0] != 4 || std::string(request + 1, static_cast<size_t>(n - 1)) != instance_ + '\0')
        continue;
      const std::string text = "ServerName;LOOPBACK;InstanceName;" + instance_ +
                               ";IsClustered;No;Version;16.0.1000.6;tcp;" + std::to_string(tcpPort_) + ";;";
      const std::string reply = std::string(1, '\x05') + static_cast<char>(text.size() & 0xFF) +
                                static_cast<char>(text.size() >> 8) + text;
      ::sendto(answerFd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  const int fd_;
  const int answerFd_;
  const int stop_;
  const std::string instance_;
  const int tcpPort_;
  bool bound_ = false;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace tvxtest
