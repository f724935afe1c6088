#pragma once
// Bounds a database login that waits on a server which took the connection and never answers, or
// whose host drops the connection attempts: the FreeTDS driver does not apply its login time-out to
// the first wait, and to the second only once per attempt, so the caller would be held for as long as
// the server keeps the connection open, or for each of the driver's tries. Made right before the
// driver's connect call and destroyed right after it. Once the bound has passed, each TCP socket that
// the process opened since then and that is connected or connecting to the server (one of its host's
// addresses, at its port) is shut down; the driver reads that as the server closing the connection,
// or refusing it, and the connect call fails. Sockets to any other peer, such as those that the
// client's other threads open meanwhile, are left alone.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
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
  void ShutDownNewSockets() const;
  bool IsServer(const sockaddr_storage& peer) const;

  const std::chrono::milliseconds m_bound;
  const std::set<int> m_before;            // the descriptors open when the watch began
  std::vector<sockaddr_storage> m_server;  // the server's addresses, with its port
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_finished = false;
  std::atomic<bool> m_fired{false};
  std::thread m_thread;
};

}  // namespace olvix
