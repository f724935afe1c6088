#pragma once
// Protected exchanges with the real certificate object: the test PKI installed in the program folder,
// a user certificate that the selection stand-in chooses and unlocks, and the fake service opening
// requests and sealing replies with the service's half of the same profile. The certificate object
// reads a fake clock, so a login's age moves only when a test says so.
#include "net/certificates/CertManager.h"
#include "platform/time/Clock.h"
#include "tests/net/NetFixture.h"
#include "tests/support/fakes/FakeCertSelector.h"
#include "tests/support/fakes/PeerProtection.h"

namespace nettest {

inline constexpr const char* kUserPassword = "pw-of-the-user";

class ProtectedNetTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    m_pki.InstallService(m_home.path(), true);
    m_pki.InstallUser(m_home.path() + "/NPKI", "user", m_pki.user, kUserPassword);
    ASSERT_TRUE(m_manager.DoInitialize(m_home.path()));
    m_manager.SetSearchRoots({{m_home.path() + "/NPKI", net::CertCandidate::Media::HardDisk}});
    m_window.tries = {{0, kUserPassword}};  // the user's one certificate
    m_manager.SetSelector(&m_window);
    net::SetCertAccess(&m_manager);
    m_service.SetProtection(&m_peer);
    core::CDurCfg cfg = *core::g_cfgDur.Get();
    cfg.m_nCertTime = 60;
    core::g_cfgDur.Publish(cfg);
  }

  // A reply sealed with the request's session key, signed by `signer` (the service when null) with the
  // digest `digest`, or not signed.
  tvxtest::Reply Sealed(tvxtest::Reply r, bool sign = true, const tvxtest::TestIdentity* signer = nullptr,
                        const std::string& digest = "SHA256") {
    r.transform = sign ? m_peer.Signed(signer, digest) : m_peer.Unsigned();
    r.signedFlag = sign ? 'T' : 'F';
    r.envelopedFlag = 'T';
    return r;
  }

  const tvxtest::TestPki& m_pki = tvxtest::TestPki::Get();
  plat::FakeClock m_certClock;
  net::CCertManager m_manager{m_certClock};
  tvxtest::FakeCertSelector m_window;
  tvxtest::PeerProtection m_peer{tvxtest::TestPki::Get().service};
};

}  // namespace nettest
