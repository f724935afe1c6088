#pragma once
// A test PKI, made once per test process: the service's CA ("ServiceCA.der") and its server
// certificate ("ViViru.der"), an accredited user CA with a user certificate, a foreign CA with a
// foreign server certificate (a signer the program must not trust), and a publisher of packages (its
// CA and a code-signing certificate). Helpers write them where the program and the fake service
// expect them.
#include <string>

#include "net/certificates/CryptoToolkit.h"

namespace tvxtest {

struct TestIdentity {
  net::Certificate cert;
  net::PrivateKey key;
  std::string certDer;
  std::string keyDer;  // unencrypted PKCS#8
};

class TestPki {
 public:
  enum class KeyScheme {
    Pbes2Seed,  // PBES2: PBKDF2 (HMAC-SHA256) with SEED-CBC
    SeedSha1,   // the older seedCBCWithSHA1
  };

  static const TestPki& Get();

  const net::CryptoToolkit& Toolkit() const { return *toolkit_; }

  // `id`'s private key as an encrypted PKCS#8 file ("signPri.key").
  std::string EncryptedKey(const TestIdentity& id, const std::string& password, KeyScheme scheme,
                           int iterations = 2048) const;
  // ViViru.der (and ServiceCA.der with `withCa`) into `folder`.
  void InstallService(const std::string& folder, bool withCa) const;
  // `npkiRoot`/<CA>/USER/<name>/signCert.der + signPri.key for `id`; returns the certificate's path.
  std::string InstallUser(const std::string& npkiRoot, const std::string& name, const TestIdentity& id,
                          const std::string& password, KeyScheme scheme = KeyScheme::Pbes2Seed) const;

  TestIdentity serviceCa, service, userCa, user, secondUser, foreignCa, foreignService, publisherCa,
      publisher;
  // A certificate of the publisher's CA for something else than code signing (a web server's).
  TestIdentity publisherWithoutCodeSigning;
  // Other certificates of the service's CA: another server ("Other Service"), and the service's own name
  // on a new key (a renewal).
  TestIdentity otherService, renewedService;
  // A user certificate that expired yesterday.
  TestIdentity expiredUser;

 private:
  TestPki();
  std::unique_ptr<net::CryptoToolkit> toolkit_;
};

// Writes bytes to `path`, creating parent folders.
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace tvxtest
