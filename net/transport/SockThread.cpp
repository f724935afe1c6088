#include "net/transport/SockThread.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "net/transport/UnsentMode.h"
#include "platform/text/Text.h"

using namespace core;

namespace net {

CSockThread::CSockThread(const plat::WorkerKey& key) : WorkerThread(key), m_pClock(&plat::SystemClock()) {}

bool CSockThread::Init(const std::string& host, int port, ISocket* sink) {
  m_strHost = host;
  m_nPort = port;
  m_pSink = sink;
  m_nResult = 0;
  m_connectedEvent.Reset();
  m_failedEvent.Reset();
  return true;
}

void CSockThread::SetResult(int code) {
  m_nResult = code;
  m_failedEvent.Set();
}

void CSockThread::CancelConnect() {
  m_bConnectCancelled = true;
  m_failedEvent.Set();
}

int CSockThread::StartConnectRecord(const std::string& label) {
  m_logOne.Clear();
  m_logOne.SetLabel(label);
  m_logOne.SetStart(Now());
  m_connectedEvent.Reset();
  m_failedEvent.Reset();
  // Read after the reset: a cancel before it is seen here, a cancel after it sets the event again.
  if (m_bConnectCancelled) {
    StampEndTime();
    m_logOne.SetResult("CONNECT fail");
    return core::rc::kConnectFailed;
  }
  return 0;
}

int CSockThread::Connect(const std::string& label, int timeoutMs) {
  if (const int code = StartConnectRecord(label); code != 0)
    return code;
  if (!PostThreadMessage(plat::WM_SOCK_CONNECT)) {
    StampEndTime();
    m_logOne.SetResult("CONNECT event fail");
    return core::rc::kConnectFailed;
  }
  const int which = plat::Event::WaitEither(m_connectedEvent, m_failedEvent, timeoutMs);
  if (which == 0 && !m_bConnectCancelled)
    return 0;
  return FailConnect(which < 0);
}

int CSockThread::FailConnect(bool timedOut) {
  // The worker may yet connect and start a job queued behind the connect: it lets go of it before
  // the status record is written here.
  OnConnectWaitFailed();
  StampEndTime();
  m_logOne.SetResult(timedOut ? "CONNECT timeout" : "CONNECT fail");
  return core::rc::kConnectFailed;
}

namespace {

using Deadline = std::chrono::steady_clock::time_point;

Deadline DeadlineIn(int timeoutMs) {
  return timeoutMs < 0 ? Deadline::max()
                       : std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

// What is left of the time in whole milliseconds, rounded up so that a wait never ends early; 0 once it
// is over, -1 for no limit.
int MsLeft(Deadline deadline) {
  if (deadline == Deadline::max())
    return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

int CSockThread::ConnectHere(const std::string& label, int timeoutMs) {
  if (const int code = StartConnectRecord(label); code != 0)
    return code;
  m_bDrivenHere = true;
  HandleConnectRequest(true);
  const Deadline deadline = DeadlineIn(timeoutMs);
  int left = 0;
  while (m_connectState == ConnectState::Connecting && !m_bConnectCancelled && (left = MsLeft(deadline)) != 0)
    m_pSocket->WaitAndDispatch(left);
  if (m_connectState == ConnectState::Connected && !m_bConnectCancelled)
    return 0;
  return FailConnect(m_connectState == ConnectState::Connecting);
}

bool CSockThread::DriveUntil(plat::Event& done, int timeoutMs) {
  const Deadline deadline = DeadlineIn(timeoutMs);
  for (;;) {
    if (done.TryWait())
      return true;
    const int left = MsLeft(deadline);
    if (left == 0 || !m_pSocket)
      return false;
    m_pSocket->WaitAndDispatch(left);
  }
}

void CSockThread::HandleConnectRequest(bool logFailures) {
  m_bConnectLogFailures = logFailures;
  m_connectState = ConnectState::Connecting;
  // The socket refuses such a port and the connect fails; the log tells that the setting is wrong.
  if (logFailures && !plat::TcpClient::IsPort(m_nPort))
    g_durLogger.Log("[ERR]- SERVER_PORT Error", std::to_string(m_nPort), LOG_ERROR, core::rc::kConnectFailed);
  m_pSocket = std::make_unique<CExSocket>(
      *this, m_bDrivenHere ? plat::TcpClient::Driving::ByOwner : plat::TcpClient::Driving::ByLoop);
  m_pSocket->SetSink(m_pSink);
  m_pSocket->Open(m_strHost, m_nPort);
}

void CSockThread::OnOpenResult(int openResult) {
  if (openResult == CExSocket::kConnected) {
    m_connectState = ConnectState::Connected;
    OnConnectOutcome(true);
    m_connectedEvent.Set();
    return;
  }
  m_connectState = ConnectState::Failed;
  OnConnectOutcome(false);
  if (m_bConnectLogFailures) {
    const char* text =
        openResult == CExSocket::kCreateFailed ? "[ERR]- Socket Create" : "[ERR]- Socket Connect";
    g_durLogger.Log(text, nullptr, LOG_ERROR, core::rc::kConnectFailed);
  }
  SetResult(core::rc::kConnectFailed);
}

void CSockThread::ArmReceive() {
  m_pWrite = m_recvHeader.Raw();
  m_nBytesExpected = SocketMessageHeader::kSize;
  m_bReadingHeader = true;
}

void CSockThread::StampEndTime() {
  m_logOne.SetEnd(Now());
}

void CSockThread::EndUnsentModeOnReply() {
  if (m_recvHeader.GetStatus() == '3')
    return;
  if (g_bUnsentMode.exchange(false))
    g_durLogger.Log("미전송 모드 해제", nullptr, LOG_INFO, 0);
}

void CSockThread::AppendTrace(const char* label, const char* suffix) {
  const plat::LocalTime t = Now();
  g_durLogger.AppendTrace(plat::Utf8ToUtf16(
      plat::FormatC("%s: %02d:%02d:%02d:%02d%s", label, t.hour, t.minute, t.second, t.millisecond, suffix)));
}

void CSockThread::OnData(const char* data, size_t length) {
  while (length > 0) {
    if (m_pWrite == nullptr)
      return;  // nothing expected: the rest is discarded
    const size_t n = std::min<size_t>(m_nBytesExpected, length);
    std::memcpy(m_pWrite, data, n);
    m_pWrite += n;
    data += n;
    length -= n;
    m_nBytesExpected -= static_cast<uint32_t>(n);
    if (m_nBytesExpected > 0)
      continue;

    EndUnsentModeOnReply();
    if (m_bReadingHeader) {
      m_bReadingHeader = false;
      m_recvHeader.Parse();
      const uint32_t bodyLength = m_recvHeader.GetBodyLength();
      if (bodyLength > m_nMaxBodyLength) {
        // Never allocate what a broken or hostile peer announces; stop reading this connection.
        m_pWrite = nullptr;
        m_nBodyLength = 0;
        if (m_pSocket)
          m_pSocket->StopReading();
        OnProtocolError();
        return;
      }
      m_nBodyLength = m_nBytesExpected = bodyLength;
      if (m_body.size() < size_t{bodyLength} + 1)
        m_body.resize(size_t{bodyLength} + 1);
      m_pWrite = m_body.data();
      // The trace is finished before the subclass hears of the reply: its completion may be read on
      // the UI thread at once.
      if (m_recvHeader.GetMsgCode() == "N0100")
        AppendTrace("전문수신", ", ");
      if (bodyLength == 0) {
        m_body[0] = '\0';
        m_pWrite = nullptr;
        OnMessage();
      }
    } else {
      m_body[m_nBodyLength] = '\0';
      m_pWrite = nullptr;
      if (m_recvHeader.GetMsgCode() == "N0100") {
        AppendTrace("점검완료");
        if (m_bDebugTrace)
          g_durLogger.Log(plat::Utf16ToUtf8(g_durLogger.Trace()), nullptr, LOG_DEBUG, 0);
      }
      OnMessage();
    }
  }
}

void CSockThread::OnExitInstance() {
  m_pSocket.reset();
  std::vector<char>().swap(m_body);
  m_pWrite = nullptr;
}

}  // namespace net
