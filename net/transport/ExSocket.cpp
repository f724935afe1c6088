/*
 * Adapts plat::TcpClient's sink callbacks to the owning thread and its ISocket table. Connect
 * outcomes reach the owner's OnOpenResult as kConnected, kCreateFailed or kConnectFailed. Received
 * bytes and closes go to the current sink, and a short send is reported through OnSendError.
 */
#include "net/transport/ExSocket.h"

#include <cstring>

#include "net/transport/SockThread.h"

namespace net {

// The sink starts as the default table, whose entries do nothing, until SetSink replaces it.
CExSocket::CExSocket(CSockThread& owner, plat::TcpClient::Driving driving)
    : m_pSink(&m_defaultSink), m_owner(owner), m_client(*this, driving) {}

CExSocket::~CExSocket() {
  Close();
}

void CExSocket::Open(const std::string& host, int port) {
  m_client.Connect(host, port);
}

size_t CExSocket::SendAll(const char* data, size_t length) {
  if (length == 0)
    return 0;
  const size_t sent = m_client.Send(data, length);
  // A partial send counts as a failure: the sink hears OnSendError with -1 and the caller gets 0,
  // never the partial count.
  if (sent != length) {
    m_pSink->OnSendError(this, -1);
    return 0;
  }
  return sent;
}

void CExSocket::Close() {
  m_client.Close();
}

bool CExSocket::GetLocalAddressUtf8(char* buffer, size_t size) const {
  if (size == 0)
    return false;
  const std::string local = m_client.LocalAddress();
  // Truncates to size-1 bytes so the NUL always fits; size 8 and a 12-character address copy 7
  // bytes.
  const size_t n = std::min(size - 1, local.size());
  std::memcpy(buffer, local.data(), n);
  buffer[n] = '\0';
  return true;
}

void CExSocket::OnConnected() {
  m_owner.OnOpenResult(kConnected);
}

void CExSocket::OnConnectFailed(plat::TcpClient::ConnectFailure failure) {
  m_owner.OnOpenResult(failure == plat::TcpClient::ConnectFailure::CreateFailed ? kCreateFailed
                                                                                : kConnectFailed);
}

void CExSocket::OnData(const char* data, size_t length) {
  m_pSink->OnData(this, data, length);
}

void CExSocket::OnClosed() {
  m_pSink->OnClose(this, 0);
}

}  // namespace net
