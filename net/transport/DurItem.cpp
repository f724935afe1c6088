#include "net/transport/DurItem.h"

#include <memory>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/CertAccess.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/errors/ResultCodes.h"
#include "net/program/ShellServices.h"
#include "net/transport/DurItemDump.h"
#include "net/transport/DurThread.h"
#include "platform/AppExit.h"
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
// The thread the next Send will use: made and started once the previous exchange is over, not yet
// prepared, connected or given anything. A new thread can take long to be first scheduled on a
// loaded machine, while a waiting one wakes at once; so no exchange waits for its thread to start.
// Every Send still has a thread and a connection of its own.
std::unique_ptr<plat::Worker<CDurThread>> g_nextThread;

void EndNextThread() {
  g_nextThread.reset();
}

void StartNextThread() {
  if (g_nextThread)
    return;
  // A waiting thread is ended with the application object at the latest: a program that leaves main
  // without EndRequestThread would otherwise stop it from a static destructor, without its loop's
  // owner.
  static const bool endsWithTheApp = (plat::RunAtAppExit(&EndNextThread), true);
  (void)endsWithTheApp;
  auto thread = std::make_unique<plat::Worker<CDurThread>>();
  if (thread->Resume())
    g_nextThread = std::move(thread);
}

void ForgetRequestThread() {
  g_retiredThread.reset();
  if (g_requestThread)
    g_requestThread->PostThreadMessage(plat::WM_QUIT);
  g_retiredThread = std::move(g_requestThread);
}

}  // namespace

int CreateRequestThread(CDurItem* job) {
  int code = 0;
  bool connecting = false;
  if (!g_requestThread) {
    const bool started = g_nextThread != nullptr;
    g_requestThread = started ? std::move(g_nextThread) : std::make_unique<plat::Worker<CDurThread>>();
    // Prepared before it is asked anything: the worker reads what Prepare wrote only once it takes
    // the connect request from its queue.
    code = g_requestThread->Prepare(true);
    if (code == 0 && !started && !g_requestThread->Resume())
      code = rc::kUnknownFailure;
    if (code == 0)
      code = g_requestThread->BeginConnect("");
    connecting = code == 0;
  }
  // The job waits on the worker behind the connect request rather than for the requester to hear
  // of the connection: it goes out as soon as the connection stands.
  if (code == 0 && job) {
    g_requestThread->CompletionEvent().Reset();
    g_requestThread->EndAfterJob();
    if (!g_requestThread->PostThreadMessage(plat::WM_DUR_SENDREQUEST, reinterpret_cast<plat::WParam>(job), 0))
      code = rc::kUnknownFailure;
  }
  if (code == 0 && connecting)
    code = g_requestThread->WaitConnected(static_cast<int>(g_cfgDur->m_nTimeOutConnect));
  // A thread that is not ready is never left behind for the next request, and a job queued on it is
  // let go of before the caller may free it.
  if (code != 0 && g_requestThread) {
    g_requestThread->Abandon();
    ForgetRequestThread();
  }
  return code;
}

void SettleRequestThreads() {
  g_retiredThread.reset();
  if (g_nextThread)
    g_nextThread->WaitStarted(plat::WorkerThread::kJoinBoundMs);
}

void EndRequestThread() {
  ForgetRequestThread();
  g_retiredThread.reset();
  g_nextThread.reset();
}

int CDurItem::Send() {
  if (m_bCrypt) {
    CertAccess* cert = GetCertAccess();
    const int login = cert ? cert->RunCertIf() : rc::kNoCertModule;
    if (login != 0)
      return login;
  }

  const int created = CreateRequestThread(this);
  if (created != 0) {
    std::string host;
    int port = 0;
    CDurThread::Endpoint(host, port);
    g_durLogger.Log(plat::FormatC("DUR SERVER_IP:%s, DUR SERVER_PORT:%d", host.c_str(), port), nullptr,
                    LOG_INFO, 0);
    return created;
  }

  CDurThread& thread = *g_requestThread;
  int result = rc::kUnknownFailure;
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
  ForgetRequestThread();
  // The thread the next Send will use is started once this exchange is over, so that its start does
  // not compete with the exchange for the processors and the process's memory map.
  StartNextThread();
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
