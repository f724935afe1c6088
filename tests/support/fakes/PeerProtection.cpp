/*
 * Implements the service side of message protection. Open decrypts and verifies each request and
 * keeps its session key on the message. The reply transforms from Signed and Unsigned later use
 * that key to seal the reply body.
 */
#include "tests/support/fakes/PeerProtection.h"

namespace tvxtest {

PeerProtection::PeerProtection(const TestIdentity& recipient) : m_recipient(recipient) {}

void PeerProtection::Open(ReceivedMessage& msg) {
  const TestPki& pki = TestPki::Get();
  std::string content;
  net::Certificate signer;
  net::SessionKey session;
  const net::CryptoStatus st =
      pki.Toolkit().OpenEnvelope(msg.sealedBody, m_recipient.cert, m_recipient.key, content, signer, session);
  // A failed envelope, or a signer that does not chain to the user CA, leaves the message
  // untouched, so it stays unopened.
  if (!st.ok() || !pki.Toolkit().ChainsTo(signer, pki.userCa.cert).ok())
    return;
  msg.opened = true;
  msg.body = std::move(content);
  msg.signerSubject = signer.Subject();
  msg.sessionKey.assign(reinterpret_cast<const char*>(session.data()), net::SessionKey::kSize);
}

namespace {

std::string Seal(const ReceivedMessage& msg, const std::string& body, const TestIdentity* signer,
                 const std::string& digest = "SHA256") {
  net::SessionKey session;
  // Without a session key from Open, the reply body becomes the literal text "no session".
  if (msg.sessionKey.size() != net::SessionKey::kSize)
    return "no session";
  session.Set(reinterpret_cast<const uint8_t*>(msg.sessionKey.data()));
  std::string out;
  TestPki::Get().Toolkit().SealReply(body, session, signer ? &signer->cert : nullptr,
                                     signer ? &signer->key : nullptr, out, digest);
  return out;
}

}  // namespace

PeerProtection::Transform PeerProtection::Signed(const TestIdentity* signer,
                                                 const std::string& digest) const {
  // The transform keeps a pointer, so the identity must outlive it.
  const TestIdentity* who = signer ? signer : &m_recipient;
  return [who, digest](const ReceivedMessage& msg, std::string body) {
    return Seal(msg, body, who, digest);
  };
}

PeerProtection::Transform PeerProtection::Unsigned() const {
  return [](const ReceivedMessage& msg, std::string body) {
    return Seal(msg, body, nullptr);
  };
}

}  // namespace tvxtest
