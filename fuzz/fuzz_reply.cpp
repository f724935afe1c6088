// Reply reassembly and handling on any bytes: a check thread that has sent one request receives the
// fuzzer's reply in the fuzzer's pieces (header, body, protection flags, status), reads it into the
// request and, for a failure reply, reads the server's error. Runs on the calling thread; the worker's
// loop is never started.
#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/codes/ResultCodes.h"
#include "core/records/SocketMessageHeader.h"
#include "net/certificates/CertAccess.h"
#include "net/transport/DurItem.h"
#include "net/transport/DurThread.h"

namespace {

// Protection as an identity, so the fuzzer's bytes reach the opened-body path too.
class PlainCert : public net::CertAccess {
 public:
  int RunCertIf() override { return 0; }
  void DropLogin() override {}
  bool IsSigned() const override { return true; }
  uint64_t LastLoginTick() const override { return 1; }
  void ClearLastLoginTick() override {}
  int SignAndEnvelopeData(std::string_view body, std::string& out,
                          std::unique_ptr<net::CertExchange>& exchange) override {
    out.assign(body);
    exchange = std::make_unique<net::CertExchange>();
    return static_cast<int>(out.size()) + 1;
  }
  int DecryptAndVerifyData(std::string_view body, bool, const net::CertExchange* exchange,
                           std::string& out) override {
    if (!exchange)
      return 0;
    if (!body.empty() && body[0] == '!')
      return -1;  // a body that cannot be opened
    out.assign(body);
    return static_cast<int>(out.size());
  }
};

class FuzzThread : public net::CDurThread {
 public:
  explicit FuzzThread(const plat::WorkerKey& key) : CDurThread(key) {}
  using CDurThread::OnThreadMessage;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  static PlainCert cert;
  net::SetCertAccess(&cert);
  return 0;
}

// Input: [status][flags][piece size] then the body. Flags bit 0: the request is protected; bit 1: the
// reply is enveloped; bit 2: signed; bit 3: the rest is a whole raw frame (its own header and length).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3)
    return 0;
  const char status = static_cast<char>(data[0]);
  const uint8_t flags = data[1];
  const size_t piece = std::max<size_t>(1, data[2]);
  const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);

  std::string frame;
  if (flags & 8) {
    frame.assign(rest);
  } else {
    frame = "D1.10";
    frame += status;
    frame += "11111111N010000";
    frame += (flags & 4) ? 'T' : 'F';
    frame += (flags & 2) ? 'T' : 'F';
    frame += 'F';
    const uint32_t length = static_cast<uint32_t>(rest.size());
    for (int shift : {24, 16, 8, 0})
      frame += static_cast<char>(length >> shift);
    frame += rest;
  }

  plat::Worker<FuzzThread> thread;
  thread.Prepare(core::ServiceEndpoint{}, true);
  net::CDurItem request;
  request.m_strMsgCode = "N0100";
  request.m_bCrypt = (flags & 1) != 0;
  auto table = std::make_unique<core::CItemMsg>();
  core::CStringArrayA row;
  row.Add("P");
  table->AddRow(row);
  request.m_request.AddItem(std::move(table));
  thread.OnThreadMessage(plat::WM_DUR_SENDREQUEST, reinterpret_cast<plat::WParam>(&request), 0);
  for (size_t at = 0; at < frame.size(); at += piece)
    thread.OnData(frame.data() + at, std::min(piece, frame.size() - at));
  if (thread.CompletionEvent().Wait(0) == plat::WaitResult::Signaled &&
      thread.GetResult() == core::rc::kServerFailure)
    request.ParseServerError();
  return 0;
}
