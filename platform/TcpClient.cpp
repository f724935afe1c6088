/*
 * Wraps a QTcpSocket owned by a private Impl and turns its signals into sink calls. The connected
 * flag separates connect failures from later closes. The reading flag lets the owner silence data
 * delivery without closing. Close clears both flags before aborting the socket.
 */
#include "platform/TcpClient.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace plat {

struct TcpClient::Impl {
  explicit Impl(Sink& s) : sink(s) {}
  Sink& sink;
  QTcpSocket socket;
  bool connected = false;
  bool reading = true;
};

TcpClient::TcpClient(Sink& sink) : d_(std::make_unique<Impl>(sink)) {
  QTcpSocket* s = &d_->socket;
  Impl* d = d_.get();
  QObject::connect(s, &QTcpSocket::connected, [d] {
    d->connected = true;
    d->sink.OnConnected();
  });
  QObject::connect(s, &QTcpSocket::errorOccurred, [d](QAbstractSocket::SocketError err) {
    if (!d->connected) {
      // Resource and unsupported-operation errors mean the socket itself could not be made; every
      // other error before connecting counts as a failed connect.
      const bool create = err == QAbstractSocket::SocketResourceError ||
                          err == QAbstractSocket::UnsupportedSocketOperationError;
      d->socket.abort();
      d->sink.OnConnectFailed(create ? ConnectFailure::CreateFailed : ConnectFailure::ConnectFailed);
      return;
    }
    // Once the connection is made, errors are not passed to the sink here.
    if (err == QAbstractSocket::RemoteHostClosedError)
      return;  // reported by disconnected
  });
  QObject::connect(s, &QTcpSocket::disconnected, [d] {
    // Close clears connected before aborting, so neither its own disconnection nor one after a
    // failed connect reaches OnClosed.
    if (!d->connected)
      return;
    d->connected = false;
    d->sink.OnClosed();
  });
  QObject::connect(s, &QTcpSocket::readyRead, [d] {
    // A run of whatever has arrived; the reader reassembles frames itself.
    while (d->reading && d->socket.bytesAvailable() > 0) {
      const QByteArray run = d->socket.read(d->socket.bytesAvailable());
      if (run.isEmpty())
        break;
      d->sink.OnData(run.constData(), static_cast<size_t>(run.size()));
    }
    // Once reading is stopped, even from within OnData, bytes still buffered are read and
    // discarded.
    if (!d->reading)
      d->socket.readAll();
  });
}

TcpClient::~TcpClient() {
  Close();
}

void TcpClient::Connect(const std::string& host, int port) {
  d_->socket.connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
}

size_t TcpClient::Send(const char* data, size_t length) {
  if (!d_->connected)
    return 0;
  qint64 n = d_->socket.write(data, static_cast<qint64>(length));
  // Handed to the kernel now rather than on the loop's next turn (what is left waits for the loop).
  d_->socket.flush();
  // A partial write is reported as 0, the same as a connection that is not open.
  return n == static_cast<qint64>(length) ? length : 0;
}

void TcpClient::StopReading() {
  d_->reading = false;
}

void TcpClient::Close() {
  d_->reading = false;
  d_->connected = false;
  d_->socket.abort();
}

bool TcpClient::IsConnected() const {
  return d_->connected;
}
std::string TcpClient::LocalAddress() const {
  return d_->socket.localAddress().toString().toStdString();
}
int TcpClient::LocalPort() const {
  return d_->socket.localPort();
}
std::string TcpClient::PeerAddress() const {
  return d_->socket.peerAddress().toString().toStdString();
}
int TcpClient::PeerPort() const {
  return d_->socket.peerPort();
}

}  // namespace plat
