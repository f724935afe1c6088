/*
 * Alive-check worker: a thread message starts a connect or sends a check, and a received message
 * or a protocol error both report to the owner through OnMessage.
 */
#include "net/AliveThread.h"

namespace net {

int CAliveThread::Prepare() {
  return CDurThread::Prepare(false);
}

void CAliveThread::OnThreadMessage(unsigned id, plat::WParam, plat::LParam lParam) {
  switch (id) {
    case plat::WM_SOCK_CONNECT:
      HandleConnectRequest(true);
      break;
    case plat::WM_ALIVE_SEND:
      OnSendAliveCheck(lParam);
      break;
    default:
      break;
  }
}

void CAliveThread::OnMessage() {
  if (!EndAliveJob())
    return;
  PostToOwner(plat::WM_ALIVE_REPLY, 0, 0);
  // The status goes through signed char first, so a status byte of 0xFF reaches the owner as -1.
  PostToOwner(plat::WM_ALIVE_COMPLETE, 0,
              static_cast<plat::LParam>(static_cast<signed char>(ReceiveHeader().GetStatus())));
}

void CAliveThread::OnProtocolError() {
  OnMessage();
}

}  // namespace net
