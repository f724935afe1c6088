#pragma once
// The fake service's half of FakeCert's protection: opens the requests it sealed, seals replies.
#include <string>

#include "tests/support/fakes/FakeCert.h"
#include "tests/support/fakes/FakeService.h"

namespace tvxtest {

class FakeCertPeer : public FakeProtection {
 public:
  void Open(ReceivedMessage& msg) override {
    if (msg.envelopedFlag != 'T' || msg.body.rfind(FakeCert::kSeal, 0) != 0)
      return;
    msg.sealedBody = msg.body;
    msg.body = msg.body.substr(FakeCert::kSeal.size());
    msg.tables = DecodeBody(msg.body);
    msg.opened = true;
  }
  // A reply transform: the body sealed.
  static std::string Seal(const ReceivedMessage&, std::string body) {
    return std::string(FakeCert::kSeal) + body;
  }
  // `reply` enveloped and sealed.
  static Reply Sealed(Reply reply) {
    reply.envelopedFlag = 'T';
    reply.transform = &Seal;
    return reply;
  }
};

}  // namespace tvxtest
