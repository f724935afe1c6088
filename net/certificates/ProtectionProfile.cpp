/*
 * Builds and opens the PKCS#7 messages of one request-reply exchange through OpenSSL.
 * SignAndEnvelope signs a request, encrypts it with a fresh content key and wraps that key for the
 * recipient's RSA key. OpenEnvelope does the reverse on the receiving side and recovers the same
 * key. SealReply encrypts a reply with that key, optionally as SignedData first, and OpenReply
 * decrypts it and can check its signer against a ServiceTrust. The SessionKey is the state they
 * share: SealReply and OpenReply refuse to work until SignAndEnvelope or OpenEnvelope has set it.
 */
#include "net/certificates/ProtectionProfile.h"

#include "net/certificates/OpenSslSupport.h"

namespace net {

using namespace ossl;

// Wiping on destruction means a copied SessionKey is wiped separately when each copy goes away.
SessionKey::~SessionKey() {
  Clear();
}

// Copies exactly kSize bytes, so `bytes` must point to at least that many.
void SessionKey::Set(const uint8_t* bytes) {
  std::copy_n(bytes, kSize, m_key.begin());
  m_bSet = true;
}

void SessionKey::Clear() {
  // OPENSSL_cleanse is used because a plain memset on memory about to be dropped may be optimised
  // away.
  OPENSSL_cleanse(m_key.data(), m_key.size());
  m_bSet = false;
}

CryptoStatus CryptoToolkit::SignAndEnvelope(std::string_view content, const Certificate& signer,
                                            const PrivateKey& key, const Certificate& recipient,
                                            std::string& out, SessionKey& session) const {
  // Outputs are emptied on entry. Every failure below the key's creation clears `session` again,
  // so a failed call never hands out a key.
  out.clear();
  session.Clear();
  if (!signer || !key)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "no signer certificate or key (not logged in)");
  if (!recipient)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "no recipient certificate");
  // The public key is borrowed from the certificate, not owned, and is only read.
  const EVP_PKEY* recipientKey = X509_get0_pubkey(recipient.get());
  if (!recipientKey || !EVP_PKEY_is_a(recipientKey, "RSA"))
    return Fail(CryptoStatus::kFormatError, "the recipient certificate has no RSA key");

  // Pkcs7Ptr frees the structure on every return path, including the early failures.
  Pkcs7Ptr p7(PKCS7_new_ex(m_lib, nullptr));
  if (!p7 || !PKCS7_set_type(p7.get(), NID_pkcs7_signedAndEnveloped))
    return Fail(CryptoStatus::kCryptoError, "cannot make a signedAndEnveloped structure");
  // The signer certificate is also embedded so that OpenEnvelope can find it by issuer and serial
  // among the message's certificates.
  PKCS7_SIGNER_INFO* si = PKCS7_add_signature(p7.get(), signer.get(), key.get(), EVP_sha256());
  if (!si || !PKCS7_add_certificate(p7.get(), signer.get()))
    return Fail(CryptoStatus::kCryptoError, "cannot add the signer");
  PKCS7_RECIP_INFO* ri = PKCS7_add_recipient(p7.get(), recipient.get());
  if (!ri)
    return Fail(CryptoStatus::kCryptoError, "cannot add the recipient");

  // Signature over signed attributes that carry the content's digest.
  const std::array<uint8_t, 32> digest = Sha256(content);
  // The content is never streamed through the PKCS7 BIO, so the messageDigest attribute is filled
  // by hand from the SHA-256 computed above. A null time in PKCS7_add0_attrib_signing_time means
  // the current time.
  if (!PKCS7_add_signed_attribute(si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data)) ||
      !PKCS7_add1_attrib_digest(si, digest.data(), static_cast<int>(digest.size())) ||
      !PKCS7_add0_attrib_signing_time(si, nullptr) || PKCS7_SIGNER_INFO_sign(si) != 1)
    return Fail(CryptoStatus::kCryptoError, "signing failed");

  // A fresh content-encryption key and IV; the key travels RSA-encrypted to the recipient.
  uint8_t cek[SessionKey::kSize];
  uint8_t iv[kSeedIvSize];
  // Both key and IV come from the library context m_lib. The IV is fresh for each message.
  if (RAND_bytes_ex(m_lib, cek, sizeof cek, 0) != 1 || RAND_bytes_ex(m_lib, iv, sizeof iv, 0) != 1)
    return Fail(CryptoStatus::kCryptoError, "no random bytes");
  // The key is stored before encryption so the caller can decrypt the reply, and it is cleared
  // again at each later failure.
  session.Set(cek);
  std::string encrypted;
  CryptoStatus st = SeedCbc(true, content, cek, iv, encrypted);
  if (!st.ok()) {
    OPENSSL_cleanse(cek, sizeof cek);
    session.Clear();
    return st;
  }
  // PKCS7_set_type has already created enc_data; only its octet string is added here.
  // SetSeedAlgorithm stores the IV in the algorithm identifier, where ReadSeedAlgorithm finds it
  // again.
  PKCS7_ENC_CONTENT* ec = p7->d.signed_and_enveloped->enc_data;
  ec->enc_data = ASN1_OCTET_STRING_new();
  bool built = ec->enc_data && SetSeedAlgorithm(ec->algorithm, iv) &&
               ASN1_OCTET_STRING_set(ec->enc_data, reinterpret_cast<const unsigned char*>(encrypted.data()),
                                     static_cast<int>(encrypted.size()));

  // The const_cast is needed only because the context constructor takes a non-const key; the key
  // is used for encryption only.
  PkeyCtxPtr pctx(EVP_PKEY_CTX_new_from_pkey(m_lib, const_cast<EVP_PKEY*>(recipientKey), nullptr));
  size_t ekLength = 0;
  std::string ek;
  // The first EVP_PKEY_encrypt with a null output only reports the size, which is the modulus
  // length. For a 2048-bit key that is 256 bytes. PKCS#1 v1.5 padding must match what OpenEnvelope
  // decrypts with.
  built = built && pctx && EVP_PKEY_encrypt_init(pctx.get()) == 1 &&
          EVP_PKEY_CTX_set_rsa_padding(pctx.get(), RSA_PKCS1_PADDING) == 1 &&
          EVP_PKEY_encrypt(pctx.get(), nullptr, &ekLength, cek, sizeof cek) == 1;
  if (built) {
    ek.resize(ekLength);
    built = EVP_PKEY_encrypt(pctx.get(), reinterpret_cast<unsigned char*>(ek.data()), &ekLength, cek,
                             sizeof cek) == 1 &&
            ASN1_STRING_set(ri->enc_key, ek.data(), static_cast<int>(ekLength));
  }
  // The stack copy is wiped whether or not enveloping worked. From here on, the only copy is in
  // `session`.
  OPENSSL_cleanse(cek, sizeof cek);
  if (!built) {
    session.Clear();
    return Fail(CryptoStatus::kCryptoError, "enveloping failed");
  }
  out = ToDer(p7.get());
  // ToDer signals an encoding failure with an empty string.
  if (out.empty()) {
    session.Clear();
    return Fail(CryptoStatus::kCryptoError, "cannot encode the request");
  }
  return CryptoStatus::Ok();
}

CryptoStatus CryptoToolkit::OpenEnvelope(std::string_view der, const Certificate& recipient,
                                         const PrivateKey& key, std::string& content, Certificate& signer,
                                         SessionKey& session) const {
  content.clear();
  signer = Certificate();
  session.Clear();
  // A parse failure, a different PKCS#7 type or a missing body is reported as one format error.
  Pkcs7Ptr p7 = FromDer(der, m_lib);
  if (!p7 || OBJ_obj2nid(p7->type) != NID_pkcs7_signedAndEnveloped || !p7->d.signed_and_enveloped)
    return Fail(CryptoStatus::kFormatError, "not a signedAndEnveloped structure");
  PKCS7_SIGN_ENVELOPE* sae = p7->d.signed_and_enveloped;

  PKCS7_RECIP_INFO* ri = nullptr;
  // Every recipient entry is scanned, and the last one whose issuer and serial match `recipient`
  // is used.
  for (int i = 0; i < sk_PKCS7_RECIP_INFO_num(sae->recipientinfo); ++i) {
    PKCS7_RECIP_INFO* candidate = sk_PKCS7_RECIP_INFO_value(sae->recipientinfo, i);
    if (SameIssuerAndSerial(candidate->issuer_and_serial, recipient.get()))
      ri = candidate;
  }
  if (!ri)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "not enveloped for this recipient");
  PkeyCtxPtr pctx(EVP_PKEY_CTX_new_from_pkey(m_lib, key.get(), nullptr));
  // The buffer is 512 bytes so that decryption with keys up to 4096 bits has room. cekLength
  // starts as the capacity and comes back as the decrypted length. Any length other than kSize is
  // refused, so a 32-byte key fails just like a wrong private key.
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
  // The key is kept in `session` before the content is decrypted. A later failure in this function
  // leaves it set, and may leave `content` filled.
  session.Set(cek);
  OPENSSL_cleanse(cek, sizeof cek);

  uint8_t iv[kSeedIvSize];
  PKCS7_ENC_CONTENT* ec = sae->enc_data;
  if (!ec || !ec->enc_data || !ReadSeedAlgorithm(ec->algorithm, iv))
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "content not encrypted with SEED-CBC");
  CryptoStatus st =
      SeedCbc(false,
              std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(ec->enc_data)),
                               static_cast<size_t>(ASN1_STRING_length(ec->enc_data))),
              session.data(), iv, content);
  if (!st.ok())
    return st;

  // The message must carry exactly one signer, and its certificate must be among the embedded
  // ones.
  if (sk_PKCS7_SIGNER_INFO_num(sae->signer_info) != 1)
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "not exactly one signer");
  PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(sae->signer_info, 0);
  X509* cert =
      X509_find_by_issuer_and_serial(sae->cert, si->issuer_and_serial->issuer, si->issuer_and_serial->serial);
  if (!cert || !IsSha256(si->digest_alg))
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "signer certificate missing or digest not SHA-256");
  // The md filter over a null sink only hashes what is written to it. PKCS7_signatureVerify takes
  // that SHA-256 of the decrypted content, compares it with the messageDigest attribute and checks
  // the signature with `cert`. No chain or trust check of the signer is made here.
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
  // `cert` belongs to the parsed message, which is freed on return, so a reference of its own is
  // taken before it is wrapped for the caller.
  X509_up_ref(cert);
  signer.m_x509 = ShareX509(cert);
  return CryptoStatus::Ok();
}

CryptoStatus CryptoToolkit::SignedData(std::string_view content, const Certificate& signer,
                                       const PrivateKey& key, std::string_view digest, bool detached,
                                       std::string& out) const {
  out.clear();
  const std::string digestName(digest);
  // The digest is fetched by name from m_lib, so an unknown name fails here rather than at
  // signing.
  std::unique_ptr<EVP_MD, Deleter<EVP_MD, EVP_MD_free>> md(EVP_MD_fetch(m_lib, digestName.c_str(), nullptr));
  if (!md)
    return Fail(CryptoStatus::kCryptoError, "no digest " + digestName);
  // PKCS7_BINARY keeps the bytes unaltered by text canonicalisation, and NOSMIMECAP leaves out the
  // capabilities attribute. PKCS7_PARTIAL defers finishing until the signer is added and
  // PKCS7_final has hashed `data`.
  const int flags = PKCS7_BINARY | PKCS7_NOSMIMECAP | (detached ? PKCS7_DETACHED : 0);
  BioPtr data(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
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
  if (!session.IsSet())
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "no session key");
  // Unsigned, the plaintext itself is encrypted; signed, the embedded (not detached) SignedData
  // DER replaces it, which OpenReply requires.
  std::string inner(content);
  const bool sign = signer && key;
  if (sign) {
    CryptoStatus st = SignedData(content, *signer, *key, digest, false, inner);
    if (!st.ok())
      return CryptoStatus::Fail(st.code, "signing the reply failed: " + st.text);
  }
  // The key is reused from the request, but every reply gets a new IV, written into the algorithm
  // identifier below.
  uint8_t iv[kSeedIvSize];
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
  // Marking the inner content as signed is what OpenReply checks before it parses the plaintext as
  // SignedData. Otherwise the type PKCS7_set_type set is left in place.
  if (sign) {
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
  // No key means nothing to decrypt with, so this check comes before parsing.
  if (!session.IsSet())
    return CryptoStatus::Fail(CryptoStatus::kFormatError, "no session key");
  Pkcs7Ptr p7 = FromDer(der, m_lib);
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
  // Without verification the decrypted bytes are returned as they are, which for a signed reply is
  // the SignedData DER itself.
  if (!verify) {
    content = std::move(plain);
    return CryptoStatus::Ok();
  }

  Pkcs7Ptr signedData = FromDer(plain, m_lib);
  // Both the outer content-type marker and the parsed inner type must say signed, and the content
  // must be embedded, since it is what is returned.
  if (OBJ_obj2nid(ec->content_type) != NID_pkcs7_signed || !signedData ||
      OBJ_obj2nid(signedData->type) != NID_pkcs7_signed || PKCS7_get_detached(signedData.get()))
    return Fail(CryptoStatus::kSignatureError, "the reply is not signed");
  BioPtr outBio(BIO_new(BIO_s_mem()));
  // PKCS7_NOVERIFY skips certificate-chain checking; the signature is still checked and the signed
  // content goes to outBio. Trust in the signer is decided below.
  if (!outBio || PKCS7_verify(signedData.get(), nullptr, nullptr, nullptr, outBio.get(),
                              PKCS7_NOVERIFY | PKCS7_BINARY) != 1)
    return Fail(CryptoStatus::kSignatureError, "the reply's signature does not verify");
  if (CryptoStatus digests = StrongDigests(signedData.get()); !digests.ok())
    return CryptoStatus::Fail(digests.code, "reply " + digests.text);
  // The signer pointer is borrowed from signedData, so it gets its own reference before being
  // wrapped.
  X509StackPtr signers(PKCS7_get0_signers(signedData.get(), nullptr, 0));
  if (!signers || sk_X509_num(signers.get()) != 1)
    return Fail(CryptoStatus::kTrustError, "not exactly one reply signer");
  X509* signerX509 = sk_X509_value(signers.get(), 0);
  X509_up_ref(signerX509);
  Certificate signer;
  signer.m_x509 = ShareX509(signerX509);
  // The service certificate is required in both trust modes, because the signer is always compared
  // with it.
  if (!trust.service)
    return CryptoStatus::Fail(CryptoStatus::kTrustError, "no service certificate to check the reply signer");
  const bool sameKey = signer.SameKey(trust.service);
  if (trust.anchor) {
    // With an anchor, the signer may differ in key from `service` if its subject name matches. It
    // must also chain to the anchor, using the certificates embedded in the reply as
    // intermediates.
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
  // BIO_get_mem_data returns the length and points `data` into the BIO's buffer, which is copied
  // out before outBio is freed.
  const long n = BIO_get_mem_data(outBio.get(), &data);
  content.assign(data, static_cast<size_t>(n));
  return CryptoStatus::Ok();
}

}  // namespace net
