/*
 * Runs one keep-alive exchange on a CDurThread. Prepare sets up the endpoint without the
 * synchronous wait, a WM_ALIVE_SEND thread message sends the check, and OnMessage or
 * OnProtocolError turns the reply's status into a result code. Finish records that code and posts
 * WM_ALIVE_REPLY and then WM_ALIVE_COMPLETE to the owner. Finish acts only while EndAliveJob
 * reports an alive job, so a second outcome for the same job posts nothing.
 */
#include "net/transport/AliveThread.h"

#include <cstdlib>

#include "core/codes/ResultCodes.h"
#include "core/records/Packet.h"

namespace net {

namespace {

// The server's own code in the first field of a failure answer, or 16003 when it carries none.
int ServerCode(std::string_view body) {
  core::CPacket reply;
  reply.Parse(body);
  const core::CItemMsg* first = reply.GetItemCount() > 0 ? reply.Items().GetHead() : nullptr;
  if (first && first->GetRowCount() > 0 && first->GetRow(0).GetSize() > 0) {
    // strtol stops at the first non-digit, so "123x" gives 123. Zero, a negative value or a value
    // above the int range falls back to kServerFailure.
    const long code = std::strtol(first->GetRow(0).GetAt(0).c_str(), nullptr, 10);
    if (code > 0 && code <= 0x7FFFFFFF)
      return static_cast<int>(code);
  }
  return core::rc::kServerFailure;
}

}  // namespace

int CAliveThread::Prepare(const core::ServiceEndpoint& endpoint) {
  return CDurThread::Prepare(endpoint, false);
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
  switch (ReceiveHeader().GetStatus()) {
    case '0':
    case '2':
      Finish(0);
      break;
    case '1':
      Finish(ServerCode(Body()));
      break;
    case '3':
      Finish(core::rc::kServiceUnavailable);
      break;
    default:
      Finish(core::rc::kProtocolError);
      break;
  }
}

void CAliveThread::OnProtocolError() {
  Finish(core::rc::kProtocolError);
}

void CAliveThread::Finish(int code) {
  if (!EndAliveJob())
    return;
  SetResultCode(code);
  PostToOwner(plat::WM_ALIVE_REPLY, 0, 0);
  PostToOwner(plat::WM_ALIVE_COMPLETE, 0,
              static_cast<plat::LParam>(static_cast<signed char>(ReceiveHeader().GetStatus())));
}

}  // namespace net
