/*
 * Wraps OpenSSL for the certificate layer. ContextRegistry builds one library context per provider
 * folder, with the default and legacy providers loaded. Open fetches the SEED ciphers from that
 * context into a toolkit that borrows it. Certificates and encrypted private keys are read from
 * DER or PEM into shared handles; the older seedCBCWithSHA1 key scheme is decrypted here by hand,
 * and other schemes go to PKCS8_decrypt_ex. The rest offers SEED-CBC and single-block SEED, SHA
 * digests, random bytes, detached PKCS#7 signing and verification, and a chain check against a
 * chosen anchor.
 */
#include "net/certificates/CryptoToolkit.h"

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

#include "net/certificates/OpenSslSupport.h"
#include "platform/files/Files.h"

namespace net {

using namespace ossl;

namespace {

// The older private-key scheme of accredited certificates: seedCBCWithSHA1.
constexpr const char* kSeedCbcWithSha1Oid = "1.2.410.200004.1.15";
// A key file is the user's own, but its iteration count still must not stall the login.
constexpr long kMaxKeyIterations = 10'000'000;

}  // namespace

// Library contexts live as long as the process. OpenSSL keeps per-thread state in a context (the
// random generators of every thread that used it) and releases it when that thread ends, which for a
// worker thread can happen after its owner has already gone on; a context freed earlier would be used
// after its release. So one context per provider folder is made on first use and freed only at exit.
struct CryptoToolkit::Providers {
  OSSL_LIB_CTX* lib = nullptr;
  OSSL_PROVIDER* base = nullptr;
  OSSL_PROVIDER* legacy = nullptr;
  // Also runs for a half-built entry that Get drops, unloading whichever of the two providers did
  // load.
  ~Providers() {
    if (legacy)
      OSSL_PROVIDER_unload(legacy);
    if (base)
      OSSL_PROVIDER_unload(base);
    OSSL_LIB_CTX_free(lib);
  }
};

namespace {

class ContextRegistry {
 public:
  // The context for `modulesDir`, made when missing; null (with the reason) when it cannot be had.
  CryptoToolkit::Providers* Get(const std::string& modulesDir, std::string& error);

 private:
  std::mutex m_mu;
  // Keyed by the provider folder; the empty key stands for OpenSSL's own search path.
  std::map<std::string, std::unique_ptr<CryptoToolkit::Providers>> m_contexts;
};

ContextRegistry& Registry() {
  static ContextRegistry registry;
  return registry;
}

}  // namespace

CryptoToolkit::Providers* ContextRegistry::Get(const std::string& modulesDir, std::string& error) {
  // Every caller of one folder shares one context, and the lock makes concurrent first uses build
  // it only once.
  std::lock_guard<std::mutex> g(m_mu);
  auto it = m_contexts.find(modulesDir);
  if (it != m_contexts.end())
    return it->second.get();
  auto p = std::make_unique<CryptoToolkit::Providers>();
  p->lib = OSSL_LIB_CTX_new();
  if (!p->lib) {
    error = "no library context";
    return nullptr;
  }
  // Only a given folder changes the search path; an empty one keeps the library's default.
  if (!modulesDir.empty() && !OSSL_PROVIDER_set_default_search_path(p->lib, modulesDir.c_str())) {
    error = "bad provider folder " + modulesDir;
    return nullptr;
  }
  p->base = OSSL_PROVIDER_load(p->lib, "default");
  p->legacy = OSSL_PROVIDER_load(p->lib, "legacy");
  if (!p->base || !p->legacy) {
    // Names the provider that failed. With the default provider loaded it must be legacy;
    // otherwise default is named, even if legacy failed too.
    error =
        std::string("cannot load the ") + (p->base ? "legacy" : "default") + " provider: " + OpenSslErrors();
    return nullptr;  // not kept: a later try may find the provider
  }
  return m_contexts.emplace(modulesDir, std::move(p)).first->second.get();
}

std::unique_ptr<CryptoToolkit> CryptoToolkit::Open(std::string& error, const std::string& modulesDir) {
  Providers* providers = Registry().Get(modulesDir, error);
  if (!providers)
    return nullptr;
  std::unique_ptr<CryptoToolkit> kit(new CryptoToolkit());
  // The toolkit only borrows the context. Its destructor frees the two ciphers and leaves the
  // context to the registry.
  kit->m_lib = providers->lib;
  kit->m_seedCbc = EVP_CIPHER_fetch(kit->m_lib, "SEED-CBC", nullptr);
  kit->m_seedEcb = EVP_CIPHER_fetch(kit->m_lib, "SEED-ECB", nullptr);
  // On a failed fetch the unique_ptr frees whichever cipher was fetched, since EVP_CIPHER_free
  // accepts null.
  if (!kit->m_seedCbc || !kit->m_seedEcb) {
    error = "no SEED cipher: " + OpenSslErrors();
    return nullptr;
  }
  return kit;
}

std::jthread CryptoToolkit::OpenAhead(const std::string& modulesDir) {
  // Builds the context on a background thread so a later Open finds it in the registry; the
  // jthread joins when the returned object is destroyed.
  return std::jthread([modulesDir] {
    std::string error;
    // The context and what it looked up stay for the process; the toolkit itself is not needed.
    Open(error, modulesDir);
  });
}

CryptoToolkit::~CryptoToolkit() {
  EVP_CIPHER_free(m_seedEcb);
  EVP_CIPHER_free(m_seedCbc);
}

CryptoStatus CryptoToolkit::ReadCert(const std::string& path, Certificate& out) const {
  out = Certificate();
  const std::optional<std::string> bytes = plat::ReadWholeFile(path);
  if (!bytes)
    return CryptoStatus::Fail(CryptoStatus::kFileError, "cannot read the certificate " + path);
  return ParseCert(*bytes, out);
}

CryptoStatus CryptoToolkit::ParseCert(std::string_view bytes, Certificate& out) const {
  out = Certificate();
  // The certificate is created in this toolkit's context; DER is tried first, then PEM.
  X509* x = X509_new_ex(m_lib, nullptr);
  if (!x)
    return Fail(CryptoStatus::kCryptoError, "no memory for a certificate");
  auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Inputs above LONG_MAX skip the DER try, because d2i takes a long length.
  if (bytes.size() <= static_cast<size_t>(LONG_MAX) && d2i_X509(&x, &p, static_cast<long>(bytes.size()))) {
    out.m_x509 = ShareX509(x);
    return CryptoStatus::Ok();
  }
  // The errors queued by the failed DER try are dropped so they are not left on the thread's
  // OpenSSL error queue.
  ERR_clear_error();
  // BIO_new_mem_buf takes an int length, so the size is clamped to INT_MAX.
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

void CryptoToolkit::DeriveSeedSha1(std::string_view password, std::string_view salt, int iterations,
                                   SeedKey& key, SeedIv& iv) {
  std::string input(password);
  input.append(salt);
  // The first round hashes the password followed by the salt.
  std::array<uint8_t, 20> dk = Sha1(input);
  // The concatenated password is wiped as soon as it is hashed.
  OPENSSL_cleanse(input.data(), input.size());
  // Each further round hashes the previous 20-byte digest, so iterations 1 means a single hash and
  // 3 means three in all.
  for (int i = 1; i < iterations; ++i)
    dk = Sha1(std::string_view(reinterpret_cast<const char*>(dk.data()), dk.size()));
  std::copy_n(dk.begin(), key.size(), key.begin());
  // The key is the digest's first bytes; the IV comes from the SHA-1 of the digest's last four
  // bytes (offsets 16 to 19).
  const std::array<uint8_t, 20> ivDigest =
      Sha1(std::string_view(reinterpret_cast<const char*>(dk.data()) + 16, 4));
  std::copy_n(ivDigest.begin(), iv.size(), iv.begin());
  OPENSSL_cleanse(dk.data(), dk.size());
}

CryptoStatus CryptoToolkit::DecryptSeedSha1Key(std::string_view der, const SecretString& password,
                                               std::string& pkcs8) const {
  auto* p = reinterpret_cast<const unsigned char*>(der.data());
  // ParsePriKey checks the size against LONG_MAX before calling here.
  X509SigPtr sig(d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size())));
  if (!sig)
    return Fail(CryptoStatus::kFormatError, "not an encrypted private key");
  const X509_ALGOR* alg = nullptr;
  const ASN1_OCTET_STRING* encrypted = nullptr;
  X509_SIG_get0(sig.get(), &alg, &encrypted);
  // The parameters must be a SEQUENCE before they are unpacked as PBEPARAM (salt and iteration
  // count).
  if (!alg->parameter || alg->parameter->type != V_ASN1_SEQUENCE)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "seedCBCWithSHA1 without parameters");
  PbeParamPtr pbe(
      static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), alg->parameter)));
  if (!pbe)
    return Fail(CryptoStatus::kFormatError, "bad seedCBCWithSHA1 parameters");
  // An absent count means 1. ASN1_INTEGER_get gives -1 for a value it cannot read, which the range
  // check refuses, and the upper bound keeps the cast to int exact.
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
  OPENSSL_cleanse(key.data(), key.size());
  OPENSSL_cleanse(iv.data(), iv.size());
  // Any decryption failure, bad padding included, is reported as a wrong password.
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
  X509SigPtr sig(d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size())));
  if (!sig)
    return Fail(CryptoStatus::kFormatError, "not an encrypted private key");
  const X509_ALGOR* alg = nullptr;
  X509_SIG_get0(sig.get(), &alg, nullptr);
  const ASN1_OBJECT* oid = nullptr;
  X509_ALGOR_get0(&oid, nullptr, nullptr, alg);
  // OBJ_txt2obj with 1 accepts only the dotted form. Should it fail, every key goes the
  // PKCS8_decrypt_ex way.
  ObjPtr oldScheme(OBJ_txt2obj(kSeedCbcWithSha1Oid, 1));

  P8Ptr info;
  if (oldScheme && OBJ_cmp(oid, oldScheme.get()) == 0) {
    std::string plain;
    CryptoStatus st = DecryptSeedSha1Key(der, password, plain);
    if (!st.ok())
      return st;
    auto* q = reinterpret_cast<const unsigned char*>(plain.data());
    info.reset(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &q, static_cast<long>(plain.size())));
    // The plain key is wiped before its parse result is checked, so it is wiped on both outcomes.
    WipeString(plain);
    // A wrong password can still leave valid-looking padding, so the decrypted bytes must also
    // parse as PKCS#8 before the password counts as right.
    if (!info)
      return Fail(CryptoStatus::kPasswordError, "the password does not open the private key");
  } else {
    info.reset(
        PKCS8_decrypt_ex(sig.get(), password.data(), static_cast<int>(password.size()), m_lib, nullptr));
    if (!info)
      return Fail(CryptoStatus::kPasswordError, "the password does not open the private key");
  }
  // The key is built in the same context. A failure here concerns the key material itself, not the
  // password.
  EVP_PKEY* key = EVP_PKCS82PKEY_ex(info.get(), m_lib, nullptr);
  if (!key)
    return Fail(CryptoStatus::kFormatError, "unusable private key");
  out.m_key = ShareKey(key);
  return CryptoStatus::Ok();
}

bool CryptoToolkit::KeyMatches(const Certificate& cert, const PrivateKey& key) {
  if (!cert || !key)
    return false;
  const bool match = X509_check_private_key(cert.get(), key.get()) == 1;
  // X509_check_private_key queues errors on a mismatch; they are cleared so later OpenSSL error
  // text is not mixed with them.
  ERR_clear_error();
  return match;
}

// ---------------------------------------------------------------- symmetric

CryptoStatus CryptoToolkit::SeedCbc(bool encrypt, std::string_view in, const uint8_t* key, const uint8_t* iv,
                                    std::string& out) const {
  out.clear();
  // The 32 bytes of margin keep the length plus padding within the int that EVP takes.
  if (in.size() > static_cast<size_t>(INT_MAX) - 32)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "data too long");
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !EVP_CipherInit_ex2(ctx.get(), m_seedCbc, key, iv, encrypt ? 1 : 0, nullptr))
    return Fail(CryptoStatus::kCryptoError, "SEED-CBC set-up failed");
  // The output has room for the input plus one block, the most that padding can add, since the IV
  // size equals the SEED block size.
  out.resize(in.size() + kSeedIvSize);
  int n = 0, tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (!EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(in.data()),
                        static_cast<int>(in.size())) ||
      !EVP_CipherFinal_ex(ctx.get(), o + n, &tail)) {
    // A failed run wipes what was already written, which on decryption may be partial plaintext.
    WipeString(out);
    return Fail(encrypt ? CryptoStatus::kCryptoError : CryptoStatus::kSignatureError,
                encrypt ? "SEED-CBC encryption failed" : "SEED-CBC decryption failed");
  }
  // The final size is what Update and Final wrote; for example, 20 bytes encrypted with padding
  // give 16 + 16 = 32.
  out.resize(static_cast<size_t>(n) + static_cast<size_t>(tail));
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
  // ECB with padding off encrypts exactly one 16-byte block, and n must come back as 16.
  if (!ctx || !EVP_EncryptInit_ex2(ctx.get(), m_seedEcb, key, nullptr, nullptr) ||
      !EVP_CIPHER_CTX_set_padding(ctx.get(), 0) || !EVP_EncryptUpdate(ctx.get(), out, &n, in, 16) || n != 16)
    return Fail(CryptoStatus::kCryptoError, "SEED block encryption failed");
  return CryptoStatus::Ok();
}

// ---------------------------------------------------------------- hashes and text

std::array<uint8_t, 32> CryptoToolkit::Sha256(std::string_view data) {
  std::array<uint8_t, 32> out{};
  unsigned n = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_sha256(), nullptr);
  return out;
}

std::array<uint8_t, 20> CryptoToolkit::Sha1(std::string_view data) {
  std::array<uint8_t, 20> out{};
  unsigned n = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_sha1(), nullptr);
  return out;
}

bool CryptoToolkit::RandomBytes(uint8_t* out, size_t n) {
  // RAND_bytes takes an int count, so a larger request fails rather than being cut short.
  return n <= static_cast<size_t>(INT_MAX) && RAND_bytes(out, static_cast<int>(n)) == 1;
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
  // Only a signedData without embedded content is taken, since the content comes separately.
  if (!p7 || OBJ_obj2nid(p7->type) != NID_pkcs7_signed || !PKCS7_get_detached(p7.get()))
    return Fail(CryptoStatus::kFormatError, "not a detached signature");
  BioPtr data(BIO_new_mem_buf(content.data(), static_cast<int>(std::min<size_t>(content.size(), INT_MAX))));
  // PKCS7_NOVERIFY checks the signature alone; trust in the signer is decided afterwards by
  // ChainsTo against the given anchor. PKCS7_BINARY leaves the content bytes unconverted.
  if (!data || content.size() > static_cast<size_t>(INT_MAX) ||
      PKCS7_verify(p7.get(), nullptr, nullptr, data.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) != 1)
    return Fail(CryptoStatus::kSignatureError, "the signature does not verify");
  if (CryptoStatus digests = StrongDigests(p7.get()); !digests.ok())
    return digests;
  X509StackPtr signers(PKCS7_get0_signers(p7.get(), nullptr, 0));
  // Exactly one signer is required, so the single chain check below covers the whole signature.
  if (!signers || sk_X509_num(signers.get()) != 1)
    return Fail(CryptoStatus::kTrustError, "not exactly one signer");
  X509* x = sk_X509_value(signers.get(), 0);
  if (!IsCodeSigningCertificate(x))
    return CryptoStatus::Fail(CryptoStatus::kTrustError,
                              "the signer's certificate is not meant for code signing");
  // The signer pointer is borrowed from the PKCS7 structure, so a reference is added before a
  // shared handle takes it; the loop below does the same for each bundled certificate.
  X509_up_ref(x);
  Certificate signer;
  signer.m_x509 = ShareX509(x);
  std::vector<Certificate> helpers;
  STACK_OF(X509)* certs = p7->d.sign->cert;
  // Certificates bundled with the signature serve only as intermediates; a path must still end at
  // the anchor.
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
  StorePtr store(X509_STORE_new());
  StoreCtxPtr ctx(X509_STORE_CTX_new_ex(m_lib, nullptr));
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  X509StackPtr untrustedOwner(untrusted);
  // The anchor is the store's only trusted certificate, and X509_STORE_add_cert takes its own
  // reference to it.
  if (!store || !ctx || !untrusted || !X509_STORE_add_cert(store.get(), anchor.get()))
    return Fail(CryptoStatus::kCryptoError, "cannot set up the chain check");
  for (const Certificate& c : intermediates)
    sk_X509_push(untrusted, c.get());
  if (!X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), untrusted))
    return Fail(CryptoStatus::kCryptoError, "cannot set up the chain check");
  // The anchor may be an intermediate or the end certificate itself, not only a self-signed root.
  X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_PARTIAL_CHAIN);
  if (X509_verify_cert(ctx.get()) != 1) {
    const int err = X509_STORE_CTX_get_error(ctx.get());
    ERR_clear_error();
    // The verifier's error code becomes the failure text, and the queued errors are cleared.
    return CryptoStatus::Fail(CryptoStatus::kTrustError, X509_verify_cert_error_string(err));
  }
  return CryptoStatus::Ok();
}

}  // namespace net
