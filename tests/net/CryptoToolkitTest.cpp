/*
 * Tests of the crypto toolkit against known-answer vectors and against OpenSSL's own decoder.
 * Every test reaches the toolkit TestPki holds through Kit(), along with its fixed identities:
 * users, the service and its CA, foreign and renewed service certificates, and the publisher with
 * its CA. The tests cover opening the toolkit, SEED and its CBC mode, hashes and Base64, and the
 * older key derivation. They also cover password-protected private keys, the signed-and-enveloped
 * request, replies checked by session key and trust, and detached signatures checked against an
 * anchor.
 */
#include "net/certificates/CryptoToolkit.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include "net/certificates/Encodings.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/TestPki.h"

using namespace net;
using tvxtest::TestPki;

namespace {

// Turns pairs of hex digits into bytes. An odd last digit is dropped, so "0a1" gives the single
// byte 0x0a.
std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Lower-case hex of raw bytes, so results can be compared with the vectors as text.
std::string Hex(const std::string& bytes) {
  return HexLower(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Copies a fixed-size digest or key array into a string so it can be shown as hex or hashed again.
template <size_t N>
std::string Bytes(const std::array<uint8_t, N>& a) {
  return std::string(reinterpret_cast<const char*>(a.data()), N);
}

// The toolkit held by TestPki::Get(), so the tests reuse one instance instead of opening their
// own.
const CryptoToolkit& Kit() {
  return TestPki::Get().Toolkit();
}

}  // namespace

// Open loads its providers from a module folder. A folder that does not exist must make it return
// null, with "provider" in the error text.
TEST(CryptoToolkit, OpensOnlyWithBothProviders) {
  std::string error;
  EXPECT_NE(CryptoToolkit::Open(error), nullptr) << error;
  EXPECT_EQ(CryptoToolkit::Open(error, "/nonexistent/ossl-modules"), nullptr);
  EXPECT_NE(error.find("provider"), std::string::npos) << error;
}

TEST(CryptoToolkit, SeedMatchesItsPublishedVectors) {
  // The four known-answer tests of SEED (RFC 4269, appendix B).
  const struct {
    const char *key, *plain, *cipher;
  } vectors[] = {
      {"00000000000000000000000000000000", "000102030405060708090a0b0c0d0e0f",
       "5ebac6e0054e166819aff1cc6d346cdb"},
      {"000102030405060708090a0b0c0d0e0f", "00000000000000000000000000000000",
       "c11f22f20140505084483597e4370f43"},
      {"4706480851e61be85d74bfb3fd956185", "83a2f8a288641fb9a4e9a5cc2f131c7d",
       "ee54d13ebcae706d226bc3142cd40d4a"},
      {"28dbc3bc49ffd87dcfa509b11d422be7", "b41e6be2eba84a148e2eed84593c5ec7",
       "9b9b7bfcd1813cb95d0b3618f40f5122"},
  };
  // Each vector is checked twice: once with the raw block call, and once in CBC mode, whose first
  // output block must equal the same ciphertext.
  for (const auto& v : vectors) {
    const std::string key = Unhex(v.key), plain = Unhex(v.plain);
    // SEED works on 16-byte blocks, so one block in gives one block out.
    uint8_t out[16];
    ASSERT_TRUE(Kit()
                    .EncryptBlock(reinterpret_cast<const uint8_t*>(key.data()),
                                  reinterpret_cast<const uint8_t*>(plain.data()), out)
                    .ok());
    EXPECT_EQ(HexLower(out, 16), v.cipher);
    // CBC of one block under a zero IV is the block cipher itself (plus a padding block).
    CryptoToolkit::SeedKey k{};
    std::copy(key.begin(), key.end(), k.begin());
    std::string cbc, back;
    ASSERT_TRUE(Kit().Encrypt(plain, k, CryptoToolkit::SeedIv{}, cbc).ok());
    EXPECT_EQ(Hex(cbc.substr(0, 16)), v.cipher);
    // Decrypting the two blocks must strip the padding block and give back exactly the 16 plain
    // bytes.
    ASSERT_TRUE(Kit().Decrypt(cbc, k, CryptoToolkit::SeedIv{}, back).ok());
    EXPECT_EQ(back, plain);
  }
}

TEST(CryptoToolkit, HashesAndBase64MatchTheirPublishedVectors) {
  EXPECT_EQ(Hex(Bytes(CryptoToolkit::Sha256("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");  // FIPS 180-2
  EXPECT_EQ(Hex(Bytes(CryptoToolkit::Sha1("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
  const std::pair<const char*, const char*> base64[] = {{"", ""},
                                                        {"f", "Zg=="},
                                                        {"fo", "Zm8="},
                                                        {"foo", "Zm9v"},
                                                        {"foob", "Zm9vYg=="},
                                                        {"fooba", "Zm9vYmE="},
                                                        {"foobar", "Zm9vYmFy"}};  // RFC 4648
  // Each pair is checked both ways, the empty string included.
  for (const auto& [plain, text] : base64) {
    EXPECT_EQ(Base64Encode(plain), text);
    std::string back;
    EXPECT_TRUE(Base64Decode(text, back));
    EXPECT_EQ(back, plain);
  }
  // These inputs must be rejected: a length that is not a multiple of four, a trailing line break,
  // a pad sign in the middle, too many pad signs, and a character outside the alphabet.
  for (const char* bad : {"Zm9", "Zm9v\n", "Zm=v", "Zm9v====", "Z!9v"}) {
    // The output starts non-empty, so the test proves a failed decode clears it rather than
    // leaving old bytes.
    std::string back = "x";
    EXPECT_FALSE(Base64Decode(bad, back)) << bad;
    EXPECT_TRUE(back.empty());
  }
}

TEST(CryptoToolkit, OlderKeySchemeDerivesFromPbkdf1WithSha1) {
  // One iteration with no salt is SHA-1 of the password: its published digest gives the key; the IV
  // is SHA-1 of the derived bytes 16 to 19.
  CryptoToolkit::SeedKey key{};
  CryptoToolkit::SeedIv iv{};
  // The key is the first 16 of the 20 SHA-1 bytes of "abc"; the IV comes from the last four.
  CryptoToolkit::DeriveSeedSha1("abc", "", 1, key, iv);
  EXPECT_EQ(Hex(Bytes(key)), "a9993e364706816aba3e25717850c26c");
  // The last four digest bytes are the last eight hex digits of the SHA-1 digest checked in the
  // hash test. Their own SHA-1, cut to 16 bytes, is the IV.
  EXPECT_EQ(Hex(Bytes(iv)), Hex(Bytes(CryptoToolkit::Sha1(Unhex("9cd0d89d")))).substr(0, 32));
  // More iterations hash the digest again; the salt follows the password.
  CryptoToolkit::DeriveSeedSha1("ab", "c", 2, key, iv);
  EXPECT_EQ(Hex(Bytes(key)),
            Hex(Bytes(CryptoToolkit::Sha1(Bytes(CryptoToolkit::Sha1("abc"))))).substr(0, 32));
}

TEST(CryptoToolkit, PrivateKeysOpenOnlyWithTheirPassword) {
  const TestPki& pki = TestPki::Get();
  tvxtest::TempHome home;
  const struct {
    const char* name;
    TestPki::KeyScheme scheme;
  } schemes[] = {{"PBES2 SEED-CBC", TestPki::KeyScheme::Pbes2Seed},
                 {"seedCBCWithSHA1", TestPki::KeyScheme::SeedSha1}};
  // Both encryption schemes of the key file must open with the same password and behave alike.
  for (const auto& s : schemes) {
    SCOPED_TRACE(s.name);
    const std::string path = home.write("signPri.key", pki.EncryptedKey(pki.user, "비밀번호1!", s.scheme));
    PrivateKey key;
    ASSERT_TRUE(Kit().ReadPriKey(path, SecretString("비밀번호1!"), key).ok());
    // The opened key must pair with the user's certificate and not with the second user's.
    EXPECT_TRUE(CryptoToolkit::KeyMatches(pki.user.cert, key));
    EXPECT_FALSE(CryptoToolkit::KeyMatches(pki.secondUser.cert, key));
    // A password one character short must fail with the password code and leave the key empty.
    EXPECT_EQ(Kit().ReadPriKey(path, SecretString("비밀번호1"), key).code, CryptoStatus::kPasswordError);
    EXPECT_FALSE(key);
  }
  // The kinds of bad input are told apart: a missing file is a file error, and bytes that are not
  // a key or certificate are a format error.
  PrivateKey key;
  EXPECT_EQ(Kit().ReadPriKey(home.file("missing.key"), SecretString("x"), key).code,
            CryptoStatus::kFileError);
  EXPECT_EQ(Kit().ParsePriKey("not a key", SecretString("x"), key).code, CryptoStatus::kFormatError);
  Certificate cert;
  EXPECT_EQ(Kit().ParseCert("not a certificate", cert).code, CryptoStatus::kFormatError);
  ASSERT_TRUE(Kit().ParseCert(pki.user.certDer, cert).ok());
  EXPECT_NE(cert.Subject().find("CN=홍길동"), std::string::npos) << cert.Subject();
}

TEST(CryptoToolkit, ARequestIsAStandardSignedAndEnvelopedStructure) {
  const TestPki& pki = TestPki::Get();
  // The literal is split after each hex escape because an escape runs on through every following
  // hex digit: "\x0100103P" would read as one escape.
  const std::string body = std::string(
      "\x01"
      "00103P\x10"
      "abc\x10"
      "가나\x10\x01",
      17);
  // session receives the symmetric key this exchange used. It is compared below with the key the
  // service side recovers.
  std::string der;
  SessionKey session;
  ASSERT_TRUE(Kit().SignAndEnvelope(body, pki.user.cert, pki.user.key, pki.service.cert, der, session).ok());
  ASSERT_TRUE(session.IsSet());

  // OpenSSL's own decoder reads it, in a context of the test's own that knows SEED.
  OSSL_LIB_CTX* lib = OSSL_LIB_CTX_new();
  OSSL_PROVIDER* base = OSSL_PROVIDER_load(lib, "default");
  OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(lib, "legacy");
  PKCS7* p7 = PKCS7_new_ex(lib, nullptr);
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  // d2i_PKCS7 moves p past what it parsed, and the next line compares that with the end of the
  // buffer.
  ASSERT_NE(d2i_PKCS7(&p7, &p, static_cast<long>(der.size())), nullptr);
  EXPECT_EQ(p, reinterpret_cast<const unsigned char*>(der.data()) + der.size()) << "nothing follows";
  ASSERT_EQ(OBJ_obj2nid(p7->type), NID_pkcs7_signedAndEnveloped);
  PKCS7_SIGN_ENVELOPE* sae = p7->d.signed_and_enveloped;
  EXPECT_EQ(ASN1_INTEGER_get(sae->version), 1);
  // One recipient: the service certificate, its key transported with RSA.
  ASSERT_EQ(sk_PKCS7_RECIP_INFO_num(sae->recipientinfo), 1);
  PKCS7_RECIP_INFO* ri = sk_PKCS7_RECIP_INFO_value(sae->recipientinfo, 0);
  // The recipient is named by issuer and serial number, both compared with the service
  // certificate.
  EXPECT_EQ(X509_NAME_cmp(ri->issuer_and_serial->issuer, X509_get_issuer_name(pki.service.cert.get())), 0);
  EXPECT_EQ(ASN1_INTEGER_cmp(ri->issuer_and_serial->serial, X509_get0_serialNumber(pki.service.cert.get())),
            0);
  EXPECT_EQ(OBJ_obj2nid(ri->key_enc_algor->algorithm), NID_rsaEncryption);
  // The content: data, encrypted with SEED-CBC under a 16-byte IV.
  EXPECT_EQ(OBJ_obj2nid(sae->enc_data->content_type), NID_pkcs7_data);
  EXPECT_EQ(OBJ_obj2nid(sae->enc_data->algorithm->algorithm), NID_seed_cbc);
  ASSERT_EQ(sae->enc_data->algorithm->parameter->type, V_ASN1_OCTET_STRING);
  // The SEED-CBC parameter is the IV, an octet string one block long: 16 bytes.
  EXPECT_EQ(ASN1_STRING_length(sae->enc_data->algorithm->parameter->value.octet_string), 16);
  // One signer, the user, with SHA-256; the user's certificate travels along.
  ASSERT_EQ(sk_X509_ALGOR_num(sae->md_algs), 1);
  EXPECT_EQ(OBJ_obj2nid(sk_X509_ALGOR_value(sae->md_algs, 0)->algorithm), NID_sha256);
  ASSERT_EQ(sk_PKCS7_SIGNER_INFO_num(sae->signer_info), 1);
  PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(sae->signer_info, 0);
  EXPECT_EQ(ASN1_INTEGER_cmp(si->issuer_and_serial->serial, X509_get0_serialNumber(pki.user.cert.get())), 0);
  EXPECT_EQ(OBJ_obj2nid(si->digest_alg->algorithm), NID_sha256);
  ASSERT_EQ(sk_X509_num(sae->cert), 1);
  EXPECT_EQ(X509_cmp(sk_X509_value(sae->cert, 0), pki.user.cert.get()), 0);

  // OpenSSL opens it with the service's key and verifies the user's signature.
  BIO* bio = PKCS7_dataDecode(p7, pki.service.key.get(), nullptr, pki.service.cert.get());
  ASSERT_NE(bio, nullptr);
  // The buffer has room beyond the body, so a longer plaintext shows up as a mismatch instead of
  // being cut to size.
  std::string opened(body.size() + 64, '\0');
  const int n = BIO_read(bio, opened.data(), static_cast<int>(opened.size()));
  ASSERT_GT(n, 0);
  opened.resize(static_cast<size_t>(n));
  EXPECT_EQ(opened, body);
  // The signature check uses the digest the BIO chain computed while the content was read, so it
  // must come after BIO_read.
  EXPECT_EQ(PKCS7_signatureVerify(bio, p7, si, pki.user.cert.get()), 1);
  // Objects are freed in reverse order of creation, the providers before the context that holds
  // them.
  BIO_free_all(bio);
  PKCS7_free(p7);
  OSSL_PROVIDER_unload(legacy);
  OSSL_PROVIDER_unload(base);
  OSSL_LIB_CTX_free(lib);

  // The service's half recovers the same body and session key; another recipient cannot.
  std::string content;
  Certificate signer;
  SessionKey peerSession;
  ASSERT_TRUE(Kit().OpenEnvelope(der, pki.service.cert, pki.service.key, content, signer, peerSession).ok());
  EXPECT_EQ(content, body);
  EXPECT_EQ(signer.Der(), pki.user.certDer);
  // Both sides must hold the same 16-byte session key, compared byte for byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(peerSession.data()), 16),
            std::string(reinterpret_cast<const char*>(session.data()), 16));
  // A service that is not a recipient cannot unwrap the content key.
  EXPECT_FALSE(
      Kit()
          .OpenEnvelope(der, pki.foreignService.cert, pki.foreignService.key, content, signer, peerSession)
          .ok());
}

TEST(CryptoToolkit, RepliesOpenOnlyWithTheirSessionAndTrustedSigner) {
  const TestPki& pki = TestPki::Get();
  std::string request;
  // Two requests to the same service give two exchanges. other is the second exchange's key, used
  // below to seal a reply that this exchange's key must not open.
  SessionKey session, other;
  ASSERT_TRUE(
      Kit().SignAndEnvelope("req", pki.user.cert, pki.user.key, pki.service.cert, request, session).ok());
  ASSERT_TRUE(
      Kit().SignAndEnvelope("req", pki.user.cert, pki.user.key, pki.service.cert, request, other).ok());
  // byCa trusts the service CA together with the service certificate. byKey trusts only the
  // service certificate itself, with no CA.
  const ServiceTrust byCa{pki.serviceCa.cert, pki.service.cert};
  const ServiceTrust byKey{{}, pki.service.cert};
  const std::string body = "reply body";
  // Seals body under key, signed by signer with digest, or unsigned when signer is null.
  auto seal = [&](const tvxtest::TestIdentity* signer, const SessionKey& key, const char* digest = "SHA256") {
    std::string out;
    EXPECT_TRUE(Kit()
                    .SealReply(body, key, signer ? &signer->cert : nullptr, signer ? &signer->key : nullptr,
                               out, digest)
                    .ok());
    return out;
  };
  std::string tampered = seal(&pki.service, session);
  // Flipping one bit 20 bytes before the end of a sealed reply must make it fail to open.
  tampered[tampered.size() - 20] ^= 0x01;
  const struct {
    const char* name;
    std::string reply;
    bool verify;
    ServiceTrust trust;
    // 0 means success, any other named code must match exactly, and -1 accepts any failure.
    int code;
  } cases[] = {
      {"signed by the service, CA present", seal(&pki.service, session), true, byCa, 0},
      {"signed by the service, no CA", seal(&pki.service, session), true, byKey, 0},
      {"unsigned, not verified", seal(nullptr, session), false, byKey, 0},
      {"unsigned but verify asked", seal(nullptr, session), true, byKey, CryptoStatus::kSignatureError},
      {"foreign signer, CA present", seal(&pki.foreignService, session), true, byCa,
       CryptoStatus::kTrustError},
      {"foreign signer, no CA", seal(&pki.foreignService, session), true, byKey, CryptoStatus::kTrustError},
      {"signed by the user's CA chain", seal(&pki.user, session), true, byCa, CryptoStatus::kTrustError},
      {"another certificate of the service CA", seal(&pki.otherService, session), true, byCa,
       CryptoStatus::kTrustError},
      {"the service's name on a renewed key", seal(&pki.renewedService, session), true, byCa, 0},
      {"the renewed key, no CA", seal(&pki.renewedService, session), true, byKey, CryptoStatus::kTrustError},
      {"SHA-1, CA present", seal(&pki.service, session, "SHA1"), true, byCa, CryptoStatus::kSignatureError},
      {"SHA-1, no CA", seal(&pki.service, session, "SHA1"), true, byKey, CryptoStatus::kSignatureError},
      {"SHA-384", seal(&pki.service, session, "SHA384"), true, byCa, 0},
      {"no service certificate", seal(&pki.service, session), true, ServiceTrust{pki.serviceCa.cert, {}},
       CryptoStatus::kTrustError},
      {"another exchange's key", seal(&pki.service, other), true, byCa, -1},
      {"tampered", tampered, true, byCa, -1},
      {"not a structure", "garbage", true, byCa, CryptoStatus::kFormatError},
  };
  // content starts as "stale" and must end as the body on success and empty on any failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content = "stale";
    // Every case is opened with the first exchange's session key and the case's own trust.
    const CryptoStatus st = Kit().OpenReply(c.reply, session, c.verify, c.trust, content);
    if (c.code == -1) {
      EXPECT_FALSE(st.ok());
    } else {
      EXPECT_EQ(st.code, c.code) << st.text;
    }
    EXPECT_EQ(content, st.ok() ? body : "");
  }
}

TEST(CryptoToolkit, DetachedSignaturesChainToThePublisher) {
  const TestPki& pki = TestPki::Get();
  // Split after the escape so that the hex digits E and F of "ELF" are not read into it.
  const std::string program =
      "\x7f"
      "ELF program bytes";
  std::string byPublisher, byUser, withMd5, withSha1, notForCode;
  ASSERT_TRUE(Kit().SignDetached(program, pki.publisher.cert, pki.publisher.key, byPublisher).ok());
  ASSERT_TRUE(Kit().SignDetached(program, pki.user.cert, pki.user.key, byUser).ok());
  // The last argument names the digest. MD5 and SHA-1 signatures are made here so the verifier can
  // be shown to refuse them.
  ASSERT_TRUE(Kit().SignDetached(program, pki.publisher.cert, pki.publisher.key, withMd5, "MD5").ok());
  ASSERT_TRUE(Kit().SignDetached(program, pki.publisher.cert, pki.publisher.key, withSha1, "SHA1").ok());
  ASSERT_TRUE(Kit()
                  .SignDetached(program, pki.publisherWithoutCodeSigning.cert,
                                pki.publisherWithoutCodeSigning.key, notForCode)
                  .ok());
  EXPECT_EQ(Kit().VerifyDetached(program, withMd5, pki.publisherCa.cert).code, CryptoStatus::kSignatureError);
  EXPECT_EQ(Kit().VerifyDetached(program, withSha1, pki.publisherCa.cert).code,
            CryptoStatus::kSignatureError);
  EXPECT_EQ(Kit().VerifyDetached(program, notForCode, pki.publisherCa.cert).code, CryptoStatus::kTrustError)
      << "a certificate of the publisher's CA that is not for code signing";
  // The anchor may be the publisher's CA or the signing certificate itself.
  EXPECT_TRUE(Kit().VerifyDetached(program, byPublisher, pki.publisherCa.cert).ok());
  EXPECT_TRUE(Kit().VerifyDetached(program, byPublisher, pki.publisher.cert).ok()) << "anchor = the signer";
  // One extra byte of content must break the signature.
  EXPECT_EQ(Kit().VerifyDetached(program + "x", byPublisher, pki.publisherCa.cert).code,
            CryptoStatus::kSignatureError);
  // A valid signature by a certificate outside the publisher's chain is a trust failure, not a
  // signature failure.
  EXPECT_EQ(Kit().VerifyDetached(program, byUser, pki.publisherCa.cert).code, CryptoStatus::kTrustError);
  EXPECT_EQ(Kit().VerifyDetached(program, "garbage", pki.publisherCa.cert).code, CryptoStatus::kFormatError);
  // An empty anchor certificate trusts nothing.
  EXPECT_EQ(Kit().VerifyDetached(program, byPublisher, Certificate()).code, CryptoStatus::kTrustError);
  // ChainsTo checks a certificate against an anchor alone, and refuses an expired one.
  EXPECT_TRUE(Kit().ChainsTo(pki.service.cert, pki.serviceCa.cert).ok());
  EXPECT_FALSE(Kit().ChainsTo(pki.foreignService.cert, pki.serviceCa.cert).ok());
  EXPECT_FALSE(Kit().ChainsTo(pki.expiredUser.cert, pki.userCa.cert).ok()) << "expired";
}
