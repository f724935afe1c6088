#pragma once
// Bounds a database login that waits on a server which took the connection and never answers, or
// whose host drops the connection attempts: the FreeTDS driver does not apply its login time-out to
// the first wait, and to the second only once per attempt, so the caller would be held for as long as
// the server keeps the connection open, or for each of the driver's tries. Made on the thread that
// runs the driver's connect call, right before it, and destroyed right after it. Once the bound has
// passed, each TCP socket that this thread waits on (its system call as the kernel shows it: the
// descriptors of a poll, or the one of a read, write or connect) and that is connected or connecting
// to the server (one of its host's addresses, at its port) is shut down; the driver reads that as the
// server closing the connection, or refusing it, and the connect call fails. The process's other
// sockets, such as those that the client's other threads open meanwhile, to the same server too, are
// left alone. Where the kernel does not show a thread's system call, no socket is found and the
// driver's own time-out ends the login.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace olvix {

class LoginWatchdog {
 public:
  LoginWatchdog(std::chrono::milliseconds bound, const std::string& host, int port);
  // Ends the watch (the connect call has returned) and joins the watching thread.
  ~LoginWatchdog();
  LoginWatchdog(const LoginWatchdog&) = delete;
  LoginWatchdog& operator=(const LoginWatchdog&) = delete;

  // Whether the bound passed while the connect call was still running.
  bool Fired() const { return m_fired.load(); }

 private:
  void Watch();
  void ShutDownLoginSockets() const;
  bool IsServer(const sockaddr_storage& peer) const;

  const std::chrono::milliseconds m_bound;
  const int m_loginThread;                 // the thread running the connect call
  std::vector<sockaddr_storage> m_server;  // the server's addresses, with its port
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_finished = false;
  std::atomic<bool> m_fired{false};
  std::thread m_thread;
};

}  // namespace olvix
