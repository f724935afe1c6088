#pragma once
// Protected exchanges with the real certificate object: the test PKI installed in the program folder,
// a user certificate that the selection stand-in chooses and unlocks, and the fake service opening
// requests and sealing replies with the service's half of the same profile. The certificate object
// reads a fake clock, so a login's age moves only when a test says so.
#include "net/certificates/CertManager.h"
#include "platform/Clock.h"
#include "tests/net/NetFixture.h"
#include "tests/support/fakes/PeerProtection.h"

namespace nettest {

inline constexpr const char* kUserPassword = "pw-of-the-user";

// The selection window stand-in: chooses the first certificate and unlocks it with the password.
class AcceptFirst : public net::CertSelector {
 public:
  bool Choose(const std::vector<net::CertCandidate>&, const net::CertSelectorOptions&, const Unlock& unlock,
              size_t& chosen) override {
    chosen = 0;
    return unlock(0, net::SecretString(kUserPassword));
  }
};

class ProtectedNetTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    pki.InstallService(home.path(), true);
    pki.InstallUser(home.path() + "/NPKI", "user", pki.user, kUserPassword);
    ASSERT_TRUE(manager.DoInitialize(home.path()));
    manager.SetSearchRoots({{home.path() + "/NPKI", net::CertCandidate::Media::HardDisk}});
    manager.SetSelector(&window);
    net::SetCertAccess(&manager);
    service.SetProtection(&peer);
    core::CDurCfg cfg = *core::g_cfgDur.Get();
    cfg.m_nCertTime = 60;
    core::g_cfgDur.Publish(cfg);
  }

  // A reply sealed with the request's session key, signed by `signer` (the service when null) with the
  // digest `digest`, or not signed.
  tvxtest::Reply Sealed(tvxtest::Reply r, bool sign = true, const tvxtest::TestIdentity* signer = nullptr,
                        const std::string& digest = "SHA256") {
    r.transform = sign ? peer.Signed(signer, digest) : peer.Unsigned();
    r.signedFlag = sign ? 'T' : 'F';
    r.envelopedFlag = 'T';
    return r;
  }

  const tvxtest::TestPki& pki = tvxtest::TestPki::Get();
  plat::FakeClock certClock;
  net::CCertManager manager{certClock};
  AcceptFirst window;
  tvxtest::PeerProtection peer{tvxtest::TestPki::Get().service};
};

}  // namespace nettest
