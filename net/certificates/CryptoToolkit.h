#pragma once
// The crypto toolkit of the certificate layer, on OpenSSL 3: certificates and encrypted private keys
// read from disk, the protection profile of messages (a request signed and enveloped for the service,
// its reply encrypted with the request's session key and, as a rule, signed by the service; see
// docs/wire-protection.md), detached signatures of published files, SEED-CBC with a given key and IV,
// SHA-256 and SHA-1. Certificates and keys are in Certificate.h, the profile's session key and trust in
// ProtectionProfile.h, Base64 and hex in Encodings.h.
//
// A toolkit works in an OpenSSL library context of its own (not the process's default one) with the
// default and the legacy provider (SEED lives in the legacy one). Once opened it is never changed, so
// several threads may use one toolkit at the same time; everything a call makes belongs to that call. No
// OpenSSL type appears in this header.
//
// Every fallible call returns a CryptoStatus: code 0 for success, else one of the failure codes below
// with a text for the log. Texts never carry key material or passwords.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/certificates/Certificate.h"
#include "net/certificates/ProtectionProfile.h"
#include "net/certificates/SecretString.h"

struct ossl_lib_ctx_st;
struct evp_cipher_st;

namespace net {

struct CryptoStatus {
  // Failure codes (the toolkit's own, not codes of the error-code table).
  static constexpr int kOk = 0;
  static constexpr int kFileError = 1001;         // a file could not be read
  static constexpr int kFormatError = 1002;       // bytes that are not what the profile expects
  static constexpr int kPasswordError = 1003;     // the password does not open the private key
  static constexpr int kCryptoError = 1004;       // an operation of the library failed
  static constexpr int kSignatureError = 1005;    // a signature or a decryption did not check out
  static constexpr int kTrustError = 1006;        // a signer that is not the trusted one
  static constexpr int kExpiredError = 1007;      // a certificate outside its validity period now
  static constexpr int kAnchorMissing = 1008;     // a trust anchor is missing from the program folder
  static constexpr int kNotYetValidError = 1009;  // a certificate whose validity period has not begun

  int code = kOk;
  std::string text;
  bool ok() const { return code == kOk; }
  static CryptoStatus Ok() { return {}; }
  static CryptoStatus Fail(int code, std::string text) { return {code, std::move(text)}; }
};

class CryptoToolkit {
 public:
  static constexpr size_t kSeedKeySize = 16;
  static constexpr size_t kSeedIvSize = 16;
  using SeedKey = std::array<uint8_t, kSeedKeySize>;
  using SeedIv = std::array<uint8_t, kSeedIvSize>;

  // Opens a toolkit with its own library context and the default and legacy providers, looked for in
  // `modulesDir` (empty: OpenSSL's own module folder). Null, with the reason in `error`, when either
  // provider or the SEED cipher cannot be had.
  static std::unique_ptr<CryptoToolkit> Open(std::string& error, const std::string& modulesDir = {});
  // Does the costly part of a first Open (the providers loaded and set up, the ciphers looked up) on a
  // thread of its own, which ends when that is done. A program that opens the toolkit during its start
  // begins with this, so the work goes on beside the rest of its start; Open itself still reports
  // whatever fails.
  static std::jthread OpenAhead(const std::string& modulesDir = {});
  ~CryptoToolkit();
  CryptoToolkit(const CryptoToolkit&) = delete;
  CryptoToolkit& operator=(const CryptoToolkit&) = delete;

  // --- certificates and keys
  // A DER (or PEM) certificate file.
  CryptoStatus ReadCert(const std::string& path, Certificate& out) const;
  CryptoStatus ParseCert(std::string_view bytes, Certificate& out) const;
  // An encrypted PKCS#8 private key file ("signPri.key"): PBES2 (PBKDF2 with SEED-CBC or another
  // cipher OpenSSL knows) or the older seedCBCWithSHA1 scheme. A wrong password gives kPasswordError.
  CryptoStatus ReadPriKey(const std::string& path, const SecretString& password, PrivateKey& out) const;
  CryptoStatus ParsePriKey(std::string_view der, const SecretString& password, PrivateKey& out) const;
  // Whether the key is the private half of the certificate's public key.
  static bool KeyMatches(const Certificate& cert, const PrivateKey& key);

  // --- the message protection profile
  // Client: `content` signed by signer/key and enveloped for `recipient` (PKCS#7 signedAndEnveloped,
  // DER); `session` receives the content-encryption key.
  CryptoStatus SignAndEnvelope(std::string_view content, const Certificate& signer, const PrivateKey& key,
                               const Certificate& recipient, std::string& out, SessionKey& session) const;
  // Service: opens a request enveloped for recipient/key and checks its signature; the content, the
  // signer's certificate and the session key come out.
  CryptoStatus OpenEnvelope(std::string_view der, const Certificate& recipient, const PrivateKey& key,
                            std::string& content, Certificate& signer, SessionKey& session) const;
  // Service: a reply for the exchange of `session`: `content` encrypted (PKCS#7 encryptedData, SEED-CBC,
  // a fresh IV); when signer/key are given the encrypted content is a signedData of `content` with the
  // digest `digest` (an OpenSSL digest name).
  CryptoStatus SealReply(std::string_view content, const SessionKey& session, const Certificate* signer,
                         const PrivateKey* key, std::string& out, std::string_view digest = "SHA256") const;
  // Client: decrypts a reply with the exchange's session key and, with `verify`, checks that it is
  // signed by the service (see ServiceTrust) with SHA-256 or a stronger digest; the content comes out.
  CryptoStatus OpenReply(std::string_view der, const SessionKey& session, bool verify,
                         const ServiceTrust& trust, std::string& content) const;

  // --- detached signatures of published files
  // A detached PKCS#7 signedData of `content` (DER) with the digest `digest` (an OpenSSL digest name),
  // signer certificate included.
  CryptoStatus SignDetached(std::string_view content, const Certificate& signer, const PrivateKey& key,
                            std::string& out, std::string_view digest = "SHA256") const;
  // Checks a publisher's detached signature of `content`: one signer, SHA-256 or a stronger digest, a
  // certificate meant for code signing (extended key usage codeSigning, and digitalSignature when it
  // states a key usage) that chains to `anchor` (the anchor may also be the signer's own certificate).
  CryptoStatus VerifyDetached(std::string_view content, std::string_view signature,
                              const Certificate& anchor) const;
  // Whether `cert` chains to `anchor` (or is it), with `intermediates` as helpers.
  CryptoStatus ChainsTo(const Certificate& cert, const Certificate& anchor,
                        const std::vector<Certificate>& intermediates = {}) const;

  // --- symmetric encryption, SEED-CBC with PKCS#7 padding
  CryptoStatus Encrypt(std::string_view in, const SeedKey& key, const SeedIv& iv, std::string& out) const;
  CryptoStatus Decrypt(std::string_view in, const SeedKey& key, const SeedIv& iv, std::string& out) const;
  // One SEED block in ECB mode, for checking the cipher against its published vectors.
  CryptoStatus EncryptBlock(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]) const;

  // --- hashes and randomness (no provider of ours needed); Base64 and hex are in Encodings.h
  static std::array<uint8_t, 32> Sha256(std::string_view data);
  static std::array<uint8_t, 20> Sha1(std::string_view data);
  static bool RandomBytes(uint8_t* out, size_t n);

  // The older key scheme's derivation (PBKDF1 with SHA-1: key = the first 16 bytes of the derived
  // 20, IV = the first 16 bytes of SHA-1 of the last 4), exposed for checking.
  static void DeriveSeedSha1(std::string_view password, std::string_view salt, int iterations, SeedKey& key,
                             SeedIv& iv);

 public:
  struct Providers;  // a library context with its providers

 private:
  CryptoToolkit() = default;
  // A signedData of `content` by signer/key with the digest `digest`, the content left out when detached.
  CryptoStatus SignedData(std::string_view content, const Certificate& signer, const PrivateKey& key,
                          std::string_view digest, bool detached, std::string& out) const;
  CryptoStatus SeedCbc(bool encrypt, std::string_view in, const uint8_t* key, const uint8_t* iv,
                       std::string& out) const;
  CryptoStatus DecryptSeedSha1Key(std::string_view der, const SecretString& password,
                                  std::string& pkcs8) const;

  ossl_lib_ctx_st* m_lib = nullptr;  // shared, lives as long as the process
  evp_cipher_st* m_seedCbc = nullptr;
  evp_cipher_st* m_seedEcb = nullptr;
};

}  // namespace net
