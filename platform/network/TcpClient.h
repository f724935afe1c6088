#pragma once
// A TCP client connection for a worker thread: connect without blocking and learn the outcome through
// the sink; writes are queued and never block or raise SIGPIPE; received bytes arrive as runs on the
// worker. Closing or destroying it aborts the connection at once, and the sink hears nothing more.
//
// The thread that first calls Connect owns the client: every callback runs there, from its event loop,
// and never from within Send, StopReading or Close. Only OnConnected may run within Connect, when the
// connection has been made by the time connect returns (to this machine, typically); a failure always
// comes from the loop. A host name is looked up on a short-lived
// thread of its own, so the owner never waits for a name server; a numeric address connects at once.
// Every address a name has is tried in turn.
//
// A client made ByOwner has no loop behind it: its owner, which holds its own thread for the whole
// exchange, calls WaitAndDispatch, and every callback (a failure too) runs from there. It uses no
// notifier and posts nothing, so its thread need not run an event loop, and no other event of that
// thread is handled meanwhile.
#include <cstddef>
#include <memory>
#include <string>

namespace plat {

class TcpClient {
 public:
  enum class ConnectFailure {
    CreateFailed,  // no socket could be made for any of the addresses
    ConnectFailed  // the name has no address, or no address took the connection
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

  enum class Driving {
    ByLoop,  // the owning thread's event loop delivers the outcomes
    ByOwner  // the owner calls WaitAndDispatch
  };

  explicit TcpClient(Sink& sink, Driving driving = Driving::ByLoop);
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Whether `port` is a TCP port (1 to 65535).
  static constexpr bool IsPort(int port) { return port >= 1 && port <= 65535; }

  // Starts connecting (aborting whatever this client had before). A port that is no TCP port fails
  // the connect (ConnectFailed) without an attempt: it is never cut to the port it wraps to.
  void Connect(const std::string& host, int port);
  // Queues the bytes; returns length, or 0 when the connection is not open.
  size_t Send(const char* data, size_t length);
  // Stops reading: no more data reaches the sink (a close still does).
  void StopReading();
  void Close();

  // ByOwner only: waits at most timeoutMs (negative: no limit) for what the client is waiting on (its
  // name lookup, its connect, bytes to read, room for queued bytes) and runs the callbacks that the
  // loop would. It
  // returns after one such turn, at the end of the time, or early on a signal: callers wait in a loop on
  // their own condition and deadline. With nothing to wait on (never connected, or the connection
  // lost), it waits out the time.
  void WaitAndDispatch(int timeoutMs);

  bool IsConnected() const;
  std::string LocalAddress() const;
  int LocalPort() const;
  std::string PeerAddress() const;
  int PeerPort() const;

  // Name lookups of every client in the process whose thread has not finished. Once it is 0, whatever
  // a lookup had to hand back has been posted to its owner's event loop.
  static int LookupsUnderWay();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_d;
};

}  // namespace plat
