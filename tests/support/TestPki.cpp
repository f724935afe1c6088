/*
 * Builds a fixed set of test certificates and keys with OpenSSL, once per process, and offers them
 * as identities. MakeCert makes an RSA key and an X.509 certificate signed by an issuer or by
 * itself. The constructor chains these into several CAs with their service, user and publisher
 * certificates, and checks that each identity reads back through the program's CryptoToolkit.
 * EncryptedKey and the Install methods turn an identity into the encrypted key and certificate
 * files the program reads from disk; keys are encrypted either with OpenSSL's PBES2 and SEED-CBC
 * or with a hand-built structure keyed by DeriveSeedSha1.
 */
#include "tests/support/TestPki.h"

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tvxtest {

namespace {

// A freshly made key and certificate, owned by the caller, who must free both.
struct Made {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
};

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The issuer is passed so that extensions which refer to it can be computed; for a self-signed
  // certificate, issuer and subject are the same object.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value);
  if (!ext)
    throw std::runtime_error("test PKI: bad extension");
  // X509_add_ext adds its own copy, so the local extension is freed right after.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for a new RSA key (1024 bits: quick to make, and strength is not under test here), signed by
// `issuer` (self-signed when null), valid from `fromDays` to `toDays` around now, with the extended key
// usage `extendedUsage` when given.
Made MakeCert(const std::string& cn, const Made* issuer, bool ca, long serial, int fromDays = -1,
              int toDays = 365, const char* extendedUsage = nullptr) {
  Made m;
  m.key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
  m.cert = X509_new();
  if (!m.key || !m.cert)
    throw std::runtime_error("test PKI: key generation failed");
  // The version field counts from zero: 2 makes an X.509 v3 certificate, which the extensions
  // below need.
  X509_set_version(m.cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(m.cert), serial);
  // Offsets are seconds from now. fromDays -1 and toDays 365 give a certificate valid from a day
  // ago for a year; -400 and -1 give one that expired yesterday.
  X509_gmtime_adj(X509_getm_notBefore(m.cert), 86400L * fromDays);
  X509_gmtime_adj(X509_getm_notAfter(m.cert), 86400L * toDays);
  X509_set_pubkey(m.cert, m.key);
  X509_NAME* name = X509_get_subject_name(m.cert);
  X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("KR"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()),
                             -1, -1, 0);
  // With no issuer the certificate is self-signed: its issuer name is its own subject, and its own
  // key signs it below.
  X509* issuerCert = issuer ? issuer->cert : m.cert;
  X509_set_issuer_name(m.cert, X509_get_subject_name(issuerCert));
  AddExtension(m.cert, issuerCert, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
  AddExtension(
      m.cert, issuerCert, NID_key_usage,
      ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,nonRepudiation,keyEncipherment");
  AddExtension(m.cert, issuerCert, NID_subject_key_identifier, "hash");
  if (extendedUsage)
    AddExtension(m.cert, issuerCert, NID_ext_key_usage, extendedUsage);
  // X509_sign returns the signature's size, so zero or less means failure.
  if (X509_sign(m.cert, issuer ? issuer->key : m.key, EVP_sha256()) <= 0)
    throw std::runtime_error("test PKI: signing failed");
  return m;
}

std::string CertDer(X509* x) {
  unsigned char* der = nullptr;
  const int n = i2d_X509(x, &der);
  // Given a null pointer, i2d allocates the DER buffer itself; the bytes are copied into a string
  // and the buffer freed.
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  return out;
}

std::string KeyDer(EVP_PKEY* k) {
  // The unencrypted PKCS#8 form of the private key, which EncryptedKey later decodes and encrypts.
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(k);
  unsigned char* der = nullptr;
  const int n = i2d_PKCS8_PRIV_KEY_INFO(p8, &der);
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  PKCS8_PRIV_KEY_INFO_free(p8);
  return out;
}

// A library context of the tests' own with SEED, so that the program's code never leans on the
// process-wide default context having the legacy provider.
OSSL_LIB_CTX* TestLibrary() {
  // Made on first use and never freed; the default and legacy providers are loaded into this
  // context only.
  static OSSL_LIB_CTX* lib = [] {
    OSSL_LIB_CTX* l = OSSL_LIB_CTX_new();
    OSSL_PROVIDER_load(l, "default");
    OSSL_PROVIDER_load(l, "legacy");
    return l;
  }();
  return lib;
}

}  // namespace

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The bytes are written exactly, replacing any earlier content, and a stream that has gone bad
  // after the write throws.
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

const TestPki& TestPki::Get() {
  // Built on the first call; every later test shares the same keys and certificates.
  static const TestPki pki;
  return pki;
}

TestPki::TestPki() {
  std::string error;
  toolkit_ = net::CryptoToolkit::Open(error);
  if (!toolkit_)
    throw std::runtime_error("test PKI: " + error);
  // Serials start at 101 and rise by one per certificate, so no two test certificates share a
  // serial.
  long serial = 100;
  auto finish = [&](TestIdentity& id, Made m) {
    id.certDer = CertDer(m.cert);
    id.keyDer = KeyDer(m.key);
    // Each identity is checked by a round trip. Its certificate DER is parsed, and its key is
    // encrypted with password "x" under PBES2 SEED at one iteration and parsed back, so a toolkit
    // that cannot read these forms fails here once rather than in every test.
    if (!toolkit_->ParseCert(id.certDer, id.cert).ok() ||
        !toolkit_->ParsePriKey(EncryptedKey(id, "x", KeyScheme::Pbes2Seed, 1), net::SecretString("x"), id.key)
             .ok())
      throw std::runtime_error("test PKI: cannot read back an identity");
  };
  Made ca = MakeCert("Service Test CA", nullptr, true, ++serial);
  Made svc = MakeCert("DUR Service", &ca, false, ++serial);
  Made uca = MakeCert("Accredited Test CA", nullptr, true, ++serial);
  Made usr = MakeCert("홍길동()0001234567890123", &uca, false, ++serial);
  Made usr2 = MakeCert("김철수()0009876543210987", &uca, false, ++serial);
  // The expired user, valid from 400 days ago until one day ago.
  Made old = MakeCert("이영희()0005555555555555", &uca, false, ++serial, -400, -1);
  Made fca = MakeCert("Foreign CA", nullptr, true, ++serial);
  // Has the same subject name as the service certificate but hangs under an unrelated self-signed
  // CA.
  Made fsvc = MakeCert("DUR Service", &fca, false, ++serial);
  Made pca = MakeCert("Publisher Test CA", nullptr, true, ++serial);
  // The publisher carries the codeSigning extended usage. The certificate below, under the same
  // CA, carries serverAuth instead and becomes the publisher without code signing.
  Made pub = MakeCert("Program Publisher", &pca, false, ++serial, -1, 365, "codeSigning");
  Made pubTls = MakeCert("Publisher Web Server", &pca, false, ++serial, -1, 365, "serverAuth");
  Made other = MakeCert("Other Service", &ca, false, ++serial);
  // Same subject and same CA as svc, but with a new key and serial.
  Made renewed = MakeCert("DUR Service", &ca, false, ++serial);
  // Identities keep copies; the generated objects go.
  finish(serviceCa, ca);
  finish(service, svc);
  finish(userCa, uca);
  finish(user, usr);
  finish(secondUser, usr2);
  finish(expiredUser, old);
  finish(foreignCa, fca);
  finish(foreignService, fsvc);
  finish(publisherCa, pca);
  finish(publisher, pub);
  finish(publisherWithoutCodeSigning, pubTls);
  finish(otherService, other);
  finish(renewedService, renewed);
  // All thirteen generated pairs are freed once finish has taken what it needs from them.
  for (Made* m : {&ca, &svc, &uca, &usr, &usr2, &old, &fca, &fsvc, &pca, &pub, &pubTls, &other, &renewed}) {
    X509_free(m->cert);
    EVP_PKEY_free(m->key);
  }
}

std::string TestPki::EncryptedKey(const TestIdentity& id, const std::string& password, KeyScheme scheme,
                                  int iterations) const {
  const auto* p = reinterpret_cast<const unsigned char*>(id.keyDer.data());
  // The unencrypted PKCS#8 DER is decoded back into an OpenSSL structure so that it can be
  // encrypted.
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(id.keyDer.size()));
  X509_SIG* sig = nullptr;
  if (scheme == KeyScheme::Pbes2Seed) {
    EVP_CIPHER* seed = EVP_CIPHER_fetch(TestLibrary(), "SEED-CBC", nullptr);
    // A pbe nid of -1 selects PBES2 with the given cipher; a null salt with length 0 lets OpenSSL
    // pick a random salt, and iterations sets the key derivation count.
    sig = PKCS8_encrypt_ex(-1, seed, password.data(), static_cast<int>(password.size()), nullptr, 0,
                           iterations, p8, TestLibrary(), nullptr);
    EVP_CIPHER_free(seed);
  } else {
    // The other scheme: an 8-byte random salt and the iteration count feed DeriveSeedSha1, which
    // gives the key and IV used to encrypt the PKCS#8 DER through the toolkit.
    uint8_t salt[8];
    net::CryptoToolkit::RandomBytes(salt, sizeof salt);
    net::CryptoToolkit::SeedKey key{};
    net::CryptoToolkit::SeedIv iv{};
    net::CryptoToolkit::DeriveSeedSha1(password, std::string_view(reinterpret_cast<char*>(salt), sizeof salt),
                                       iterations, key, iv);
    std::string encrypted;
    if (!toolkit_->Encrypt(id.keyDer, key, iv, encrypted).ok())
      throw std::runtime_error("test PKI: cannot encrypt a key");
    PBEPARAM* pbe = PBEPARAM_new();
    ASN1_OCTET_STRING_set(pbe->salt, salt, sizeof salt);
    ASN1_INTEGER_set(pbe->iter, iterations);
    // Salt and count are packed as PBEPARAM DER to serve as the algorithm's parameters.
    ASN1_STRING* params = ASN1_item_pack(pbe, ASN1_ITEM_rptr(PBEPARAM), nullptr);
    PBEPARAM_free(pbe);
    sig = X509_SIG_new();
    X509_ALGOR* alg = nullptr;
    ASN1_OCTET_STRING* digest = nullptr;
    X509_SIG_getm(sig, &alg, &digest);
    // The algorithm identifier takes ownership of the object and the packed parameters, and the
    // encrypted key goes into the octet string. Both branches thus yield the same encrypted-key
    // structure.
    X509_ALGOR_set0(alg, OBJ_txt2obj("1.2.410.200004.1.15", 1), V_ASN1_SEQUENCE, params);
    ASN1_OCTET_STRING_set(digest, reinterpret_cast<const unsigned char*>(encrypted.data()),
                          static_cast<int>(encrypted.size()));
  }
  PKCS8_PRIV_KEY_INFO_free(p8);
  if (!sig)
    throw std::runtime_error("test PKI: cannot encrypt a key");
  unsigned char* der = nullptr;
  // The DER of the encrypted key, which InstallUser writes as signPri.key.
  const int n = i2d_X509_SIG(sig, &der);
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  X509_SIG_free(sig);
  return out;
}

void TestPki::InstallService(const std::string& folder, bool withCa) const {
  // Writes only the service certificate unless withCa is set, which adds its CA's certificate
  // beside it.
  WriteFile(folder + "/ViViru.der", service.certDer);
  if (withCa)
    WriteFile(folder + "/ServiceCA.der", serviceCa.certDer);
}

std::string TestPki::InstallUser(const std::string& npkiRoot, const std::string& name, const TestIdentity& id,
                                 const std::string& password, KeyScheme scheme) const {
  // Laid out as npkiRoot/TestCA/USER/<name>/ holding signCert.der and signPri.key. The key uses
  // EncryptedKey's default iteration count, and the returned path is the certificate's.
  const std::string folder = npkiRoot + "/TestCA/USER/" + name;
  WriteFile(folder + "/signCert.der", id.certDer);
  WriteFile(folder + "/signPri.key", EncryptedKey(id, password, scheme));
  return folder + "/signCert.der";
}

}  // namespace tvxtest
