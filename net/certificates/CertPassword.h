#pragma once
// The saved password of the automatic certificate login ([Option] ComKeyPW): the password encrypted
// with SEED-CBC under this installation's own random key, kept in the owner-only file
// "CertPassword.key" of the program folder, and written as Base64 of a fresh IV followed by the
// ciphertext. No key is built into the program. A failure yields an empty result, never the password
// in the clear, so a caller can never store it by mistake.
#include <string>

#include "net/certificates/CryptoToolkit.h"
#include "net/certificates/SecretString.h"

namespace net {

inline constexpr const char* kCertPasswordKeyFileName = "CertPassword.key";

// The installation's key, read from `keyPath` (the program folder's key file when empty); with
// `create`, a new random key is made (0600) when the file is missing. False when there is none.
bool DeriveCertPasswordKey(CryptoToolkit::SeedKey& key, bool create, const std::string& keyPath = {});

// `text` encrypted under `key` with a fresh IV, as Base64 into `out`; 0 or a toolkit failure code.
int EncryptWithKey(const CryptoToolkit& toolkit, const SecretString& text, std::string& out,
                   const CryptoToolkit::SeedKey& key);
// The inverse; `out` receives the password. 0 or a toolkit failure code.
int DecryptWithKey(const CryptoToolkit& toolkit, const std::string& saved, SecretString& out,
                   const CryptoToolkit::SeedKey& key);

// An empty password, one longer than SecretString::kCapacity or any failure: false and `result`
// empty. Makes the key file when there is none.
bool EncryptCertPassword(const CryptoToolkit& toolkit, const SecretString& password, std::string& result,
                         const std::string& keyPath = {});
// An empty text, a missing key file or a text the key does not open: false and `result` empty.
bool DecryptCertPassword(const CryptoToolkit& toolkit, const std::string& saved, SecretString& result,
                         const std::string& keyPath = {});

}  // namespace net
