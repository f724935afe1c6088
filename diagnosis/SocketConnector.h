#pragma once
// The connector of the connection tests: looks the host up (a dotted address needs no look-up), opens
// a TCP connection, closes it again. It waits in an event loop of its own on the calling thread, which
// must be a thread with a Qt event dispatcher (a plat::WorkerThread); Cancel ends that wait at once.
#include <mutex>

#include "diagnosis/Checks.h"

class QEventLoop;

namespace diag {

class SocketConnector : public Connector {
 public:
  bool TryConnect(const std::string& host, uint16_t port, uint32_t timeoutMs) override;
  void Cancel() override;

 private:
  std::mutex m_mu;
  bool m_cancelled = false;
  QEventLoop* m_waiting = nullptr;  // the loop of the running TryConnect
};

}  // namespace diag
