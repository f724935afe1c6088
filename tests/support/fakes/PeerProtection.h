#pragma once
// The service's half of the message protection profile for the fake service, built from the same
// toolkit as the program's half: it opens a request enveloped for the service's certificate, checks
// its signature (and that the signer chains to the user CA), and seals replies with the request's
// session key, signed by the service or by any other identity a test chooses.
#include <functional>
#include <string>

#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/TestPki.h"

namespace tvxtest {

class PeerProtection : public FakeProtection {
 public:
  using Transform = std::function<std::string(const ReceivedMessage&, std::string body)>;

  // Opens requests for `recipient` (normally the PKI's service identity).
  explicit PeerProtection(const TestIdentity& recipient);
  void Open(ReceivedMessage& msg) override;

  // Reply transforms (Reply::transform): the body encrypted with the request's session key, signed by
  // `signer` (the service when null) with the digest `digest`, or not signed.
  Transform Signed(const TestIdentity* signer = nullptr, const std::string& digest = "SHA256") const;
  Transform Unsigned() const;

 private:
  const TestIdentity& m_recipient;
};

}  // namespace tvxtest
