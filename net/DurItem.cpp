#include "net/DurItem.h"

#include <memory>

#include "core/DurCfg.h"
#include "core/DurLogger.h"
#include "net/CertAccess.h"
#include "net/DurItemDump.h"
#include "net/DurThread.h"
#include "net/ErrorCodeTable.h"
#include "net/ResultCodes.h"
#include "net/ShellServices.h"
#include "platform/Text.h"

using namespace core;

namespace net {

namespace {

// The synchronous check thread; only the user-interface thread touches it.
std::unique_ptr<plat::Worker<CDurThread>> g_requestThread;
// The thread of the previous Send, told to quit and holding no job: it is joined (with the bounded
// wait) at the next Send or at EndRequestThread, by when it has long ended, so no Send waits for the
// end of its own thread.
std::unique_ptr<plat::Worker<CDurThread>> g_retiredThread;

void ForgetRequestThread() {
  g_retiredThread.reset();
  if (g_requestThread)
    g_requestThread->PostThreadMessage(plat::WM_QUIT);
  g_retiredThread = std::move(g_requestThread);
}

}  // namespace

int CreateRequestThread() {
  g_retiredThread.reset();
  if (g_requestThread)
    return 0;
  g_requestThread = std::make_unique<plat::Worker<CDurThread>>();
  int code = g_requestThread->Prepare(true);
  if (code == 0 && !g_requestThread->Resume())
    code = rc::kUnknownFailure;
  if (code == 0)
    code = g_requestThread->Connect("", static_cast<int>(g_cfgDur->m_nTimeOutConnect));
  // A thread that is not ready is never left behind for the next request.
  if (code != 0)
    ForgetRequestThread();
  return code;
}

void EndRequestThread() {
  ForgetRequestThread();
  g_retiredThread.reset();
}

int CDurItem::Send() {
  if (m_bCrypt) {
    CertAccess* cert = GetCertAccess();
    const int login = cert ? cert->RunCertIf() : rc::kNoCertModule;
    if (login != 0)
      return login;
  }

  const int created = CreateRequestThread();
  if (created != 0) {
    std::string host;
    int port = 0;
    CDurThread::Endpoint(host, port);
    g_durLogger.Log(plat::FormatC("DUR SERVER_IP:%s, DUR SERVER_PORT:%d", host.c_str(), port), nullptr,
                    LOG_INFO, 0);
    return created;
  }

  CDurThread& thread = *g_requestThread;
  thread.CompletionEvent().Reset();
  int result = rc::kUnknownFailure;
  if (thread.PostThreadMessage(plat::WM_DUR_SENDREQUEST, reinterpret_cast<plat::WParam>(this), 0)) {
    const int timeout = static_cast<int>(g_cfgDur->m_nTimeOut);
    if (thread.CompletionEvent().Wait(timeout) == plat::WaitResult::Timeout) {
      // Let go of this request before it can be freed; a late reply finds no request.
      thread.Abandon();
      result = rc::kTimeout;
    } else {
      if (g_cfgDur->m_bDebug) {
        g_durLogger.Log("***** RECV", nullptr, LOG_DEBUG, 0);
        DumpReply(*this);
      }
      result = thread.GetResult();
      if (result == rc::kServerFailure)
        result = ParseServerError();
    }
  } else {
    thread.Abandon();
  }
  ForgetRequestThread();
  return result;
}

int CDurItem::ParseServerError() {
  if (m_reply.GetItemCount() != 1)
    return rc::kMalformedFailure;
  const CItemMsg* item = m_reply.Items().GetHead();
  if (item->GetRowCount() < 1)
    return rc::kMalformedFailure;
  const CDataMsg& row = item->GetRow(0);
  if (row.GetSize() < 2)
    return rc::kMalformedFailure;
  // A code that is not wholly a number in the int range is no code at all, never a truncated one
  // ("4294967297" must not read as 1).
  svrError = plat::ParseWholeInt(row.GetAt(0)).value_or(0);
  g_svrErrorMsg = plat::Cp949ToUtf8(row.GetAt(1));
  if (svrError == rc::kLoginOutdated) {
    if (ShellServices* shell = GetShellServices())
      shell->StartSyncUser("복호화");
  }
  return rc::kServerFailure;
}

}  // namespace net
