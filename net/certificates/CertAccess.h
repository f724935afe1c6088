#pragma once
// What the transport needs of the certificate object: the login before a protected request, dropping
// the login when the server refuses it, and the protection of one message body (signing and
// enveloping a request, opening and verifying a reply). The certificate layer implements it; until
// one is installed, protected requests cannot be made (12004).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/errors/LoginHolder.h"

namespace net {

// What one protected exchange keeps from the signing of its request to the opening of its reply (the
// key the reply is encrypted with). Made by SignAndEnvelopeData, owned by the exchange, gone with it:
// two exchanges never share one.
class CertExchange {
 public:
  virtual ~CertExchange() = default;
};

// The login holder of the error table (LoginHolder), so a refusal of the server drops the login.
class CertAccess : public LoginHolder {
 public:
  // Logs in when no valid login exists (may open the certificate window); 0 or an error code.
  virtual int RunCertIf() = 0;
  // Forgets the login, so the next protected request logs in again.
  void DropLogin() override = 0;
  // Whether a login was made and not dropped since (the signed flag).
  virtual bool IsSigned() const = 0;
  // The tick count (plat::Clock::TickCount) of the last login; 0 when there is none.
  virtual uint64_t LastLoginTick() const = 0;
  // Forgets when the last login was made, so that the next RunCertIf finds a login due.
  virtual void ClearLastLoginTick() = 0;
  // Signs and envelopes `body` into `out`; the length of `out`, or a value below 1 on failure. The
  // exchange's secret goes to `exchange`. Called on the worker thread of the exchange.
  virtual int SignAndEnvelopeData(std::string_view body, std::string& out,
                                  std::unique_ptr<CertExchange>& exchange) = 0;
  // Opens an enveloped reply body of `exchange` into `out` and, with `verify`, checks its signer: a
  // negative value on failure, 0 when there is nothing to open it with (no exchange: the request was
  // not protected), else the length of `out`.
  virtual int DecryptAndVerifyData(std::string_view body, bool verify, const CertExchange* exchange,
                                   std::string& out) = 0;
};

// The certificate object of the process, or null; also the error table's login holder. Set once at
// start-up before any request runs and cleared only after every worker has ended.
void SetCertAccess(CertAccess* access);
CertAccess* GetCertAccess();

}  // namespace net
