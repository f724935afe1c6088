#pragma once
// The socket of one worker thread: created on the worker, it connects without blocking (the outcome
// goes to the owner thread), sends without blocking and hands every received run of bytes to its sink.
#include <string>

#include "net/transport/ISocket.h"
#include "platform/network/TcpClient.h"

namespace net {

class CSockThread;

class CExSocket : private plat::TcpClient::Sink {
 public:
  // Outcomes of Open, as the thread reports them.
  enum OpenResult {
    kConnected = 0,
    kCreateFailed = 1,
    kConnectFailed = 2
  };

  // ByOwner: the thread that made it drives it through WaitAndDispatch instead of an event loop.
  explicit CExSocket(CSockThread& owner, plat::TcpClient::Driving driving = plat::TcpClient::Driving::ByLoop);
  ~CExSocket() override;
  CExSocket(const CExSocket&) = delete;
  CExSocket& operator=(const CExSocket&) = delete;

  void SetSink(ISocket* sink) { m_pSink = sink ? sink : &m_defaultSink; }
  CSockThread& Owner() const { return m_owner; }

  // Starts connecting; the owner's OnOpenResult receives the outcome on the worker.
  void Open(const std::string& host, int port);
  // Queues every byte; the length, or 0 (after OnSendError) when the connection is not open.
  size_t SendAll(const char* data, size_t length);
  // No more bytes reach the sink.
  void StopReading() { m_client.StopReading(); }
  void Close();
  // ByOwner: waits at most timeoutMs for the connection and runs what comes (see plat::TcpClient).
  void WaitAndDispatch(int timeoutMs) { m_client.WaitAndDispatch(timeoutMs); }

  // The local address as UTF-8 text, NUL-terminated into `buffer` of `size` bytes.
  bool GetLocalAddressUtf8(char* buffer, size_t size) const;
  // The ends of the connection while it is open.
  std::string PeerAddress() const { return m_client.PeerAddress(); }
  int PeerPort() const { return m_client.PeerPort(); }
  std::string LocalAddress() const { return m_client.LocalAddress(); }
  int LocalPort() const { return m_client.LocalPort(); }

 private:
  void OnConnected() override;
  void OnConnectFailed(plat::TcpClient::ConnectFailure failure) override;
  void OnData(const char* data, size_t length) override;
  void OnClosed() override;

  ISocket* m_pSink;
  ISocket m_defaultSink;
  CSockThread& m_owner;
  plat::TcpClient m_client;
};

}  // namespace net
