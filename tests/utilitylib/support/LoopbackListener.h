#pragma once
// A TCP listener on loopback that stands in for a database server in the connection tests: it counts
// the connections it gets and either closes each at once (a thread takes them as they come, counting
// each before it closes it, so a client that saw its connection closed has been counted), or first
// hands each to an answer of the test's, or leaves them unanswered (a server that never answers: no
// thread, the connections wait in the queue and are counted when asked). It listens on 127.0.0.1 at a
// free port unless told an address and a port.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tvxtest {

// A loopback address of this test process's own (127.a.b.n, a and b from the process id), where a test
// can take a fixed port, such as a database server's, without meeting another test run on the machine.
inline std::string OwnLoopbackAddress(int n) {
  const int pid = static_cast<int>(::getpid());
  return "127." + std::to_string(100 + pid % 100) + "." + std::to_string(pid / 100 % 256) + "." +
         std::to_string(n);
}

class LoopbackListener {
 public:
  enum class Mode {
    kClose,
    kSilent
  };

  explicit LoopbackListener(Mode mode, const std::string& host = "127.0.0.1", int port = 0)
      : LoopbackListener(mode, nullptr, host, port) {}
  // Closes each connection after `answer` has had it.
  explicit LoopbackListener(std::function<void(int connection)> answer)
      : LoopbackListener(Mode::kClose, std::move(answer), "127.0.0.1", 0) {}
  ~LoopbackListener() {
    if (m_thread.joinable()) {
      ::shutdown(m_fd, SHUT_RDWR);  // ends the blocked accept
      m_thread.join();
    }
    ::close(m_fd);
    for (int fd : m_held)
      ::close(fd);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return m_port; }  // 0 when the address could not be taken
  // Silent: whether a connection waits to be taken, waiting up to `guardMs` for one.
  bool ConnectionWaiting(int guardMs) const {
    pollfd waiting{m_fd, POLLIN, 0};
    return ::poll(&waiting, 1, guardMs) == 1;
  }
  int Accepted() {
    if (m_mode == Mode::kSilent) {
      for (int fd; (fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        m_held.push_back(fd);
        ++m_accepted;
      }
    }
    return m_accepted.load();
  }

 private:
  LoopbackListener(Mode mode, std::function<void(int connection)> answer, const std::string& host, int port)
      : m_mode(mode), m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), m_answer(std::move(answer)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    socklen_t length = sizeof address;
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // a fixed port left in TIME_WAIT
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && ::listen(m_fd, 16) == 0)
      m_port = ntohs(address.sin_port);
    if (m_mode == Mode::kClose)
      m_thread = std::thread([this] { Serve(); });
    else
      ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
  }
  void Serve() {
    for (;;) {
      const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0)
        return;
      ++m_accepted;
      if (m_answer)
        m_answer(fd);
      ::close(fd);
    }
  }

  const Mode m_mode;
  const int m_fd;
  int m_port = 0;
  std::atomic<int> m_accepted{0};
  std::vector<int> m_held;  // silent: the connections taken when counting, open until the end
  const std::function<void(int)> m_answer;
  std::thread m_thread;
};

}  // namespace tvxtest
