#pragma once
// What the message protection profile works with (CryptoToolkit::SignAndEnvelope, OpenEnvelope,
// SealReply, OpenReply; see docs/wire-protection.md): the session key of one exchange and the trust a
// signed reply is checked against.
#include <array>
#include <cstddef>
#include <cstdint>

#include "net/certificates/Certificate.h"

namespace net {

// The content-encryption key of one request: the service encrypts its reply with it. Wiped when it
// goes away.
class SessionKey {
 public:
  static constexpr size_t kSize = 16;
  SessionKey() = default;
  SessionKey(const SessionKey&) = default;
  SessionKey& operator=(const SessionKey&) = default;
  ~SessionKey();
  bool IsSet() const { return m_bSet; }
  const uint8_t* data() const { return m_key.data(); }
  void Set(const uint8_t* bytes);
  void Clear();

 private:
  std::array<uint8_t, kSize> m_key{};
  bool m_bSet = false;
};

// What a signed reply's signer is checked against: it must be the service's own certificate. With
// `anchor` it must chain to it and carry the key or the subject name of `service` (a renewed service
// certificate keeps its name); without, it must carry the key of `service` and be valid now.
struct ServiceTrust {
  Certificate anchor;   // ServiceCA.der, when present
  Certificate service;  // ViViru.der
};

}  // namespace net
