#pragma once
// A TCP client connection for a worker thread: create it on the worker, connect without blocking and
// learn the outcome through the sink; writes are queued and never block or raise SIGPIPE; received
// bytes arrive as runs on the worker. Closing or destroying it aborts the connection at once.
#include <cstddef>
#include <memory>
#include <string>

namespace plat {

class TcpClient {
 public:
  enum class ConnectFailure {
    CreateFailed,
    ConnectFailed
  };

  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void OnConnected() = 0;
    virtual void OnConnectFailed(ConnectFailure failure) = 0;
    virtual void OnData(const char* data, size_t length) = 0;
    // The peer closed, or the connection failed after it was made.
    virtual void OnClosed() {}
  };

  explicit TcpClient(Sink& sink);
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  void Connect(const std::string& host, int port);
  // Queues the bytes; returns length, or 0 when the connection is not open.
  size_t Send(const char* data, size_t length);
  // Stops reading: nothing more reaches the sink.
  void StopReading();
  void Close();

  bool IsConnected() const;
  std::string LocalAddress() const;
  int LocalPort() const;
  std::string PeerAddress() const;
  int PeerPort() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace plat
