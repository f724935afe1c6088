/*
 * Carries one request/reply exchange over a socket thread. Prepare fixes the endpoint and whether
 * completion signals an event (ServeHere) or posts to the owner window. StartRequest builds,
 * optionally signs and envelopes, and sends the frame; OnMessage checks, opens and parses the
 * reply into the CDurItem; Complete records the result. m_jobMutex guards the current, waiting and
 * completed request pointers and the abandoned flag, which the Abandon calls clear so that a late
 * reply touches no request. A request that arrives while the connection is still being made waits
 * in m_pWaiting until OnConnectOutcome.
 */
#include "net/transport/DurThread.h"

#include <arpa/inet.h>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/CertAccess.h"
#include "net/program/ShellServices.h"
#include "net/transport/DurItem.h"
#include "platform/text/Text.h"

using namespace core;

namespace net {

namespace {

// Column of the institution code in the first row, by message code and side; -1: no refresh.
int AdminCodeColumn(const std::string& msgCode, bool prescribingSide) {
  if (msgCode == "N0100" || msgCode == "N0200" || msgCode == "N0300" || msgCode == "N0400")
    return prescribingSide ? 8 : 27;
  if (msgCode == "N0500")
    return prescribingSide ? 3 : 7;
  if (msgCode == "N0130")
    return prescribingSide ? 3 : 6;
  return -1;
}

}  // namespace

std::string AdminCodeOfRequest(const CDurItem& request) {
  CItemMsg* first = nullptr;
  const CItemMsgList& items = request.m_request.Items();
  if (items.GetCount() > 0)
    first = items.GetHead();
  if (!first || first->GetRowCount() == 0)
    return {};
  const CDataMsg& row = first->GetRow(0);
  if (row.GetSize() == 0)
    return {};
  // A first field of "M" selects the prescribing side. For example, "N0100" with "M" reads column
  // 8, and without it column 27.
  const int column = AdminCodeColumn(request.m_strMsgCode, row.GetAt(0) == "M");
  // A row too short for the column yields an empty code, and the header then keeps the
  // process-wide one.
  if (column < 0 || row.GetSize() <= column)
    return {};
  return row.GetAt(column);
}

CDurThread::CDurThread(const plat::WorkerKey& key) : CSockThread(key) {
  m_sock.OnData = &CDurThread::OnSocketData;
}

bool CDurThread::EndAliveJob() {
  if (m_nJobState != kAlive)
    return false;
  m_nJobState = kIdle;
  return true;
}

int CDurThread::Prepare(const ServiceEndpoint& endpoint, bool synchronous) {
  Init(endpoint.host, endpoint.port, &m_sock);
  SetMaxBodyLength(endpoint.maxBodyLength);
  SetDebugTrace(endpoint.debug);
  // The owner is captured once per Prepare; PostToOwner drops messages while it is null.
  m_hOwner = g_hMainWnd.load();
  // The event is reset so that a signal left from an earlier exchange cannot end ServeHere at
  // once.
  m_completeEvent.Reset();
  m_bSynchronous = synchronous;
  if (endpoint.host.empty() || endpoint.port == 0) {
    g_durLogger.Log("[ERR]- SERVER_IP/PORT Error", nullptr, LOG_ERROR, core::rc::kNoEndpoint);
    g_durLogger.Log("DUR SERVER_IP", endpoint.host, LOG_INFO, 0);
    g_durLogger.Log("DUR SERVER_PORT", std::to_string(endpoint.port), LOG_INFO, 0);
    return core::rc::kNoEndpoint;
  }
  return 0;
}

void CDurThread::Abandon() {
  std::lock_guard<std::mutex> g(m_jobMutex);
  m_pCurrent = nullptr;
  m_pWaiting = nullptr;
  m_bAbandoned = true;
  m_ticket.Revoke();
}

bool CDurThread::AbandonUnlessCompleted(const CDurItem* request) {
  // One lock for the look and the abandoning: a completion posted in between would be dropped.
  std::lock_guard<std::mutex> g(m_jobMutex);
  // Returns false only when this very request has already completed and was not abandoned, because
  // its completion has been posted to the owner. Otherwise every pointer is cleared and m_ticket,
  // which every PostToOwner carries, is revoked.
  if (request != nullptr && m_pCompleted == request && !m_bAbandoned)
    return false;
  m_pCurrent = nullptr;
  m_pWaiting = nullptr;
  m_bAbandoned = true;
  m_ticket.Revoke();
  return true;
}

void CDurThread::OnSocketData(ISocket::Handle socket, const char* data, size_t length) {
  socket->Owner().OnData(data, length);
}

void CDurThread::OnThreadMessage(unsigned id, plat::WParam wParam, plat::LParam lParam) {
  switch (id) {
    case plat::WM_SOCK_CONNECT:
      HandleConnectRequest(true);
      break;
    case plat::WM_DUR_SENDREQUEST:
      OnSendRequest(reinterpret_cast<CDurItem*>(wParam), lParam);
      break;
    case plat::WM_DUR_SENDALIVE:
    case plat::WM_DUR_SENDALIVE2:
      OnSendAliveCheck(lParam);
      break;
    default:
      break;
  }
}

void CDurThread::PostToOwner(unsigned id, plat::WParam wParam, plat::LParam lParam) {
  if (m_hOwner)
    m_hOwner->Post(id, wParam, lParam, m_ticket);
}

void CDurThread::OnSendRequest(CDurItem* request, plat::LParam callback) {
  std::lock_guard<std::mutex> g(m_jobMutex);
  // Nothing is started once the requester has abandoned the job.
  if (m_bAbandoned)
    return;
  switch (GetConnectState()) {
    case ConnectState::Connecting:
      m_pWaiting = request;
      m_waitingCallback = callback;
      return;
    case ConnectState::Failed:
      return;  // nothing can be sent; the requester hears 12001 from its connect
    case ConnectState::NotAsked:
    case ConnectState::Connected:
      break;
  }
  StartRequest(request, callback);
}

int CDurThread::ServeHere(CDurItem* request, int timeoutMs) {
  {
    std::lock_guard<std::mutex> g(m_jobMutex);
    StartRequest(request, 0);
  }
  // DriveUntil runs the socket on this thread until the event or the time-out. After a time-out,
  // Abandon clears m_pCurrent, so a later reply finds no request and is dropped.
  if (DriveUntil(m_completeEvent, timeoutMs))
    return GetResult();
  Abandon();
  return core::rc::kTimeout;
}

void CDurThread::OnConnectOutcome(bool connected) {
  std::lock_guard<std::mutex> g(m_jobMutex);
  CDurItem* request = m_pWaiting;
  m_pWaiting = nullptr;
  // After a failed connect the waiting request is simply dropped.
  if (connected && request && !m_bAbandoned)
    StartRequest(request, m_waitingCallback);
}

void CDurThread::StartRequest(CDurItem* request, plat::LParam callback) {
  m_callback = callback;
  m_pCurrent = request;
  // Cleared so that AbandonUnlessCompleted cannot match the previous job's completion.
  m_pCompleted = nullptr;
  m_exchange.reset();
  m_nJobState = kRequest;
  if (!request->m_request.FitsCounts()) {
    // A table the counts cannot express would be read by the server as other tables.
    g_durLogger.Log("[ERR]- a table of " + request->m_strMsgCode + " has more than 999 rows or 99 columns",
                    nullptr, LOG_ERROR, core::rc::kUnknownFailure);
    // All callers of StartRequest hold m_jobMutex, as Complete requires.
    Complete(core::rc::kUnknownFailure);
    return;
  }
  const std::string body = request->m_request.Build();
  ArmReceive();

  m_sendHeader.SetMsgCode(request->m_strMsgCode);
  // The institution code is process-wide and locked; the requester may replace it at any time.
  const std::string code = AdminCodeOfRequest(*request);
  // A code found in the request replaces the process-wide one; a request without one reuses the
  // last code, cut to the header field's size.
  if (!code.empty())
    g_strAdminCodeA.Set(code);
  m_sendHeader.SetAdminCode(g_strAdminCodeA.Get().substr(0, SocketMessageHeader::kAdminCodeSize));

  std::string sealed;
  if (request->m_bCrypt) {
    CertAccess* cert = GetCertAccess();
    // Without a certificate object n stays 0, and the request completes with kSignFailed.
    const int n = cert ? cert->SignAndEnvelopeData(body, sealed, m_exchange) : 0;
    if (n < 1) {
      g_durLogger.Log("[ERR]- SignAndEnvelopeData Error", nullptr, LOG_ERROR, 0);
      Complete(core::rc::kSignFailed);
      return;
    }
  }
  SendFrame(request->m_bCrypt, request->m_bCrypt ? sealed : body);
  if (request->m_strMsgCode == "N0100")
    AppendTrace("전문전송", ", ");
}

void CDurThread::SendFrame(bool crypt, const std::string& body) {
  m_sendHeader.SetCrypt(crypt);
  m_sendHeader.SetBodyLength(static_cast<uint32_t>(body.size()));
  // One write of header and body: it goes out in one segment, never a header waiting for its body.
  std::string frame(m_sendHeader.Raw(), SocketMessageHeader::kSize);
  frame += body;
  if (CExSocket* socket = Socket())
    socket->SendAll(frame.data(), frame.size());
}

void CDurThread::OnSendAliveCheck(plat::LParam callback) {
  {
    std::lock_guard<std::mutex> g(m_jobMutex);
    if (m_bAbandoned)
      return;
  }
  // An alive check uses kAlive and m_callback only; the request pointers are left untouched.
  m_callback = callback;
  m_nJobState = kAlive;
  ArmReceive();
  m_sendHeader.SetMsgCode("N1100");
  m_sendHeader.SetAdminCode(g_strAdminCodeA.Get().substr(0, SocketMessageHeader::kAdminCodeSize));
  SendFrame(false, {});
}

void CDurThread::OnMessage() {
  const char status = ReceiveHeader().GetStatus();
  // Every status of an alive reply posts WM_DUR_PINGDONE and then WM_DUR_COMPLETE with the status
  // byte.
  if (m_nJobState == kAlive) {
    PostToOwner(plat::WM_DUR_PINGDONE, 0, 0);
    m_nJobState = kIdle;
    PostToOwner(plat::WM_DUR_COMPLETE, static_cast<plat::WParam>(m_callback),
                static_cast<plat::LParam>(static_cast<signed char>(status)));
    return;
  }
  if (m_nJobState != kRequest)
    return;

  std::lock_guard<std::mutex> g(m_jobMutex);
  CDurItem* request = m_pCurrent;
  if (!request) {  // the requester gave up on this job
    m_nJobState = kIdle;
    return;
  }
  PostToOwner(plat::WM_DUR_REPLY, 0, 0);
  request->m_nReplyStatus = static_cast<signed char>(status);
  request->m_strReplyMsgCode = ReceiveHeader().GetMsgCode();
  request->m_strReplyVersion = ReceiveHeader().GetVersion();
  // Told, not refused: peers may answer with another version or code and still mean this request.
  const std::string sentVersion(m_sendHeader.Bytes().substr(0, 4));
  if (request->m_strReplyVersion != sentVersion || request->m_strReplyMsgCode != request->m_strMsgCode)
    g_durLogger.Log(
        plat::FormatC("[ERR]- reply header %s %s to request %s %s", request->m_strReplyVersion.c_str(),
                      request->m_strReplyMsgCode.c_str(), sentVersion.c_str(), request->m_strMsgCode.c_str()),
        nullptr, LOG_ERROR, 0);

  const bool success = status == '0' || status == '2';
  size_t parsedBytes = 0;
  if (ReceiveHeader().IsEnveloped()) {
    if (BodyLength() != 0) {
      std::string opened;
      CertAccess* cert = GetCertAccess();
      // An enveloped reply with an empty body parses nothing and leaves parsedBytes at 0.
      const int n =
          cert ? cert->DecryptAndVerifyData(Body(), ReceiveHeader().IsSigned(), m_exchange.get(), opened)
               : -1;
      if (n < 0) {
        // The certificate object logged why (or there is none to open it with).
        if (!cert)
          LogRefusal("no certificate object to open it with");
        Complete(core::rc::kOpenFailed);
        return;
      }
      // Only the first n bytes that were opened are parsed; an n of 0 leaves the reply empty.
      if (n > 0)
        request->m_reply.Parse(std::string_view(opened.data(), static_cast<size_t>(n)));
      parsedBytes = static_cast<size_t>(n);
    }
  } else if (request->m_bCrypt && success && BodyLength() != 0) {
    // A protected request takes a successful answer only when it comes enveloped.
    LogRefusal("a plain success with a body to a protected request");
    Complete(core::rc::kOpenFailed);
    return;
  } else {
    // Failure answers and answers to unprotected requests are parsed from the plain body.
    request->m_reply.Parse(Body());
    parsedBytes = BodyLength();
  }
  // A success whose body holds bytes that are not whole tables ("hello", a table cut by a NUL) is a
  // broken reply, not an answer without tables; an empty success body keeps its meaning.
  if (success && parsedBytes != 0 && !request->m_reply.ParsedWhole()) {
    LogRefusal("a success whose body is not whole tables");
    m_logOne.SetResult("통신 에러");
    Complete(core::rc::kProtocolError);
    return;
  }

  int code = 0;
  const char* text = "통신 에러";
  // Status '2' gives the same code as '0'; the caller tells findings apart by m_nReplyStatus.
  switch (status) {
    case '0':
      text = "처리 완료";
      code = 0;
      break;
    case '1':
      text = "서버 처리 실패";
      code = core::rc::kServerFailure;
      break;
    case '2':
      text = "처리 성공";
      code = 0;
      break;
    case '3':
      text = "서버 불가";
      code = core::rc::kServiceUnavailable;
      break;
    default:
      code = core::rc::kProtocolError;
      break;
  }
  m_logOne.SetResult(text);
  Complete(code);
}

void CDurThread::LogRefusal(const std::string& reason) const {
  const std::string code = m_pCurrent ? m_pCurrent->m_strMsgCode : std::string();
  g_durLogger.Log("[ERR]- reply to " + code + " refused: " + reason, nullptr, LOG_ERROR, 0);
}

void CDurThread::OnProtocolError() {
  if (m_nJobState == kAlive) {
    // For an alive job a protocol error is reported like a reply, with whatever status the
    // received header holds.
    OnMessage();
    return;
  }
  if (m_nJobState != kRequest)
    return;
  std::lock_guard<std::mutex> g(m_jobMutex);
  // The requester abandoned the job, so it only returns to idle.
  if (!m_pCurrent) {
    m_nJobState = kIdle;
    return;
  }
  m_logOne.SetResult("통신 에러");
  Complete(core::rc::kProtocolError);
}

void CDurThread::Complete(int code) {
  // Called with m_jobMutex held.
  SetResultCode(code);
  StampEndTime();
  // A result text set earlier, such as the status text, is kept.
  if (m_logOne.Result().empty())
    m_logOne.SetResult(code == 0 ? "Sync COMPLETED" : "Sync FAIL");
  CDurItem* request = m_pCurrent;
  m_nJobState = kIdle;
  m_pCurrent = nullptr;
  // The exchange's state from signing is dropped, so the next request starts without it.
  m_exchange.reset();
  // A reply has come (whatever it holds), or the request was never sent: the word is on its way no more.
  if (request != nullptr && request->m_onItsWay)
    request->m_onItsWay->Answered();
  // In synchronous mode the event wakes ServeHere. Otherwise the request pointer travels as
  // LParam, and m_pCompleted remembers it under the same lock that AbandonUnlessCompleted takes.
  if (m_bSynchronous) {
    m_completeEvent.Set();
  } else {
    PostToOwner(plat::WM_DUR_COMPLETE, static_cast<plat::WParam>(m_callback),
                reinterpret_cast<plat::LParam>(request));
    m_pCompleted = request;
  }
}

}  // namespace net
