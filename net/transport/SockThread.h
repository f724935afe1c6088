#pragma once
// The base of every worker thread that talks to a server (check server, broker, sync server): one
// connection per thread, the connect protocol, the reassembly of reply frames (28-byte header, then
// the body) and the exchange's status record.
//
// Life, seen from the requester: construct (suspended), Init through the subclass's Prepare, Resume,
// Connect, post one job, wait for its end, Stop. Nothing reconnects.
//
// Hand-over between requester and worker goes through the events, the subclass's completion signal
// and posted messages; each side writes its fields before it signals.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/logs/LogFile.h"
#include "core/records/SocketMessageHeader.h"
#include "net/transport/ExSocket.h"
#include "net/transport/ISocket.h"
#include "platform/threads/Event.h"
#include "platform/threads/WorkerThread.h"
#include "platform/time/Clock.h"

namespace net {

class CSockThread : public plat::WorkerThread {
 public:
  // A reply body longer than the cap is not read: the exchange ends as a protocol error. The check
  // threads take the cap from [Server] MaxBodyLength; this is the cap of a thread that sets none.
  static constexpr uint32_t kDefaultMaxBodyLength = 16u << 20;

  explicit CSockThread(const plat::WorkerKey& key);

  // Requester, before Resume: endpoint and callback table; result 0; both events unsignalled.
  bool Init(const std::string& host, int port, ISocket* sink);
  // Requester: asks the worker to connect and waits at most `timeoutMs` for the outcome; 0 or 12001
  // (the reason in the status record, "CONNECT event fail" when the request cannot be posted).
  int Connect(const std::string& label, int timeoutMs);
  // The exchange served on the requester's own thread, which it holds for the whole of it, instead of
  // on the worker: the thread is never resumed, and the socket is driven by these waits rather than by
  // a loop, so no hand-over between threads lies on the exchange's path. ConnectHere connects within
  // `timeoutMs` (0, or 12001 with the reason in the status record, as Connect); DriveUntil then runs
  // the connection until `done` is set, at most `timeoutMs` (negative: no limit); true when it is set.
  int ConnectHere(const std::string& label, int timeoutMs);
  bool DriveUntil(plat::Event& done, int timeoutMs);
  // Any thread: records the outcome and wakes a requester waiting in Connect.
  virtual void SetResult(int code);
  // Any thread: a requester that gives its job up makes the Connect that waits, or any later one,
  // fail at once with 12001 ("CONNECT fail") instead of waiting out its time.
  void CancelConnect();

  int GetResult() const { return m_nResult.load(); }
  // Read by the requester after the exchange has ended.
  const core::SLogOne& StatusRecord() const { return m_logOne; }
  const std::string& Host() const { return m_strHost; }
  int Port() const { return m_nPort; }

  void SetMaxBodyLength(uint32_t bytes) { m_nMaxBodyLength = bytes; }
  // Requester, before Resume: whether a finished check's timing trace is logged (the job's [Log] Debug).
  void SetDebugTrace(bool on) { m_bDebugTrace = on; }
  void SetClock(plat::Clock& clock) { m_pClock = &clock; }

  // Worker: the socket's connect outcome.
  void OnOpenResult(int openResult);
  // Worker: frame reassembly of one received run.
  void OnData(const char* data, size_t length);

 protected:
  enum class ConnectState {
    NotAsked,
    Connecting,
    Connected,
    Failed
  };
  // Worker: creates the socket and starts connecting; failures are logged when `logFailures`.
  void HandleConnectRequest(bool logFailures);
  // Worker: where the connect of this thread stands.
  ConnectState GetConnectState() const { return m_connectState; }
  // Worker: the connect has succeeded or failed, just before a requester waiting in Connect
  // hears of it.
  virtual void OnConnectOutcome(bool /*connected*/) {}
  // Requester: Connect or ConnectHere ends without a connection; whatever was queued behind the
  // connect must not be started or touched by the worker any more.
  virtual void OnConnectWaitFailed() {}
  // Worker: the outcome of a job (no wake-up; the subclass signals its own completion).
  void SetResultCode(int code) { m_nResult = code; }
  // Worker: expect a reply header next.
  void ArmReceive();
  // Worker: the socket, or null before the connect job ran.
  CExSocket* Socket() { return m_pSocket.get(); }
  void StampEndTime();
  plat::LocalTime Now() const { return m_pClock->Now(); }
  // Adds "<label>: hh:mm:ss:ms<suffix>" (now) to the logger's check trace.
  void AppendTrace(const char* label, const char* suffix = "");

  // Worker: one complete reply is in the receive header and Body().
  virtual void OnMessage() {}
  // Worker: the reply's length is over the limit; nothing more is read.
  virtual void OnProtocolError() {}
  void OnExitInstance() override;

  const core::SocketMessageHeader& ReceiveHeader() const { return m_recvHeader; }
  std::string_view Body() const { return std::string_view(m_body.data(), m_nBodyLength); }
  uint32_t BodyLength() const { return m_nBodyLength; }

  core::SocketMessageHeader m_sendHeader;
  core::SLogOne m_logOne;

 private:
  void EndUnsentModeOnReply();
  // Starts the status record of a connect; 12001 when the connect was cancelled before it began.
  int StartConnectRecord(const std::string& label);
  // Ends a connect that gave no connection: the queued job is let go of and the record finished.
  int FailConnect(bool timedOut);

  std::string m_strHost;
  int m_nPort = 0;
  std::unique_ptr<CExSocket> m_pSocket;
  plat::Event m_connectedEvent;
  plat::Event m_failedEvent;
  std::atomic<int> m_nResult{0};
  std::atomic<bool> m_bConnectCancelled{false};
  uint32_t m_nBytesExpected = 0;
  uint32_t m_nBodyLength = 0;
  char* m_pWrite = nullptr;
  std::vector<char> m_body;
  ISocket* m_pSink = nullptr;
  core::SocketMessageHeader m_recvHeader;
  bool m_bReadingHeader = false;
  bool m_bConnectLogFailures = true;
  bool m_bDrivenHere = false;  // the socket is driven by the requester's waits (ConnectHere)
  ConnectState m_connectState = ConnectState::NotAsked;
  uint32_t m_nMaxBodyLength = kDefaultMaxBodyLength;
  bool m_bDebugTrace = false;
  plat::Clock* m_pClock;
};

}  // namespace net
