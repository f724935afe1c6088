#pragma once
// Certificates and private keys as the crypto toolkit reads them (CryptoToolkit::ReadCert,
// ReadPriKey): shared handles that are never changed, so copies may go to any thread. No OpenSSL type
// appears here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct x509_st;
struct evp_pkey_st;

namespace net {

class CryptoToolkit;

// An X.509 certificate (shared, never changed).
class Certificate {
 public:
  Certificate() = default;
  explicit operator bool() const { return m_x509 != nullptr; }
  std::string Der() const;
  // One-line names (RFC 2253 order), UTF-8.
  std::string Subject() const;
  std::string Issuer() const;
  // Validity bounds as "YYYY-MM-DD HH:MM:SS" (UTC).
  std::string NotBefore() const;
  std::string NotAfter() const;
  // Whether `unixTime` lies inside the validity period, and whether it lies before its start (a
  // certificate issued for later, or a computer clock behind).
  bool IsValidAt(int64_t unixTime) const;
  bool IsNotYetValidAt(int64_t unixTime) const;
  // The first value of one attribute of the subject or the issuer (by its short name: "CN", "O",
  // "OU"), UTF-8; empty when the name has none.
  std::string SubjectField(const char* shortName) const;
  std::string IssuerField(const char* shortName) const;
  // The serial number in upper-case hex.
  std::string SerialNumber() const;
  // The key-usage extension as KeyUsage bits; 0 when the certificate has none.
  enum KeyUsage : uint32_t {
    kDigitalSignature = 1u << 0,
    kNonRepudiation = 1u << 1,
    kKeyEncipherment = 1u << 2,
    kDataEncipherment = 1u << 3,
    kKeyAgreement = 1u << 4,
    kKeyCertSign = 1u << 5,
    kCrlSign = 1u << 6
  };
  uint32_t KeyUsageBits() const;
  // The certificate policies, as dotted object identifiers, in the certificate's order.
  std::vector<std::string> Policies() const;
  // Same public key as `other`.
  bool SameKey(const Certificate& other) const;
  x509_st* get() const { return m_x509.get(); }

 private:
  friend class CryptoToolkit;
  std::shared_ptr<x509_st> m_x509;
};

// A private key (shared, never changed); freed by OpenSSL, which clears key material on release.
class PrivateKey {
 public:
  PrivateKey() = default;
  explicit operator bool() const { return m_key != nullptr; }
  evp_pkey_st* get() const { return m_key.get(); }

 private:
  friend class CryptoToolkit;
  std::shared_ptr<evp_pkey_st> m_key;
};

}  // namespace net
