/*
 * Wraps OpenSSL for the accredited-certificate protocol: reading certificates and
 * password-protected private keys (including the older seedCBCWithSHA1 scheme), SEED-CBC, digests,
 * Base64 and the message profile. A request is a PKCS#7 signedAndEnveloped with SHA-256 signed
 * attributes and a fresh SEED content key RSA-encrypted to the recipient. A reply is a PKCS#7
 * encryptedData under that same key, optionally wrapping a signedData checked against the service
 * certificate. Each toolkit borrows a library context, kept per provider folder by a process-wide
 * registry that loads the default and legacy providers, and fetches its SEED ciphers from it; Open
 * must succeed first. Failures come back as CryptoStatus with a code and OpenSSL's queued error
 * text.
 */
#include "net/CryptoToolkit.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/Files.h"

namespace net {

namespace {

// The older private-key scheme of accredited certificates: seedCBCWithSHA1.
constexpr const char* kSeedCbcWithSha1Oid = "1.2.410.200004.1.15";
// A key file is the user's own, but its iteration count still must not stall the login.
constexpr long kMaxKeyIterations = 10'000'000;

// Turns an OpenSSL free function into a stateless unique_ptr deleter; each alias below ties a type
// to its own free function, so every early return releases what was built so far.
template <typename T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;
using X509SigPtr = std::unique_ptr<X509_SIG, Deleter<X509_SIG, X509_SIG_free>>;
using P8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Deleter<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using PbeParamPtr = std::unique_ptr<PBEPARAM, Deleter<PBEPARAM, PBEPARAM_free>>;
using ObjPtr = std::unique_ptr<ASN1_OBJECT, Deleter<ASN1_OBJECT, ASN1_OBJECT_free>>;

// sk_X509_free releases only the stack, not the certificates in it, so this owner suits stacks
// that borrow their certificates, such as the result of PKCS7_get0_signers or the untrusted list
// in ChainsTo.
struct X509StackFree {
  void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackFree>;

// What OpenSSL reported for the failed call (its queue is per thread), then cleared.
std::string OpenSslErrors() {
  // The whole queue is drained, entries joined with "; ", so a stale entry cannot be blamed on a
  // later failure.
  std::string text;
  unsigned long e;
  while ((e = ERR_get_error()) != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    if (!text.empty())
      text += "; ";
    text += buf;
  }
  return text;
}

// The OpenSSL detail is added in parentheses only when the queue held something; otherwise the
// text is `what` alone.
CryptoStatus Fail(int code, const std::string& what) {
  const std::string detail = OpenSslErrors();
  return CryptoStatus::Fail(code, detail.empty() ? what : what + " (" + detail + ")");
}

// Certificate and PrivateKey copies share one OpenSSL object through this; a pointer still owned
// by another structure must get X509_up_ref before being wrapped, as OpenEnvelope, OpenReply and
// VerifyDetached do.
std::shared_ptr<X509> ShareX509(X509* x) {
  return std::shared_ptr<X509>(x, X509_free);
}
std::shared_ptr<EVP_PKEY> ShareKey(EVP_PKEY* k) {
  return std::shared_ptr<EVP_PKEY>(k, EVP_PKEY_free);
}

// Empty for a null or unparsable time. ASN1_TIME_to_tm counts years from 1900 and months from 0,
// hence the offsets: tm_mon 0 prints as "01".
std::string FormatTime(const ASN1_TIME* t) {
  struct tm tm {};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
    return {};
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// One-line RFC 2253 form with ESC_MSB cleared, so bytes above 0x7F, such as UTF-8 Korean names,
// print as they are instead of as escapes; the memory BIO is not NUL-terminated, so its length is
// used.
std::string NameText(const X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
    return {};
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

// An empty result means the encoding failed; every caller treats empty output as an error.
std::string ToDer(PKCS7* p7) {
  unsigned char* der = nullptr;
  const int n = i2d_PKCS7(p7, &der);
  if (n <= 0)
    return {};
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  return out;
}

// The object is made in the toolkit's context before parsing, so d2i fills it in that context;
// sizes above LONG_MAX are refused before the cast to long, and any failure gives null.
Pkcs7Ptr FromDer(std::string_view der, OSSL_LIB_CTX* lib) {
  PKCS7* p7 = PKCS7_new_ex(lib, nullptr);
  if (!p7)
    return nullptr;
  auto* p = reinterpret_cast<const unsigned char*>(der.data());
  if (der.size() > static_cast<size_t>(LONG_MAX) || !d2i_PKCS7(&p7, &p, static_cast<long>(der.size()))) {
    PKCS7_free(p7);
    return nullptr;
  }
  return Pkcs7Ptr(p7);
}

// The profile's content cipher: SEED-CBC with its 16-byte IV as the algorithm's parameter.
bool SetSeedAlgorithm(X509_ALGOR* alg, const uint8_t* iv) {
  ASN1_OCTET_STRING* ivString = ASN1_OCTET_STRING_new();
  if (!ivString || !ASN1_OCTET_STRING_set(ivString, iv, static_cast<int>(CryptoToolkit::kSeedIvSize))) {
    ASN1_OCTET_STRING_free(ivString);
    return false;
  }
  // On success X509_ALGOR_set0 takes the octet string over, so it is freed here only on the
  // failure paths.
  if (!X509_ALGOR_set0(alg, OBJ_nid2obj(NID_seed_cbc), V_ASN1_OCTET_STRING, ivString)) {
    ASN1_OCTET_STRING_free(ivString);
    return false;
  }
  return true;
}

// Accepts only SEED-CBC whose parameter is an octet string of exactly kSeedIvSize bytes; on any
// other algorithm `iv` is left untouched and the result is false.
bool ReadSeedAlgorithm(const X509_ALGOR* alg, uint8_t* iv) {
  const ASN1_OBJECT* oid = nullptr;
  int paramType = 0;
  const void* param = nullptr;
  X509_ALGOR_get0(&oid, &paramType, &param, alg);
  if (OBJ_obj2nid(oid) != NID_seed_cbc || paramType != V_ASN1_OCTET_STRING)
    return false;
  const auto* ivString = static_cast<const ASN1_OCTET_STRING*>(param);
  if (ASN1_STRING_length(ivString) != static_cast<int>(CryptoToolkit::kSeedIvSize))
    return false;
  std::copy_n(ASN1_STRING_get0_data(ivString), CryptoToolkit::kSeedIvSize, iv);
  return true;
}

// The PKCS#7 identifier of a recipient or signer: issuer name and serial number must both match.
bool SameIssuerAndSerial(const PKCS7_ISSUER_AND_SERIAL* ias, X509* cert) {
  return X509_NAME_cmp(ias->issuer, X509_get_issuer_name(cert)) == 0 &&
         ASN1_INTEGER_cmp(ias->serial, X509_get0_serialNumber(cert)) == 0;
}

// Only SHA-256 itself, stricter than IsStrongDigest; OpenEnvelope demands it of the request's
// signer.
bool IsSha256(const X509_ALGOR* alg) {
  const ASN1_OBJECT* oid = nullptr;
  X509_ALGOR_get0(&oid, nullptr, nullptr, alg);
  return OBJ_obj2nid(oid) == NID_sha256;
}

// SHA-256 or a stronger digest of the SHA-2 or SHA-3 families.
bool IsStrongDigest(const X509_ALGOR* alg) {
  const ASN1_OBJECT* oid = nullptr;
  X509_ALGOR_get0(&oid, nullptr, nullptr, alg);
  switch (OBJ_obj2nid(oid)) {
    case NID_sha256:
    case NID_sha384:
    case NID_sha512:
    case NID_sha512_256:
    case NID_sha3_256:
    case NID_sha3_384:
    case NID_sha3_512:
      return true;
    default:
      return false;
  }
}

// Every signer of a signedData used SHA-256 or a stronger digest; the reason otherwise.
CryptoStatus StrongDigests(PKCS7* p7) {
  STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
  // Each signer's digest is checked; the first weak one fails with its short name, for example
  // "signed with a weak digest (SHA1); SHA-256 or stronger is required".
  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(signers); ++i) {
    const X509_ALGOR* alg = sk_PKCS7_SIGNER_INFO_value(signers, i)->digest_alg;
    if (!IsStrongDigest(alg)) {
      const ASN1_OBJECT* oid = nullptr;
      X509_ALGOR_get0(&oid, nullptr, nullptr, alg);
      return CryptoStatus::Fail(CryptoStatus::kSignatureError, std::string("signed with a weak digest (") +
                                                                   OBJ_nid2sn(OBJ_obj2nid(oid)) +
                                                                   "); SHA-256 or stronger is required");
    }
  }
  return CryptoStatus::Ok();
}

// A certificate meant for signing code: extended key usage codeSigning, and digitalSignature when it
// states a key usage.
bool IsCodeSigningCertificate(X509* cert) {
  // Without an extended-key-usage extension the certificate is refused; a missing key-usage
  // extension is accepted, but a present one must include digitalSignature.
  const uint32_t flags = X509_get_extension_flags(cert);
  if (!(flags & EXFLAG_XKUSAGE) || !(X509_get_extended_key_usage(cert) & XKU_CODE_SIGN))
    return false;
  return !(flags & EXFLAG_KUSAGE) || (X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE);
}

}  // namespace

// ---------------------------------------------------------------- certificates and keys

std::string Certificate::Der() const {
  // Empty when there is no certificate or encoding fails.
  if (!m_x509)
    return {};
  unsigned char* der = nullptr;
  const int n = i2d_X509(m_x509.get(), &der);
  if (n <= 0)
    return {};
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  return out;
}

std::string Certificate::Subject() const {
  return m_x509 ? NameText(X509_get_subject_name(m_x509.get())) : std::string();
}

std::string Certificate::Issuer() const {
  return m_x509 ? NameText(X509_get_issuer_name(m_x509.get())) : std::string();
}

std::string Certificate::NotBefore() const {
  return m_x509 ? FormatTime(X509_get0_notBefore(m_x509.get())) : std::string();
}

std::string Certificate::NotAfter() const {
  return m_x509 ? FormatTime(X509_get0_notAfter(m_x509.get())) : std::string();
}

// X509_cmp_time gives -1 when the certificate time is earlier than or equal to `t`, 1 when later
// and 0 on error, so the test holds only for notBefore <= t < notAfter; a time equal to notAfter,
// or an unreadable time, counts as invalid.
bool Certificate::IsValidAt(int64_t unixTime) const {
  if (!m_x509)
    return false;
  time_t t = static_cast<time_t>(unixTime);
  return X509_cmp_time(X509_get0_notBefore(m_x509.get()), &t) < 0 &&
         X509_cmp_time(X509_get0_notAfter(m_x509.get()), &t) > 0;
}

namespace {

// The first entry of the attribute (search starts after -1), converted to UTF-8; empty for an
// unknown short name such as a typo, a missing attribute or a failed conversion.
std::string NameField(const X509_NAME* name, const char* shortName) {
  const int nid = OBJ_sn2nid(shortName);
  if (!name || nid == NID_undef)
    return {};
  const int at = X509_NAME_get_index_by_NID(name, nid, -1);
  if (at < 0)
    return {};
  const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
  unsigned char* utf8 = nullptr;
  const int n = ASN1_STRING_to_UTF8(&utf8, value);
  if (n < 0)
    return {};
  std::string out(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
  OPENSSL_free(utf8);
  return out;
}

}  // namespace

std::string Certificate::SubjectField(const char* shortName) const {
  return m_x509 ? NameField(X509_get_subject_name(m_x509.get()), shortName) : std::string();
}

std::string Certificate::IssuerField(const char* shortName) const {
  return m_x509 ? NameField(X509_get_issuer_name(m_x509.get()), shortName) : std::string();
}

std::string Certificate::SerialNumber() const {
  if (!m_x509)
    return {};
  // BN_bn2hex gives upper-case hex digits without a prefix, with a leading "-" for a negative
  // serial; empty on any failure.
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(m_x509.get()), nullptr);
  if (!bn)
    return {};
  char* hex = BN_bn2hex(bn);
  std::string out = hex ? hex : "";
  OPENSSL_free(hex);
  BN_free(bn);
  return out;
}

uint32_t Certificate::KeyUsageBits() const {
  if (!m_x509)
    return 0;
  const uint32_t usage = X509_get_key_usage(m_x509.get());
  // The OpenSSL bits are translated to the class's own constants, so callers do not depend on
  // OpenSSL's bit layout: digitalSignature plus nonRepudiation yields kDigitalSignature |
  // kNonRepudiation; bits with no entry in the table are dropped.
  if (usage == UINT32_MAX)  // no key-usage extension
    return 0;
  static constexpr std::pair<uint32_t, uint32_t> kBits[] = {{KU_DIGITAL_SIGNATURE, kDigitalSignature},
                                                            {KU_NON_REPUDIATION, kNonRepudiation},
                                                            {KU_KEY_ENCIPHERMENT, kKeyEncipherment},
                                                            {KU_DATA_ENCIPHERMENT, kDataEncipherment},
                                                            {KU_KEY_AGREEMENT, kKeyAgreement},
                                                            {KU_KEY_CERT_SIGN, kKeyCertSign},
                                                            {KU_CRL_SIGN, kCrlSign}};
  uint32_t bits = 0;
  for (const auto& [openssl, ours] : kBits) {
    if (usage & openssl)
      bits |= ours;
  }
  return bits;
}

std::vector<std::string> Certificate::Policies() const {
  std::vector<std::string> out;
  if (!m_x509)
    return out;
  auto* policies = static_cast<CERTIFICATEPOLICIES*>(
      X509_get_ext_d2i(m_x509.get(), NID_certificate_policies, nullptr, nullptr));
  if (!policies)
    return out;
  for (int i = 0; i < sk_POLICYINFO_num(policies); ++i) {
    char oid[128];
    // The final 1 forces dotted numeric form; OBJ_obj2txt returns the full length even when it
    // truncates, so an OID of 128 characters or more is skipped rather than cut.
    const int n = OBJ_obj2txt(oid, sizeof oid, sk_POLICYINFO_value(policies, i)->policyid, 1);
    if (n > 0 && static_cast<size_t>(n) < sizeof oid)
      out.emplace_back(oid);
  }
  CERTIFICATEPOLICIES_free(policies);
  return out;
}

// Compares public keys, not whole certificates, so a certificate reissued over the same key counts
// as the same; false when either side is empty or has no readable key.
bool Certificate::SameKey(const Certificate& other) const {
  if (!m_x509 || !other.m_x509)
    return false;
  const EVP_PKEY* a = X509_get0_pubkey(m_x509.get());
  const EVP_PKEY* b = X509_get0_pubkey(other.m_x509.get());
  return a && b && EVP_PKEY_eq(a, b) == 1;
}

SessionKey::~SessionKey() {
  Clear();
}

// Copies exactly kSize bytes from `bytes`, which must hold that many.
void SessionKey::Set(const uint8_t* bytes) {
  std::copy_n(bytes, kSize, m_key.begin());
  m_bSet = true;
}

void SessionKey::Clear() {
  // OPENSSL_cleanse cannot be removed by the optimiser; Clear also runs from the destructor, so a
  // key never outlives its holder in memory.
  OPENSSL_cleanse(m_key.data(), m_key.size());
  m_bSet = false;
}

// Library contexts live as long as the process. OpenSSL keeps per-thread state in a context (the
// random generators of every thread that used it) and releases it when that thread ends, which for a
// worker thread can happen after its owner has already gone on; a context freed earlier would be used
// after its release. So one context per provider folder is made on first use and freed only at exit.
struct CryptoToolkit::Providers {
  OSSL_LIB_CTX* lib = nullptr;
  OSSL_PROVIDER* base = nullptr;
  OSSL_PROVIDER* legacy = nullptr;
  // Providers are unloaded before their context is freed; this runs only at process exit or when
  // Get drops a half-built entry.
  ~Providers() {
    if (legacy)
      OSSL_PROVIDER_unload(legacy);
    if (base)
      OSSL_PROVIDER_unload(base);
    OSSL_LIB_CTX_free(lib);
  }
};

namespace {

// One mutex guards the map; entries are never erased, so a pointer handed out stays valid until
// static destruction at exit.
class ContextRegistry {
 public:
  // The context for `modulesDir`, made when missing; null (with the reason) when it cannot be had.
  CryptoToolkit::Providers* Get(const std::string& modulesDir, std::string& error);

 private:
  std::mutex mu_;
  std::map<std::string, std::unique_ptr<CryptoToolkit::Providers>> contexts_;
};

ContextRegistry& Registry() {
  static ContextRegistry registry;
  return registry;
}

}  // namespace

CryptoToolkit::Providers* ContextRegistry::Get(const std::string& modulesDir, std::string& error) {
  std::lock_guard<std::mutex> g(mu_);
  // The lookup happens under the lock, so threads asking for the same folder share one context and
  // only one is ever made per folder.
  auto it = contexts_.find(modulesDir);
  if (it != contexts_.end())
    return it->second.get();
  auto p = std::make_unique<CryptoToolkit::Providers>();
  p->lib = OSSL_LIB_CTX_new();
  if (!p->lib) {
    error = "no library context";
    return nullptr;
  }
  // An empty folder keeps OpenSSL's built-in provider search path.
  if (!modulesDir.empty() && !OSSL_PROVIDER_set_default_search_path(p->lib, modulesDir.c_str())) {
    error = "bad provider folder " + modulesDir;
    return nullptr;
  }
  // Both are needed: default for RSA, digests and encodings, legacy for SEED.
  p->base = OSSL_PROVIDER_load(p->lib, "default");
  p->legacy = OSSL_PROVIDER_load(p->lib, "legacy");
  if (!p->base || !p->legacy) {
    error =
        std::string("cannot load the ") + (p->base ? "legacy" : "default") + " provider: " + OpenSslErrors();
    // Returning here destroys `p`, unloading whichever provider did load and freeing the context;
    // the failures above end the same way.
    return nullptr;  // not kept: a later try may find the provider
  }
  return contexts_.emplace(modulesDir, std::move(p)).first->second.get();
}

// The context is shared with other toolkits, but the fetched ciphers belong to this toolkit and
// its destructor frees them; on a failed fetch the half-made toolkit is destroyed on return, and
// `error` is written only on failure.
std::unique_ptr<CryptoToolkit> CryptoToolkit::Open(std::string& error, const std::string& modulesDir) {
  Providers* providers = Registry().Get(modulesDir, error);
  if (!providers)
    return nullptr;
  std::unique_ptr<CryptoToolkit> kit(new CryptoToolkit());
  kit->m_lib = providers->lib;
  kit->m_seedCbc = EVP_CIPHER_fetch(kit->m_lib, "SEED-CBC", nullptr);
  kit->m_seedEcb = EVP_CIPHER_fetch(kit->m_lib, "SEED-ECB", nullptr);
  if (!kit->m_seedCbc || !kit->m_seedEcb) {
    error = "no SEED cipher: " + OpenSslErrors();
    return nullptr;
  }
  return kit;
}

CryptoToolkit::~CryptoToolkit() {
  EVP_CIPHER_free(m_seedEcb);
  EVP_CIPHER_free(m_seedCbc);
}

CryptoStatus CryptoToolkit::ReadCert(const std::string& path, Certificate& out) const {
  // `out` is reset first, so a failure never leaves an earlier certificate behind.
  out = Certificate();
  const std::optional<std::string> bytes = plat::ReadWholeFile(path);
  if (!bytes)
    return CryptoStatus::Fail(CryptoStatus::kFileError, "cannot read the certificate " + path);
  return ParseCert(*bytes, out);
}

CryptoStatus CryptoToolkit::ParseCert(std::string_view bytes, Certificate& out) const {
  out = Certificate();
  X509* x = X509_new_ex(m_lib, nullptr);
  if (!x)
    return Fail(CryptoStatus::kCryptoError, "no memory for a certificate");
  auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // DER is tried first, then PEM into the same object; the DER error is cleared so it is not
  // reported for the PEM attempt. A file beginning "-----BEGIN CERTIFICATE-----" fails as DER and
  // parses as PEM; DER input above LONG_MAX is skipped and the PEM length is clamped to INT_MAX.
  if (bytes.size() <= static_cast<size_t>(LONG_MAX) && d2i_X509(&x, &p, static_cast<long>(bytes.size()))) {
    out.m_x509 = ShareX509(x);
    return CryptoStatus::Ok();
  }
  ERR_clear_error();
  BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX))));
  if (bio && PEM_read_bio_X509(bio.get(), &x, nullptr, nullptr)) {
    out.m_x509 = ShareX509(x);
    return CryptoStatus::Ok();
  }
  X509_free(x);
  return Fail(CryptoStatus::kFormatError, "not a certificate");
}

CryptoStatus CryptoToolkit::ReadPriKey(const std::string& path, const SecretString& password,
                                       PrivateKey& out) const {
  out = PrivateKey();
  const std::optional<std::string> bytes = plat::ReadWholeFile(path);
  if (!bytes)
    return CryptoStatus::Fail(CryptoStatus::kFileError, "cannot read the private key " + path);
  return ParsePriKey(*bytes, password, out);
}

// seedCBCWithSHA1 derivation: SHA-1 of password then salt, hashed again iterations-1 times; the
// key is the first key.size() bytes of the last digest and the IV the first iv.size() bytes of
// SHA-1 over its bytes 16 to 19. With an iteration count of 2048 that is 2048 hashes for the key
// and one for the IV.
void CryptoToolkit::DeriveSeedSha1(std::string_view password, std::string_view salt, int iterations,
                                   SeedKey& key, SeedIv& iv) {
  std::string input(password);
  input.append(salt);
  std::array<uint8_t, 20> dk = Sha1(input);
  // The password copy is wiped as soon as the first digest exists.
  OPENSSL_cleanse(input.data(), input.size());
  for (int i = 1; i < iterations; ++i)
    dk = Sha1(std::string_view(reinterpret_cast<const char*>(dk.data()), dk.size()));
  std::copy_n(dk.begin(), key.size(), key.begin());
  const std::array<uint8_t, 20> ivDigest =
      Sha1(std::string_view(reinterpret_cast<const char*>(dk.data()) + 16, 4));
  std::copy_n(ivDigest.begin(), iv.size(), iv.begin());
  OPENSSL_cleanse(dk.data(), dk.size());
}

CryptoStatus CryptoToolkit::DecryptSeedSha1Key(std::string_view der, const SecretString& password,
                                               std::string& pkcs8) const {
  auto* p = reinterpret_cast<const unsigned char*>(der.data());
  X509SigPtr sig(d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size())));
  if (!sig)
    return Fail(CryptoStatus::kFormatError, "not an encrypted private key");
  const X509_ALGOR* alg = nullptr;
  const ASN1_OCTET_STRING* encrypted = nullptr;
  X509_SIG_get0(sig.get(), &alg, &encrypted);
  // The parameters must be a SEQUENCE holding the PBE parameters (salt and iteration count).
  if (!alg->parameter || alg->parameter->type != V_ASN1_SEQUENCE)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "seedCBCWithSHA1 without parameters");
  PbeParamPtr pbe(
      static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), alg->parameter)));
  if (!pbe)
    return Fail(CryptoStatus::kFormatError, "bad seedCBCWithSHA1 parameters");
  // A missing count is taken as 1; ASN1_INTEGER_get returns -1 on error, which the range test also
  // refuses, so no hashing starts on a bad or huge count.
  const long iterations = pbe->iter ? ASN1_INTEGER_get(pbe->iter) : 1;
  if (iterations < 1 || iterations > kMaxKeyIterations)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "seedCBCWithSHA1 iteration count out of range");
  SeedKey key{};
  SeedIv iv{};
  DeriveSeedSha1(password.view(),
                 std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(pbe->salt)),
                                  static_cast<size_t>(ASN1_STRING_length(pbe->salt))),
                 static_cast<int>(iterations), key, iv);
  CryptoStatus st = SeedCbc(false,
                            std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(encrypted)),
                                             static_cast<size_t>(ASN1_STRING_length(encrypted))),
                            key.data(), iv.data(), pkcs8);
  // Key and IV are wiped whatever the outcome; a decryption failure here is almost always a wrong
  // password, so it is reported as one.
  OPENSSL_cleanse(key.data(), key.size());
  OPENSSL_cleanse(iv.data(), iv.size());
  if (!st.ok())
    return CryptoStatus::Fail(CryptoStatus::kPasswordError, "the password does not open the private key");
  return st;
}

CryptoStatus CryptoToolkit::ParsePriKey(std::string_view der, const SecretString& password,
                                        PrivateKey& out) const {
  out = PrivateKey();
  if (der.size() > static_cast<size_t>(LONG_MAX))
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "private key too long");
  auto* p = reinterpret_cast<const unsigned char*>(der.data());
  // The key file is an EncryptedPrivateKeyInfo; its algorithm OID picks the path below, and both
  // paths end in a PKCS8_PRIV_KEY_INFO turned into an EVP_PKEY in the toolkit's context.
  X509SigPtr sig(d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size())));
  if (!sig)
    return Fail(CryptoStatus::kFormatError, "not an encrypted private key");
  const X509_ALGOR* alg = nullptr;
  X509_SIG_get0(sig.get(), &alg, nullptr);
  const ASN1_OBJECT* oid = nullptr;
  X509_ALGOR_get0(&oid, nullptr, nullptr, alg);
  ObjPtr oldScheme(OBJ_txt2obj(kSeedCbcWithSha1Oid, 1));

  P8Ptr info;
  // If the OID text cannot be made, oldScheme is null and every key takes the PKCS8_decrypt_ex
  // path.
  if (oldScheme && OBJ_cmp(oid, oldScheme.get()) == 0) {
    std::string plain;
    CryptoStatus st = DecryptSeedSha1Key(der, password, plain);
    if (!st.ok())
      return st;
    auto* q = reinterpret_cast<const unsigned char*>(plain.data());
    // A wrong password passes the CBC padding check by chance about once in 256 tries; the
    // resulting garbage then fails this parse, which is why a parse failure is also reported as a
    // password error.
    info.reset(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &q, static_cast<long>(plain.size())));
    WipeString(plain);
    if (!info)
      return Fail(CryptoStatus::kPasswordError, "the password does not open the private key");
  } else {
    // PKCS8_decrypt_ex handles the other password schemes, such as PBES2, in the toolkit's
    // context.
    info.reset(
        PKCS8_decrypt_ex(sig.get(), password.data(), static_cast<int>(password.size()), m_lib, nullptr));
    if (!info)
      return Fail(CryptoStatus::kPasswordError, "the password does not open the private key");
  }
  EVP_PKEY* key = EVP_PKCS82PKEY_ex(info.get(), m_lib, nullptr);
  if (!key)
    return Fail(CryptoStatus::kFormatError, "unusable private key");
  out.m_key = ShareKey(key);
  return CryptoStatus::Ok();
}

bool CryptoToolkit::KeyMatches(const Certificate& cert, const PrivateKey& key) {
  if (!cert || !key)
    return false;
  // A mismatch leaves an entry in the error queue; it is cleared so a later Fail does not report
  // it.
  const bool match = X509_check_private_key(cert.get(), key.get()) == 1;
  ERR_clear_error();
  return match;
}

// ---------------------------------------------------------------- symmetric

CryptoStatus CryptoToolkit::SeedCbc(bool encrypt, std::string_view in, const uint8_t* key, const uint8_t* iv,
                                    std::string& out) const {
  out.clear();
  // The cap keeps the int casts and the padded length in range. Padding adds at most one IV-sized
  // block, and decryption never yields more than its input, so the buffer is in plus 16:
  // encrypting 20 bytes writes 16 in the update and 16 in the final, leaving 32.
  if (in.size() > static_cast<size_t>(INT_MAX) - 32)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "data too long");
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !EVP_CipherInit_ex2(ctx.get(), m_seedCbc, key, iv, encrypt ? 1 : 0, nullptr))
    return Fail(CryptoStatus::kCryptoError, "SEED-CBC set-up failed");
  out.resize(in.size() + kSeedIvSize);
  int n = 0, tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (!EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(in.data()),
                        static_cast<int>(in.size())) ||
      !EVP_CipherFinal_ex(ctx.get(), o + n, &tail)) {
    WipeString(out);
    // Failed decryption (wrong key or altered data, seen as bad padding) is reported as a
    // signature error, encryption failure as a crypto error; partial output is wiped first.
    return Fail(encrypt ? CryptoStatus::kCryptoError : CryptoStatus::kSignatureError,
                encrypt ? "SEED-CBC encryption failed" : "SEED-CBC decryption failed");
  }
  out.resize(static_cast<size_t>(n + tail));
  return CryptoStatus::Ok();
}

CryptoStatus CryptoToolkit::Encrypt(std::string_view in, const SeedKey& key, const SeedIv& iv,
                                    std::string& out) const {
  return SeedCbc(true, in, key.data(), iv.data(), out);
}

CryptoStatus CryptoToolkit::Decrypt(std::string_view in, const SeedKey& key, const SeedIv& iv,
                                    std::string& out) const {
  return SeedCbc(false, in, key.data(), iv.data(), out);
}

CryptoStatus CryptoToolkit::EncryptBlock(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]) const {
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  // One raw 16-byte block in SEED-ECB with padding off, so exactly 16 bytes come out; anything
  // else is a failure.
  if (!ctx || !EVP_EncryptInit_ex2(ctx.get(), m_seedEcb, key, nullptr, nullptr) ||
      !EVP_CIPHER_CTX_set_padding(ctx.get(), 0) || !EVP_EncryptUpdate(ctx.get(), out, &n, in, 16) || n != 16)
    return Fail(CryptoStatus::kCryptoError, "SEED block encryption failed");
  return CryptoStatus::Ok();
}

// ---------------------------------------------------------------- hashes and text

std::array<uint8_t, 32> CryptoToolkit::Sha256(std::string_view data) {
  std::array<uint8_t, 32> out{};
  unsigned n = 0;
  // Static: uses OpenSSL's default context, not the toolkit's.
  EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_sha256(), nullptr);
  return out;
}

std::array<uint8_t, 20> CryptoToolkit::Sha1(std::string_view data) {
  std::array<uint8_t, 20> out{};
  unsigned n = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_sha1(), nullptr);
  return out;
}

std::string CryptoToolkit::Base64Encode(std::string_view data) {
  // Four characters per started three bytes, plus one for the NUL that EVP_EncodeBlock writes: 5
  // bytes give a 9-byte buffer and 8 characters, with no line breaks.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

bool CryptoToolkit::Base64Decode(std::string_view text, std::string& out) {
  out.clear();
  // Strict: the length must be a multiple of 4 and empty input decodes to empty output.
  if (text.size() % 4 != 0 || text.size() > static_cast<size_t>(INT_MAX))
    return false;
  size_t padding = 0;
  // At most two trailing '=' count as padding; a third, or '=' anywhere earlier, fails the
  // alphabet check below.
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
    ++padding;
  for (size_t i = 0; i < text.size() - padding; ++i) {
    const char c = text[i];
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok)
      return false;
  }
  // EVP_DecodeBlock returns three bytes per four characters without subtracting padding, so the
  // padding count is removed after: an 8-character text ending in "==" decodes to 6 bytes and
  // keeps 4.
  out.resize(text.size() / 4 * 3 + 1);
  const int n =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) < padding) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(n) - padding);
  return true;
}

bool CryptoToolkit::RandomBytes(uint8_t* out, size_t n) {
  // Uses the default context; requests above INT_MAX are refused.
  return n <= static_cast<size_t>(INT_MAX) && RAND_bytes(out, static_cast<int>(n)) == 1;
}

std::string CryptoToolkit::Hex(const uint8_t* data, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    // High nibble first, lower-case: 0xA5 becomes "a5".
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0x0F];
  }
  return out;
}

// ---------------------------------------------------------------- the protection profile

CryptoStatus CryptoToolkit::SignAndEnvelope(std::string_view content, const Certificate& signer,
                                            const PrivateKey& key, const Certificate& recipient,
                                            std::string& out, SessionKey& session) const {
  // Outputs are cleared first, so a failure leaves neither a stale request nor a stale session
  // key.
  out.clear();
  session.Clear();
  if (!signer || !key)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "no signer certificate or key (not logged in)");
  if (!recipient)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "no recipient certificate");
  const EVP_PKEY* recipientKey = X509_get0_pubkey(recipient.get());
  // The content key is RSA-encrypted with PKCS#1 v1.5 padding below, so the recipient key must be
  // RSA.
  if (!recipientKey || !EVP_PKEY_is_a(recipientKey, "RSA"))
    return Fail(CryptoStatus::kFormatError, "the recipient certificate has no RSA key");

  Pkcs7Ptr p7(PKCS7_new_ex(m_lib, nullptr));
  if (!p7 || !PKCS7_set_type(p7.get(), NID_pkcs7_signedAndEnveloped))
    return Fail(CryptoStatus::kCryptoError, "cannot make a signedAndEnveloped structure");
  // SHA-256 signer; the signer's certificate is embedded so the receiver can find it by issuer and
  // serial.
  PKCS7_SIGNER_INFO* si = PKCS7_add_signature(p7.get(), signer.get(), key.get(), EVP_sha256());
  if (!si || !PKCS7_add_certificate(p7.get(), signer.get()))
    return Fail(CryptoStatus::kCryptoError, "cannot add the signer");
  PKCS7_RECIP_INFO* ri = PKCS7_add_recipient(p7.get(), recipient.get());
  if (!ri)
    return Fail(CryptoStatus::kCryptoError, "cannot add the recipient");

  // Signature over signed attributes that carry the content's digest.
  const std::array<uint8_t, 32> digest = Sha256(content);
  // The structure is built by hand, so the signed attributes are added here: contentType data, the
  // messageDigest computed above and the signing time (null means now); PKCS7_SIGNER_INFO_sign
  // then signs the DER of those attributes.
  if (!PKCS7_add_signed_attribute(si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data)) ||
      !PKCS7_add1_attrib_digest(si, digest.data(), static_cast<int>(digest.size())) ||
      !PKCS7_add0_attrib_signing_time(si, nullptr) || PKCS7_SIGNER_INFO_sign(si) != 1)
    return Fail(CryptoStatus::kCryptoError, "signing failed");

  // A fresh content-encryption key and IV; the key travels RSA-encrypted to the recipient.
  uint8_t cek[SessionKey::kSize];
  // The content key and IV come from the toolkit's context; the IV travels in clear as the
  // algorithm parameter.
  uint8_t iv[kSeedIvSize];
  if (RAND_bytes_ex(m_lib, cek, sizeof cek, 0) != 1 || RAND_bytes_ex(m_lib, iv, sizeof iv, 0) != 1)
    return Fail(CryptoStatus::kCryptoError, "no random bytes");
  // The session keeps the content key because the reply is encrypted under that same key and
  // OpenReply needs it.
  session.Set(cek);
  std::string encrypted;
  CryptoStatus st = SeedCbc(true, content, cek, iv, encrypted);
  if (!st.ok()) {
    OPENSSL_cleanse(cek, sizeof cek);
    session.Clear();
    return st;
  }
  // The encrypted content and its SEED-CBC algorithm are set directly on the structure's enc_data.
  PKCS7_ENC_CONTENT* ec = p7->d.signed_and_enveloped->enc_data;
  ec->enc_data = ASN1_OCTET_STRING_new();
  bool built = ec->enc_data && SetSeedAlgorithm(ec->algorithm, iv) &&
               ASN1_OCTET_STRING_set(ec->enc_data, reinterpret_cast<const unsigned char*>(encrypted.data()),
                                     static_cast<int>(encrypted.size()));

  // Two encrypt calls: the first, with no output, reports the length (the modulus size), the
  // second writes the encrypted key into the recipient info. The const_cast is needed because the
  // context constructor takes a non-const key.
  PkeyCtxPtr pctx(EVP_PKEY_CTX_new_from_pkey(m_lib, const_cast<EVP_PKEY*>(recipientKey), nullptr));
  size_t ekLength = 0;
  std::string ek;
  built = built && pctx && EVP_PKEY_encrypt_init(pctx.get()) == 1 &&
          EVP_PKEY_CTX_set_rsa_padding(pctx.get(), RSA_PKCS1_PADDING) == 1 &&
          EVP_PKEY_encrypt(pctx.get(), nullptr, &ekLength, cek, sizeof cek) == 1;
  if (built) {
    ek.resize(ekLength);
    built = EVP_PKEY_encrypt(pctx.get(), reinterpret_cast<unsigned char*>(ek.data()), &ekLength, cek,
                             sizeof cek) == 1 &&
            ASN1_STRING_set(ri->enc_key, ek.data(), static_cast<int>(ekLength));
  }
  // From here on the stack copy is wiped on every path, leaving the session as the only holder of
  // the key.
  OPENSSL_cleanse(cek, sizeof cek);
  if (!built) {
    session.Clear();
    return Fail(CryptoStatus::kCryptoError, "enveloping failed");
  }
  out = ToDer(p7.get());
  if (out.empty()) {
    session.Clear();
    return Fail(CryptoStatus::kCryptoError, "cannot encode the request");
  }
  return CryptoStatus::Ok();
}

CryptoStatus CryptoToolkit::OpenEnvelope(std::string_view der, const Certificate& recipient,
                                         const PrivateKey& key, std::string& content, Certificate& signer,
                                         SessionKey& session) const {
  // Outputs are reset so a failure leaves no stale content, signer or key.
  content.clear();
  signer = Certificate();
  session.Clear();
  Pkcs7Ptr p7 = FromDer(der, m_lib);
  if (!p7 || OBJ_obj2nid(p7->type) != NID_pkcs7_signedAndEnveloped || !p7->d.signed_and_enveloped)
    return Fail(CryptoStatus::kFormatError, "not a signedAndEnveloped structure");
  PKCS7_SIGN_ENVELOPE* sae = p7->d.signed_and_enveloped;

  PKCS7_RECIP_INFO* ri = nullptr;
  // If several recipient infos match, the last wins; none matching is a format error.
  for (int i = 0; i < sk_PKCS7_RECIP_INFO_num(sae->recipientinfo); ++i) {
    PKCS7_RECIP_INFO* candidate = sk_PKCS7_RECIP_INFO_value(sae->recipientinfo, i);
    if (SameIssuerAndSerial(candidate->issuer_and_serial, recipient.get()))
      ri = candidate;
  }
  if (!ri)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "not enveloped for this recipient");
  PkeyCtxPtr pctx(EVP_PKEY_CTX_new_from_pkey(m_lib, key.get(), nullptr));
  // 512 bytes hold the output of RSA keys up to 4096 bits; a decrypted key of any length but
  // SessionKey::kSize also fails as a key that does not open.
  uint8_t cek[512];
  size_t cekLength = sizeof cek;
  if (!pctx || EVP_PKEY_decrypt_init(pctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(pctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_decrypt(pctx.get(), cek, &cekLength, ASN1_STRING_get0_data(ri->enc_key),
                       static_cast<size_t>(ASN1_STRING_length(ri->enc_key))) != 1 ||
      cekLength != SessionKey::kSize) {
    OPENSSL_cleanse(cek, sizeof cek);
    return Fail(CryptoStatus::kSignatureError, "the content key does not open");
  }
  session.Set(cek);
  OPENSSL_cleanse(cek, sizeof cek);

  uint8_t iv[kSeedIvSize];
  PKCS7_ENC_CONTENT* ec = sae->enc_data;
  // The IV must come from a SEED-CBC parameter of exactly kSeedIvSize bytes.
  if (!ec || !ec->enc_data || !ReadSeedAlgorithm(ec->algorithm, iv))
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "content not encrypted with SEED-CBC");
  CryptoStatus st =
      SeedCbc(false,
              std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(ec->enc_data)),
                               static_cast<size_t>(ASN1_STRING_length(ec->enc_data))),
              session.data(), iv, content);
  if (!st.ok())
    return st;

  // Exactly one signer is accepted.
  if (sk_PKCS7_SIGNER_INFO_num(sae->signer_info) != 1)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "not exactly one signer");
  PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(sae->signer_info, 0);
  // The signer's certificate is looked up by issuer and serial among the certificates carried in
  // the envelope itself, and is handed back in `signer`.
  X509* cert =
      X509_find_by_issuer_and_serial(sae->cert, si->issuer_and_serial->issuer, si->issuer_and_serial->serial);
  if (!cert || !IsSha256(si->digest_alg))
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "signer certificate missing or digest not SHA-256");
  // A digest BIO over a null sink hashes the decrypted content with SHA-256; PKCS7_signatureVerify
  // compares that digest with the messageDigest attribute and checks the signature over the
  // attributes. Until BIO_push the sink has no owner, so it is freed by hand on failure; after the
  // push, freeing md frees both.
  BioPtr md(BIO_new(BIO_f_md()));
  BIO* sink = BIO_new(BIO_s_null());
  if (!md || !sink) {
    BIO_free(sink);
    return Fail(CryptoStatus::kCryptoError, "no memory");
  }
  BIO_set_md(md.get(), EVP_sha256());
  BIO_push(md.get(), sink);
  if (BIO_write(md.get(), content.data(), static_cast<int>(content.size())) !=
          static_cast<int>(content.size()) ||
      PKCS7_signatureVerify(md.get(), p7.get(), si, cert) != 1)
    return Fail(CryptoStatus::kSignatureError, "the request's signature does not verify");
  // The certificate belongs to p7, which is freed on return, so a reference is taken before
  // wrapping it.
  X509_up_ref(cert);
  signer.m_x509 = ShareX509(cert);
  return CryptoStatus::Ok();
}

CryptoStatus CryptoToolkit::SignedData(std::string_view content, const Certificate& signer,
                                       const PrivateKey& key, std::string_view digest, bool detached,
                                       std::string& out) const {
  out.clear();
  const std::string digestName(digest);
  // The digest is fetched by name in the toolkit's context, for example "SHA256"; an unknown name
  // fails.
  std::unique_ptr<EVP_MD, Deleter<EVP_MD, EVP_MD_free>> md(EVP_MD_fetch(m_lib, digestName.c_str(), nullptr));
  if (!md)
    return Fail(CryptoStatus::kCryptoError, "no digest " + digestName);
  // PKCS7_BINARY keeps line endings unchanged, PKCS7_NOSMIMECAP omits the capabilities attribute
  // and PKCS7_DETACHED leaves the content out of the result.
  const int flags = PKCS7_BINARY | PKCS7_NOSMIMECAP | (detached ? PKCS7_DETACHED : 0);
  BioPtr data(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
  // PKCS7_PARTIAL yields an empty structure, so the signer can be added with the chosen digest;
  // PKCS7_final then reads the data and signs.
  Pkcs7Ptr p7(PKCS7_sign_ex(nullptr, nullptr, nullptr, nullptr, flags | PKCS7_PARTIAL, m_lib, nullptr));
  if (!data || !p7 || !PKCS7_sign_add_signer(p7.get(), signer.get(), key.get(), md.get(), flags) ||
      PKCS7_final(p7.get(), data.get(), flags) != 1)
    return Fail(CryptoStatus::kCryptoError, "signing failed");
  out = ToDer(p7.get());
  return out.empty() ? Fail(CryptoStatus::kCryptoError, "cannot encode the signature") : CryptoStatus::Ok();
}

CryptoStatus CryptoToolkit::SealReply(std::string_view content, const SessionKey& session,
                                      const Certificate* signer, const PrivateKey* key, std::string& out,
                                      std::string_view digest) const {
  out.clear();
  // The session key must already be set, as OpenEnvelope leaves it.
  if (!session.IsSet())
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "no session key");
  std::string inner(content);
  // Signing needs both signer and key; the inner content is then an attached signedData, otherwise
  // the plain content.
  const bool sign = signer && key;
  if (sign) {
    CryptoStatus st = SignedData(content, *signer, *key, digest, false, inner);
    if (!st.ok())
      return CryptoStatus::Fail(st.code, "signing the reply failed: " + st.text);
  }
  uint8_t iv[kSeedIvSize];
  // Each reply gets a fresh IV under the session key.
  if (RAND_bytes_ex(m_lib, iv, sizeof iv, 0) != 1)
    return Fail(CryptoStatus::kCryptoError, "no random bytes");
  std::string encrypted;
  CryptoStatus st = SeedCbc(true, inner, session.data(), iv, encrypted);
  if (!st.ok())
    return st;
  Pkcs7Ptr p7(PKCS7_new_ex(m_lib, nullptr));
  if (!p7 || !PKCS7_set_type(p7.get(), NID_pkcs7_encrypted))
    return Fail(CryptoStatus::kCryptoError, "cannot make an encryptedData structure");
  PKCS7_ENC_CONTENT* ec = p7->d.encrypted->enc_data;
  if (sign) {
    // The content type is switched to signedData so OpenReply can tell a signed reply from a plain
    // one; the object from OBJ_nid2obj replaces the freed default.
    ASN1_OBJECT_free(ec->content_type);
    ec->content_type = OBJ_nid2obj(NID_pkcs7_signed);
  }
  ec->enc_data = ASN1_OCTET_STRING_new();
  if (!ec->enc_data || !SetSeedAlgorithm(ec->algorithm, iv) ||
      !ASN1_OCTET_STRING_set(ec->enc_data, reinterpret_cast<const unsigned char*>(encrypted.data()),
                             static_cast<int>(encrypted.size())))
    return Fail(CryptoStatus::kCryptoError, "cannot fill the encryptedData structure");
  out = ToDer(p7.get());
  return out.empty() ? Fail(CryptoStatus::kCryptoError, "cannot encode the reply") : CryptoStatus::Ok();
}

CryptoStatus CryptoToolkit::OpenReply(std::string_view der, const SessionKey& session, bool verify,
                                      const ServiceTrust& trust, std::string& content) const {
  content.clear();
  if (!session.IsSet())
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "no session key");
  Pkcs7Ptr p7 = FromDer(der, m_lib);
  // Only an encryptedData with an enc_data part is accepted.
  if (!p7 || OBJ_obj2nid(p7->type) != NID_pkcs7_encrypted || !p7->d.encrypted || !p7->d.encrypted->enc_data)
    return Fail(CryptoStatus::kFormatError, "not an encryptedData structure");
  PKCS7_ENC_CONTENT* ec = p7->d.encrypted->enc_data;
  uint8_t iv[kSeedIvSize];
  if (!ec->enc_data || !ReadSeedAlgorithm(ec->algorithm, iv))
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "reply not encrypted with SEED-CBC");
  std::string plain;
  CryptoStatus st =
      SeedCbc(false,
              std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(ec->enc_data)),
                               static_cast<size_t>(ASN1_STRING_length(ec->enc_data))),
              session.data(), iv, plain);
  if (!st.ok())
    return st;
  // Without verification the plaintext is returned as it is, signedData or not.
  if (!verify) {
    content = std::move(plain);
    return CryptoStatus::Ok();
  }

  Pkcs7Ptr signedData = FromDer(plain, m_lib);
  // Verification needs both the outer content type and the inner structure to be signedData, with
  // the content attached.
  if (OBJ_obj2nid(ec->content_type) != NID_pkcs7_signed || !signedData ||
      OBJ_obj2nid(signedData->type) != NID_pkcs7_signed || PKCS7_get_detached(signedData.get()))
    return Fail(CryptoStatus::kSignatureError, "the reply is not signed");
  BioPtr outBio(BIO_new(BIO_s_mem()));
  // PKCS7_NOVERIFY checks only the signature, not the certificate path; the signed content is
  // written to outBio and is returned only after the checks below pass.
  if (!outBio || PKCS7_verify(signedData.get(), nullptr, nullptr, nullptr, outBio.get(),
                              PKCS7_NOVERIFY | PKCS7_BINARY) != 1)
    return Fail(CryptoStatus::kSignatureError, "the reply's signature does not verify");
  if (CryptoStatus digests = StrongDigests(signedData.get()); !digests.ok())
    return CryptoStatus::Fail(digests.code, "reply " + digests.text);
  // The signers are borrowed from signedData, hence the stack-only owner and the up_ref before
  // wrapping.
  X509StackPtr signers(PKCS7_get0_signers(signedData.get(), nullptr, 0));
  if (!signers || sk_X509_num(signers.get()) != 1)
    return Fail(CryptoStatus::kTrustError, "not exactly one reply signer");
  X509* signerX509 = sk_X509_value(signers.get(), 0);
  X509_up_ref(signerX509);
  Certificate signer;
  signer.m_x509 = ShareX509(signerX509);
  // Both trust modes compare against the service certificate, so it must be present.
  if (!trust.service)
    return CryptoStatus::Fail(CryptoStatus::kTrustError, "no service certificate to check the reply signer");
  const bool sameKey = signer.SameKey(trust.service);
  // With an anchor, the signer must share the service certificate's key or its subject name
  // (covering a reissued certificate) and must chain to the anchor, with the reply's own
  // certificates as intermediates; validity is then checked by the chain check. Without an anchor,
  // the same key is required and validity at the current time is checked here.
  if (trust.anchor) {
    if (!sameKey &&
        X509_NAME_cmp(X509_get_subject_name(signer.get()), X509_get_subject_name(trust.service.get())) != 0)
      return CryptoStatus::Fail(CryptoStatus::kTrustError,
                                "reply signer " + signer.Subject() + " is not the service certificate");
    std::vector<Certificate> helpers;
    STACK_OF(X509)* certs = signedData->d.sign->cert;
    for (int i = 0; i < sk_X509_num(certs); ++i) {
      Certificate c;
      X509* x = sk_X509_value(certs, i);
      X509_up_ref(x);
      c.m_x509 = ShareX509(x);
      helpers.push_back(std::move(c));
    }
    CryptoStatus chain = ChainsTo(signer, trust.anchor, helpers);
    if (!chain.ok())
      return CryptoStatus::Fail(CryptoStatus::kTrustError,
                                "reply signer does not chain to the service CA: " + chain.text);
  } else if (!sameKey) {
    return CryptoStatus::Fail(CryptoStatus::kTrustError, "reply signer is not the service certificate");
  } else if (!signer.IsValidAt(static_cast<int64_t>(std::time(nullptr)))) {
    return CryptoStatus::Fail(
        CryptoStatus::kExpiredError,
        "reply signer is outside its validity period (until " + signer.NotAfter() + ")");
  }
  char* data = nullptr;
  // Reached only when every check passed; the memory BIO holds the verified signed content.
  const long n = BIO_get_mem_data(outBio.get(), &data);
  content.assign(data, static_cast<size_t>(n));
  return CryptoStatus::Ok();
}

// ---------------------------------------------------------------- detached signatures and chains

CryptoStatus CryptoToolkit::SignDetached(std::string_view content, const Certificate& signer,
                                         const PrivateKey& key, std::string& out,
                                         std::string_view digest) const {
  return SignedData(content, signer, key, digest, true, out);
}

CryptoStatus CryptoToolkit::VerifyDetached(std::string_view content, std::string_view signature,
                                           const Certificate& anchor) const {
  if (!anchor)
    return CryptoStatus::Fail(CryptoStatus::kTrustError, "no publisher certificate");
  Pkcs7Ptr p7 = FromDer(signature, m_lib);
  // Only an attached-free signedData is accepted, since the content travels separately.
  if (!p7 || OBJ_obj2nid(p7->type) != NID_pkcs7_signed || !PKCS7_get_detached(p7.get()))
    return Fail(CryptoStatus::kFormatError, "not a detached signature");
  BioPtr data(BIO_new_mem_buf(content.data(), static_cast<int>(std::min<size_t>(content.size(), INT_MAX))));
  // Content above INT_MAX is refused; PKCS7_NOVERIFY checks only the signature, and trust follows:
  // strong digests, exactly one signer, a code-signing certificate and a chain to `anchor` through
  // the signature's own certificates.
  if (!data || content.size() > static_cast<size_t>(INT_MAX) ||
      PKCS7_verify(p7.get(), nullptr, nullptr, data.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) != 1)
    return Fail(CryptoStatus::kSignatureError, "the signature does not verify");
  if (CryptoStatus digests = StrongDigests(p7.get()); !digests.ok())
    return digests;
  X509StackPtr signers(PKCS7_get0_signers(p7.get(), nullptr, 0));
  if (!signers || sk_X509_num(signers.get()) != 1)
    return Fail(CryptoStatus::kTrustError, "not exactly one signer");
  X509* x = sk_X509_value(signers.get(), 0);
  if (!IsCodeSigningCertificate(x))
    return CryptoStatus::Fail(CryptoStatus::kTrustError,
                              "the signer's certificate is not meant for code signing");
  X509_up_ref(x);
  Certificate signer;
  signer.m_x509 = ShareX509(x);
  std::vector<Certificate> helpers;
  STACK_OF(X509)* certs = p7->d.sign->cert;
  for (int i = 0; i < sk_X509_num(certs); ++i) {
    X509* c = sk_X509_value(certs, i);
    X509_up_ref(c);
    Certificate h;
    h.m_x509 = ShareX509(c);
    helpers.push_back(std::move(h));
  }
  return ChainsTo(signer, anchor, helpers);
}

CryptoStatus CryptoToolkit::ChainsTo(const Certificate& cert, const Certificate& anchor,
                                     const std::vector<Certificate>& intermediates) const {
  if (!cert || !anchor)
    return CryptoStatus::Fail(CryptoStatus::kTrustError, "no certificate to check");
  // The anchor is the only trusted certificate; intermediates go on an untrusted stack that
  // borrows them (no up_ref), which stays valid because the vector holds references for the whole
  // check.
  StorePtr store(X509_STORE_new());
  StoreCtxPtr ctx(X509_STORE_CTX_new_ex(m_lib, nullptr));
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  X509StackPtr untrustedOwner(untrusted);
  if (!store || !ctx || !untrusted || !X509_STORE_add_cert(store.get(), anchor.get()))
    return Fail(CryptoStatus::kCryptoError, "cannot set up the chain check");
  for (const Certificate& c : intermediates)
    sk_X509_push(untrusted, c.get());
  if (!X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), untrusted))
    return Fail(CryptoStatus::kCryptoError, "cannot set up the chain check");
  // The anchor may be an intermediate or the end certificate itself, not only a self-signed root.
  X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_PARTIAL_CHAIN);
  // The chain is checked at the current time; on failure the reason text comes from the verify
  // error, for example an expired or untrusted certificate.
  if (X509_verify_cert(ctx.get()) != 1) {
    const int err = X509_STORE_CTX_get_error(ctx.get());
    ERR_clear_error();
    return CryptoStatus::Fail(CryptoStatus::kTrustError, X509_verify_cert_error_string(err));
  }
  return CryptoStatus::Ok();
}

}  // namespace net
