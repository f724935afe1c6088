#include "diagnosis/SocketConnector.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include "platform/network/TcpClient.h"

namespace diag {
namespace {

// Ends the wait on the first outcome; `ended` also covers an outcome that comes before the wait.
struct Outcome : plat::TcpClient::Sink {
  explicit Outcome(QEventLoop& l) : loop(l) {}
  void OnConnected() override { End(true); }
  void OnConnectFailed(plat::TcpClient::ConnectFailure) override { End(false); }
  void OnData(const char*, size_t) override {}
  void End(bool ok) {
    if (ended)
      return;
    ended = true;
    connected = ok;
    loop.quit();
  }
  QEventLoop& loop;
  bool ended = false;
  bool connected = false;
};

}  // namespace

bool SocketConnector::TryConnect(const std::string& host, uint16_t port, uint32_t timeoutMs) {
  QEventLoop loop;
  Outcome outcome(loop);
  plat::TcpClient client(outcome);
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &loop, [&outcome] { outcome.End(false); });
  {
    std::lock_guard<std::mutex> g(m_mu);
    if (m_cancelled)
      return false;
    m_waiting = &loop;
  }
  client.Connect(host, port);
  bound.start(static_cast<int>(timeoutMs));
  if (!outcome.ended)
    loop.exec();  // also ends when the thread is told to quit
  {
    std::lock_guard<std::mutex> g(m_mu);
    m_waiting = nullptr;
  }
  client.Close();
  return outcome.connected;
}

void SocketConnector::Cancel() {
  std::lock_guard<std::mutex> g(m_mu);
  m_cancelled = true;
  // Queued to the loop's own thread; a quit queued before the loop runs still ends it once it runs.
  if (m_waiting)
    QMetaObject::invokeMethod(m_waiting, &QEventLoop::quit, Qt::QueuedConnection);
}

}  // namespace diag
