#pragma once
// The check thread: one service request per job (signed and enveloped when the request asks for it),
// the reply received into the request, its status byte turned into a result code, and the requester
// signalled: a synchronous requester by the completion event, an asynchronous one by WM_DUR_COMPLETE
// (callback, request) posted to the owner window. It also performs the header-only keep-alive
// exchange "N1100".
//
// The request belongs to the worker from the job's start to its completion signal. A requester that
// gives up first calls Abandon: from then on the worker never touches that request again, starts no
// job still queued, and nothing it posted to the owner window is delivered any more, not even what
// already waits in the window's queue (every post carries the thread's ticket, which Abandon revokes).
// A thread whose job was given up only waits for its end: nothing reconnects or takes new jobs.
//
// A request posted while the thread is still connecting waits on the worker and starts the moment the
// connection stands (a requester need not wait for the connect before it posts); when the connect
// fails, the request is never started.
#include <memory>
#include <mutex>
#include <string>

#include "core/settings/ServiceEndpoint.h"
#include "net/certificates/CertAccess.h"
#include "net/transport/SockThread.h"
#include "platform/threads/Event.h"
#include "platform/threads/UiPost.h"

namespace net {

class CDurItem;

class CDurThread : public CSockThread {
 public:
  explicit CDurThread(const plat::WorkerKey& key);

  // Requester, before Resume: the endpoint's host and port, its reply body cap and debug switch, owner
  // window = g_hMainWnd, a fresh completion event. 0, or 11001 without a host or port (logged).
  int Prepare(const core::ServiceEndpoint& endpoint, bool synchronous);

  plat::Event& CompletionEvent() { return m_completeEvent; }
  // Requester, after Prepare(true) and ConnectHere: serves `request` on the calling thread and waits at
  // most `timeoutMs` for its answer. The thread's result code, or 16006 when no answer came in time
  // (the request is then let go of).
  int ServeHere(CDurItem* request, int timeoutMs);
  // Requester, on the owner window's thread (the UI thread): the worker lets go of the outstanding
  // request, if any, and every message it posted or will post to the owner is dropped.
  void Abandon();
  // Requester, as Abandon, unless the job of `request` has already ended: its completion then waits in
  // the owner's queue and is delivered as usual. True when the worker was abandoned. A requester whose
  // time-out fires just after the answer was taken uses it, so an answer that arrived is never lost.
  bool AbandonUnlessCompleted(const CDurItem* request);

 protected:
  void OnThreadMessage(unsigned id, plat::WParam wParam, plat::LParam lParam) override;
  void OnMessage() override;
  void OnProtocolError() override;
  void OnConnectOutcome(bool connected) override;
  void OnConnectWaitFailed() override { Abandon(); }

  void OnSendAliveCheck(plat::LParam callback);
  // Worker: true when the job that just ended was a keep-alive exchange; the thread is idle afterwards.
  bool EndAliveJob();
  void PostToOwner(unsigned id, plat::WParam wParam, plat::LParam lParam);

 private:
  enum JobState {
    kIdle = 0,
    kRequest = 1,
    kAlive = 2
  };

  void OnSendRequest(CDurItem* request, plat::LParam callback);
  // Starts the request job (m_jobMutex held, the connection standing or never asked for).
  void StartRequest(CDurItem* request, plat::LParam callback);
  // The header with its crypt flag and length, then the body (nothing when it is empty).
  void SendFrame(bool crypt, const std::string& body);
  void Complete(int code);
  // Logs at level 2 why the reply to the current request is refused (m_jobMutex held).
  void LogRefusal(const std::string& reason) const;
  static void OnSocketData(ISocket::Handle socket, const char* data, size_t length);

  ISocket m_sock;
  bool m_bSynchronous = false;
  plat::Event m_completeEvent;
  plat::LParam m_callback = 0;
  JobState m_nJobState = kIdle;
  std::mutex m_jobMutex;  // guards m_pCurrent against Abandon
  CDurItem* m_pCurrent = nullptr;
  CDurItem* m_pWaiting = nullptr;  // a request posted while connecting (guarded like m_pCurrent)
  plat::LParam m_waitingCallback = 0;
  const CDurItem* m_pCompleted = nullptr;    // the last request whose completion was posted
  std::unique_ptr<CertExchange> m_exchange;  // the protected job's secret, from signing to the reply
  bool m_bAbandoned = false;                 // the requester gave up; a job still queued is not started
  plat::MessageTarget* m_hOwner = nullptr;
  const plat::PostTicket m_ticket = plat::PostTicket::Issue();  // carried by every post to the owner
};

// The institution code that a request carries in its first table, by message code; empty when the
// request carries none ("M" in column 0 marks the prescribing side, whose code sits elsewhere).
std::string AdminCodeOfRequest(const CDurItem& request);

}  // namespace net
