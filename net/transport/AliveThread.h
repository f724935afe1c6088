#pragma once
// The keep-alive thread: connects, sends one header-only "N1100" and reports the answer to the owner
// window: WM_ALIVE_REPLY, then WM_ALIVE_COMPLETE with the reply's status byte. Its result is then 0
// for a normal answer (status '0' or '2'), the server's own code for a failure answer (16003 when it
// names none), 16004 for "service unavailable" and 16005 for anything else.
#include "net/transport/DurThread.h"

namespace net {

class CAliveThread : public CDurThread {
 public:
  explicit CAliveThread(const plat::WorkerKey& key) : CDurThread(key) {}
  int Prepare(const core::ServiceEndpoint& endpoint);

 protected:
  void OnThreadMessage(unsigned id, plat::WParam wParam, plat::LParam lParam) override;
  void OnMessage() override;
  void OnProtocolError() override;

 private:
  void Finish(int code);
};

}  // namespace net
