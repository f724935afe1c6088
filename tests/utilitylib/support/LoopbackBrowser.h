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
      : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)),
        m_answerFd(answerFrom ? ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0) : m_fd),
        m_stop(::eventfd(0, EFD_CLOEXEC)),
        m_instance(std::move(instance)),
        m_tcpPort(tcpPort) {
    m_bound =
        Bind(m_fd, host, 1434) && (!answerFrom || Bind(m_answerFd, answerFrom->first, answerFrom->second));
    if (m_bound && m_tcpPort != 0)
      m_thread = std::thread([this] { Serve(); });
  }
  ~LoopbackBrowser() {
    if (m_thread.joinable()) {
      const uint64_t one = 1;
      (void)!::write(m_stop, &one, sizeof one);
      m_thread.join();
    }
    ::close(m_stop);
    if (m_answerFd != m_fd)
      ::close(m_answerFd);
    ::close(m_fd);
  }
  LoopbackBrowser(const LoopbackBrowser&) = delete;
  LoopbackBrowser& operator=(const LoopbackBrowser&) = delete;

  bool Bound() const { return m_bound; }
  // Silent: the requests waiting unanswered are taken and counted when asked.
  int Requests() {
    if (m_tcpPort == 0) {
      char request[512];
      while (::recv(m_fd, request, sizeof request, 0) >= 0)
        ++m_requests;
    }
    return m_requests.load();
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
    pollfd waits[2] = {{m_fd, POLLIN, 0}, {m_stop, POLLIN, 0}};
    while (::poll(waits, 2, -1) > 0 && !(waits[1].revents & POLLIN)) {
      char request[512];
      sockaddr_storage from{};
      socklen_t length = sizeof from;
      const ssize_t n =
          ::recvfrom(m_fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n <= 0)
        continue;
      ++m_requests;
      // A request for one instance: 4, the name, a NUL.
      if (request[0] != 4 || std::string(request + 1, static_cast<size_t>(n - 1)) != m_instance + '\0')
        continue;
      const std::string text = "ServerName;LOOPBACK;InstanceName;" + m_instance +
                               ";IsClustered;No;Version;16.0.1000.6;tcp;" + std::to_string(m_tcpPort) + ";;";
      const std::string reply = std::string(1, '\x05') + static_cast<char>(text.size() & 0xFF) +
                                static_cast<char>(text.size() >> 8) + text;
      ::sendto(m_answerFd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  const int m_fd;
  const int m_answerFd;
  const int m_stop;
  const std::string m_instance;
  const int m_tcpPort;
  bool m_bound = false;
  std::atomic<int> m_requests{0};
  std::thread m_thread;
};

}  // namespace tvxtest
