#include "net/transport/DurItem.h"

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/ServiceEndpoint.h"
#include "net/certificates/CertAccess.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/program/ShellServices.h"
#include "net/transport/DurItemDump.h"
#include "net/transport/DurThread.h"
#include "platform/text/Text.h"

using namespace core;

namespace net {

int CDurItem::Send(const ServiceEndpoint& endpoint) {
  if (m_bCrypt) {
    CertAccess* cert = GetCertAccess();
    const int login = cert ? cert->RunCertIf() : core::rc::kNoCertModule;
    if (login != 0)
      return login;
  }

  // The exchange runs on the calling thread, which waits for it in any case: a hand-over to a worker
  // and back would cost two wake-ups across processors on every request, about as much as the exchange
  // itself on this machine's loopback. The thread object still carries the exchange's state, and a
  // Send has a connection of its own as before.
  plat::Worker<CDurThread> thread;
  int code = thread.Prepare(endpoint, true);
  if (code == 0)
    code = thread.ConnectHere("", SocketMs(endpoint.timeouts.connect));
  if (code != 0) {
    g_durLogger.Log(
        plat::FormatC("DUR SERVER_IP:%s, DUR SERVER_PORT:%d", endpoint.host.c_str(), endpoint.port), nullptr,
        LOG_INFO, 0);
    return code;
  }

  int result = thread.ServeHere(this, SocketMs(endpoint.timeouts.answer));
  if (result != core::rc::kTimeout) {
    if (endpoint.debug) {
      g_durLogger.Log("***** RECV", nullptr, LOG_DEBUG, 0);
      DumpReply(*this);
    }
    if (result == core::rc::kServerFailure)
      result = ParseServerError();
  }
  return result;
}

int CDurItem::ParseServerError() {
  if (m_reply.GetItemCount() != 1)
    return core::rc::kMalformedFailure;
  const CItemMsg* item = m_reply.Items().GetHead();
  if (item->GetRowCount() < 1)
    return core::rc::kMalformedFailure;
  const CDataMsg& row = item->GetRow(0);
  if (row.GetSize() < 2)
    return core::rc::kMalformedFailure;
  // A code that is not wholly a number in the int range is no code at all, never a truncated one
  // ("4294967297" must not read as 1).
  svrError = plat::ParseWholeInt(row.GetAt(0)).value_or(0);
  g_svrErrorMsg = plat::Cp949ToUtf8(row.GetAt(1));
  if (svrError == core::rc::kLoginOutdated) {
    if (ShellServices* shell = GetShellServices())
      shell->StartSyncUser("복호화");
  }
  return core::rc::kServerFailure;
}

}  // namespace net
