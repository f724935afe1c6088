#pragma once
// What the transport needs of the certificate object: the login before a protected request, dropping
// the login when the server refuses it, and the protection of one message body (signing and
// enveloping a request, opening and verifying a reply). The certificate layer implements it; until
// one is installed, protected requests cannot be made (12004).
#include <string>
#include <string_view>

namespace net {

class CertAccess {
 public:
  virtual ~CertAccess() = default;
  // Logs in when no valid login exists (may open the certificate window); 0 or an error code.
  virtual int RunCertIf() = 0;
  // Forgets the login, so the next protected request logs in again.
  virtual void DropLogin() = 0;
  // Signs and envelopes `body` into `out`; the length of `out`, or a value below 1 on failure.
  // Called on the worker thread of the exchange; state belongs to the one call.
  virtual int SignAndEnvelopeData(std::string_view body, std::string& out) = 0;
  // Opens an enveloped reply body into `out` and, with `verify`, checks its signer: a negative value
  // on failure, else the length of `out`.
  virtual int DecryptAndVerifyData(std::string_view body, bool verify, std::string& out) = 0;
};

// The certificate object of the process, or null. Set once at start-up before any request runs and
// cleared only after every worker has ended.
void SetCertAccess(CertAccess* access);
CertAccess* GetCertAccess();

}  // namespace net
