#pragma once
// The certificate object for tests that do not need the real one: a login state the test sets and a
// visible protection, "SEALED:" + body (the fake service's half of it is FakeCertPeer). It counts the
// logins and dropped logins it was asked for.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/certificates/CertAccess.h"

namespace tvxtest {

class FakeCert : public net::CertAccess {
 public:
  static constexpr std::string_view kSeal = "SEALED:";

  int RunCertIf() override {
    ++logins;
    return loginAnswer;
  }
  void DropLogin() override {
    ++drops;
    signedIn = false;
  }
  bool IsSigned() const override { return signedIn; }
  uint64_t LastLoginTick() const override { return loginTick; }
  void ClearLastLoginTick() override { loginTick = 0; }
  int SignAndEnvelopeData(std::string_view body, std::string& out,
                          std::unique_ptr<net::CertExchange>& exchange) override {
    if (!seals)
      return 0;
    out = std::string(kSeal) + std::string(body);
    exchange = std::make_unique<net::CertExchange>();
    return static_cast<int>(out.size());
  }
  int DecryptAndVerifyData(std::string_view body, bool verify, const net::CertExchange* exchange,
                           std::string& out) override {
    lastVerify = verify;
    if (!exchange)
      return 0;
    if (body.substr(0, kSeal.size()) != kSeal)
      return -1;
    out = std::string(body.substr(kSeal.size()));
    return static_cast<int>(out.size());
  }

  int loginAnswer = 0;      // what RunCertIf answers
  bool signedIn = false;    // IsSigned, until DropLogin
  uint64_t loginTick = 0;   // LastLoginTick, until ClearLastLoginTick
  bool seals = true;        // false: signing fails
  int logins = 0;           // RunCertIf calls
  int drops = 0;            // DropLogin calls
  bool lastVerify = false;  // whether the last reply opened was to be verified
};

}  // namespace tvxtest
