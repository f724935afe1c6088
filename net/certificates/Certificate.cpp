/*
 * Reads fields of a shared X509 handle through OpenSSL. Each accessor returns an empty string, 0,
 * false or an empty list when the handle is null, and copies OpenSSL-allocated text into a
 * std::string before freeing it. Validity checks compare a given Unix time with the certificate's
 * two bounds; the other readers give names, serial, key usage, policies and the public-key
 * comparison.
 */
#include "net/certificates/Certificate.h"

#include "net/certificates/OpenSslSupport.h"

namespace net {

using namespace ossl;

std::string Certificate::Der() const {
  if (!m_x509)
    return {};
  unsigned char* der = nullptr;
  // i2d_X509 with a null buffer pointer allocates the buffer itself; it is freed right after the
  // copy.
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

bool Certificate::IsValidAt(int64_t unixTime) const {
  if (!m_x509)
    return false;
  time_t t = static_cast<time_t>(unixTime);
  // X509_cmp_time gives -1 when the bound is at or before t, 1 when after, and 0 for a malformed
  // bound. So t equal to notBefore counts as valid, t equal to notAfter does not, and a malformed
  // bound makes the result false.
  return X509_cmp_time(X509_get0_notBefore(m_x509.get()), &t) < 0 &&
         X509_cmp_time(X509_get0_notAfter(m_x509.get()), &t) > 0;
}

bool Certificate::IsNotYetValidAt(int64_t unixTime) const {
  if (!m_x509)
    return false;
  time_t t = static_cast<time_t>(unixTime);
  // The >= 0 takes a start after t, and also the 0 that a malformed start gives.
  return X509_cmp_time(X509_get0_notBefore(m_x509.get()), &t) >= 0;
}

namespace {

std::string NameField(const X509_NAME* name, const char* shortName) {
  // OBJ_sn2nid maps a short name such as "CN" to its identifier; an unknown name gives NID_undef
  // and an empty result.
  const int nid = OBJ_sn2nid(shortName);
  if (!name || nid == NID_undef)
    return {};
  const int at = X509_NAME_get_index_by_NID(name, nid, -1);
  if (at < 0)
    return {};
  const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
  unsigned char* utf8 = nullptr;
  // ASN1_STRING_to_UTF8 converts whatever string type the entry uses; a negative length means the
  // conversion failed.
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
  // Translates OpenSSL's KU_ flags into this class's own bits. For example, digital signature plus
  // non-repudiation gives kDigitalSignature | kNonRepudiation, which is 3.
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
    // The final 1 asks for the dotted number rather than a name. n is the full text length, so an
    // identifier longer than the 128-byte buffer is skipped rather than kept cut short.
    const int n = OBJ_obj2txt(oid, sizeof oid, sk_POLICYINFO_value(policies, i)->policyid, 1);
    if (n > 0 && static_cast<size_t>(n) < sizeof oid)
      out.emplace_back(oid);
  }
  CERTIFICATEPOLICIES_free(policies);
  return out;
}

bool Certificate::SameKey(const Certificate& other) const {
  if (!m_x509 || !other.m_x509)
    return false;
  const EVP_PKEY* a = X509_get0_pubkey(m_x509.get());
  const EVP_PKEY* b = X509_get0_pubkey(other.m_x509.get());
  // A certificate without a readable public key gives false; EVP_PKEY_eq returns 1 only for equal
  // keys.
  return a && b && EVP_PKEY_eq(a, b) == 1;
}

}  // namespace net
