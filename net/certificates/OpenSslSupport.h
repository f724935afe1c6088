/*
 * Helpers shared by the toolkit's OpenSSL code. Handle aliases pair each OpenSSL type with its
 * free function, so results are released on every return path, and Fail turns the thread's OpenSSL
 * error queue into a status text. ToDer and FromDer move PKCS#7 structures to and from bytes, the
 * latter creating the object in a given library context. SetSeedAlgorithm and ReadSeedAlgorithm
 * write and read the SEED-CBC identifier that carries the IV. The digest and certificate checks
 * are plain predicates over structures that have already been parsed.
 */
#pragma once
// What the crypto toolkit's files share on OpenSSL: owning handles, the error text of a failed call,
// PKCS#7 to and from DER, the profile's SEED algorithm identifier and the digest rules. Only the
// toolkit's own sources include it; no other file sees an OpenSSL type.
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

#include "platform/files/Files.h"

#include "net/certificates/CryptoToolkit.h"

namespace net::ossl {

// The free function is a template argument, so each handle is an ordinary unique_ptr with no
// deleter stored beside the pointer.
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

// sk_X509_free releases only the stack, not the certificates it holds.
struct X509StackFree {
  void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackFree>;

// What OpenSSL reported for the failed call (its queue is per thread), then cleared.
inline std::string OpenSslErrors() {
  std::string text;
  unsigned long e;
  // Draining the queue leaves it empty, so errors of this call do not show up in a later call's
  // text.
  while ((e = ERR_get_error()) != 0) {
    char buf[256];
    // Longer error strings are cut to the buffer.
    ERR_error_string_n(e, buf, sizeof buf);
    if (!text.empty())
      text += "; ";
    text += buf;
  }
  return text;
}

// Call straight after the failing OpenSSL call: its queued errors go in parentheses after `what`,
// and with none queued the text is `what` alone.
inline CryptoStatus Fail(int code, const std::string& what) {
  const std::string detail = OpenSslErrors();
  return CryptoStatus::Fail(code, detail.empty() ? what : what + " (" + detail + ")");
}

// The shared pointer takes ownership of `x` and calls X509_free when its last copy goes.
inline std::shared_ptr<X509> ShareX509(X509* x) {
  return std::shared_ptr<X509>(x, X509_free);
}
inline std::shared_ptr<EVP_PKEY> ShareKey(EVP_PKEY* k) {
  return std::shared_ptr<EVP_PKEY>(k, EVP_PKEY_free);
}

inline std::string FormatTime(const ASN1_TIME* t) {
  struct tm tm {};
  // Empty text for a null or unconvertible time.
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
    return {};
  char buf[80];
  // struct tm counts years from 1900 and months from 0, hence the two offsets.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

inline std::string NameText(const X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // RFC 2253 form with high-bit escaping turned off, so non-ASCII bytes in the name are printed as
  // they are; empty text on failure.
  if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
    return {};
  char* data = nullptr;
  // The memory BIO's data has no terminating NUL, so its length is taken from the call.
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

inline std::string ToDer(PKCS7* p7) {
  unsigned char* der = nullptr;
  // With a null output pointer the encoder allocates the buffer, which is copied and then freed
  // with OPENSSL_free.
  const int n = i2d_PKCS7(p7, &der);
  if (n <= 0)
    return {};
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  return out;
}

inline Pkcs7Ptr FromDer(std::string_view der, OSSL_LIB_CTX* lib) {
  // Created with `lib` first and handed to d2i_PKCS7 to be filled, instead of letting d2i create
  // the object itself.
  PKCS7* p7 = PKCS7_new_ex(lib, nullptr);
  if (!p7)
    return nullptr;
  auto* p = reinterpret_cast<const unsigned char*>(der.data());
  // The length check guards the cast to long that d2i takes.
  if (der.size() > static_cast<size_t>(LONG_MAX) || !d2i_PKCS7(&p7, &p, static_cast<long>(der.size()))) {
    PKCS7_free(p7);
    return nullptr;
  }
  return Pkcs7Ptr(p7);
}

// The profile's content cipher: SEED-CBC with its 16-byte IV as the algorithm's parameter.
inline bool SetSeedAlgorithm(X509_ALGOR* alg, const uint8_t* iv) {
  ASN1_OCTET_STRING* ivString = ASN1_OCTET_STRING_new();
  if (!ivString || !ASN1_OCTET_STRING_set(ivString, iv, static_cast<int>(CryptoToolkit::kSeedIvSize))) {
    ASN1_OCTET_STRING_free(ivString);
    return false;
  }
  // On success the algorithm owns ivString, so it is freed only on the failure paths.
  if (!X509_ALGOR_set0(alg, OBJ_nid2obj(NID_seed_cbc), V_ASN1_OCTET_STRING, ivString)) {
    ASN1_OCTET_STRING_free(ivString);
    return false;
  }
  return true;
}

inline bool ReadSeedAlgorithm(const X509_ALGOR* alg, uint8_t* iv) {
  const ASN1_OBJECT* oid = nullptr;
  int paramType = 0;
  const void* param = nullptr;
  X509_ALGOR_get0(&oid, &paramType, &param, alg);
  // Anything but SEED-CBC with an octet-string IV of exactly 16 bytes is refused, and `iv` is
  // written only on success.
  if (OBJ_obj2nid(oid) != NID_seed_cbc || paramType != V_ASN1_OCTET_STRING)
    return false;
  const auto* ivString = static_cast<const ASN1_OCTET_STRING*>(param);
  if (ASN1_STRING_length(ivString) != static_cast<int>(CryptoToolkit::kSeedIvSize))
    return false;
  std::copy_n(ASN1_STRING_get0_data(ivString), CryptoToolkit::kSeedIvSize, iv);
  return true;
}

// True when a PKCS#7 issuer-and-serial names this certificate: same issuer name and same serial
// number.
inline bool SameIssuerAndSerial(const PKCS7_ISSUER_AND_SERIAL* ias, X509* cert) {
  return X509_NAME_cmp(ias->issuer, X509_get_issuer_name(cert)) == 0 &&
         ASN1_INTEGER_cmp(ias->serial, X509_get0_serialNumber(cert)) == 0;
}

inline bool IsSha256(const X509_ALGOR* alg) {
  const ASN1_OBJECT* oid = nullptr;
  X509_ALGOR_get0(&oid, nullptr, nullptr, alg);
  // Exactly SHA-256; stronger digests are false here, unlike IsStrongDigest.
  return OBJ_obj2nid(oid) == NID_sha256;
}

// SHA-256 or a stronger digest of the SHA-2 or SHA-3 families.
inline bool IsStrongDigest(const X509_ALGOR* alg) {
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
    // SHA-1, SHA-224, SHA-512/224, MD5 and any unknown digest land here.
    default:
      return false;
  }
}

// Every signer of a signedData used SHA-256 or a stronger digest; the reason otherwise.
inline CryptoStatus StrongDigests(PKCS7* p7) {
  STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
  // With no signer infos the loop does not run and the check passes.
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
inline bool IsCodeSigningCertificate(X509* cert) {
  const uint32_t flags = X509_get_extension_flags(cert);
  if (!(flags & EXFLAG_XKUSAGE) || !(X509_get_extended_key_usage(cert) & XKU_CODE_SIGN))
    return false;
  // Without a key usage extension the extended key usage alone decides.
  return !(flags & EXFLAG_KUSAGE) || (X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE);
}

}  // namespace net::ossl
