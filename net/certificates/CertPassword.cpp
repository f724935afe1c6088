/*
 * Keeps the automatic login's password encrypted at rest. DeriveCertPasswordKey reads the
 * installation's key file, making it once when it is missing. EncryptWithKey and DecryptWithKey
 * then run SEED-CBC under that key through the toolkit, with a fresh IV placed in front of the
 * ciphertext inside Base64. EncryptCertPassword and DecryptCertPassword chain the two steps and
 * wipe the key and any partial result before returning, so a caller sees either the whole result
 * or an empty one.
 */
#include "net/certificates/CertPassword.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <openssl/crypto.h>

#include "net/certificates/Encodings.h"
#include "platform/files/Files.h"
#include "platform/install/ProgramFolder.h"

namespace net {

namespace {

bool ReadKeyFile(const std::string& path, CryptoToolkit::SeedKey& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  // One byte more than a key is read, so an over-long file fills the buffer and fails the size
  // check below instead of yielding its first bytes.
  uint8_t buf[CryptoToolkit::kSeedKeySize + 1];
  size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf + got, sizeof buf - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<size_t>(n);
    if (got == sizeof buf)
      break;
  }
  ::close(fd);
  // A missing, short, empty or over-long file gives false; the stack buffer is wiped in every
  // case.
  const bool ok = got == key.size();
  if (ok)
    std::copy_n(buf, key.size(), key.begin());
  OPENSSL_cleanse(buf, sizeof buf);
  return ok;
}

// Writes a new random key next to `path` and links it into place, so two processes that both find no
// key never end up with different ones: the first link wins and the other reads it.
bool CreateKeyFile(const std::string& path) {
  CryptoToolkit::SeedKey key{};
  if (!CryptoToolkit::RandomBytes(key.data(), key.size()))
    return false;
  // The process id keeps two processes' temporary files apart. A leftover of an earlier run with
  // the same id is removed first, since O_EXCL below would refuse it.
  const std::string temp = path + ".tmp." + std::to_string(::getpid());
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  const bool written =
      ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  OPENSSL_cleanse(key.data(), key.size());
  ::close(fd);
  // EEXIST means another process linked its key first. This counts as success, and the caller then
  // reads that process's key rather than this one.
  const bool linked = written && (::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
  ::unlink(temp.c_str());
  return linked;
}

}  // namespace

bool DeriveCertPasswordKey(CryptoToolkit::SeedKey& key, bool create, const std::string& keyPath) {
  const std::string path = keyPath.empty() ? plat::InProgramFolder(kCertPasswordKeyFileName) : keyPath;
  if (ReadKeyFile(path, key))
    return true;
  if (!create || plat::FileExists(path))
    return false;  // a damaged key file is never replaced: what it encrypted would be lost
  // The key is read back after creation, so when another process won the link, its key is the one
  // returned.
  return CreateKeyFile(path) && ReadKeyFile(path, key);
}

int EncryptWithKey(const CryptoToolkit& toolkit, const SecretString& text, std::string& out,
                   const CryptoToolkit::SeedKey& key) {
  out.clear();
  CryptoToolkit::SeedIv iv{};
  // Each call draws a new IV, so the same password saved twice gives different texts.
  if (!CryptoToolkit::RandomBytes(iv.data(), iv.size()))
    return CryptoStatus::kCryptoError;
  std::string cipher;
  const CryptoStatus st = toolkit.Encrypt(text.view(), key, iv, cipher);
  if (!st.ok())
    return st.code;
  std::string packed(reinterpret_cast<const char*>(iv.data()), iv.size());
  packed += cipher;
  out = Base64Encode(packed);
  return 0;
}

int DecryptWithKey(const CryptoToolkit& toolkit, const std::string& saved, SecretString& out,
                   const CryptoToolkit::SeedKey& key) {
  out.Wipe();
  std::string packed;
  // The decoded text must hold the IV and at least one more byte; a text of exactly the IV's
  // length is refused.
  if (!Base64Decode(saved, packed) || packed.size() <= CryptoToolkit::kSeedIvSize)
    return CryptoStatus::kFormatError;
  CryptoToolkit::SeedIv iv{};
  std::copy_n(packed.begin(), iv.size(), iv.begin());
  std::string plain;
  const CryptoStatus st = toolkit.Decrypt(std::string_view(packed).substr(iv.size()), key, iv, plain);
  // Assign fails for a password beyond the SecretString's capacity, which maps to kFormatError; a
  // toolkit failure keeps its own code. The plain copy is wiped either way.
  const bool fits = st.ok() && out.Assign(plain);
  WipeString(plain);
  if (!st.ok())
    return st.code;
  return fits ? 0 : CryptoStatus::kFormatError;
}

bool EncryptCertPassword(const CryptoToolkit& toolkit, const SecretString& password, std::string& result,
                         const std::string& keyPath) {
  result.clear();
  if (password.empty() || !password.Valid())
    return false;
  CryptoToolkit::SeedKey key{};
  const bool ok =
      DeriveCertPasswordKey(key, true, keyPath) && EncryptWithKey(toolkit, password, result, key) == 0;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok)
    result.clear();
  return ok;
}

bool DecryptCertPassword(const CryptoToolkit& toolkit, const std::string& saved, SecretString& result,
                         const std::string& keyPath) {
  result.Wipe();
  if (saved.empty())
    return false;
  CryptoToolkit::SeedKey key{};
  // create is false here, so reading never makes a key file and a missing one simply fails.
  const bool ok =
      DeriveCertPasswordKey(key, false, keyPath) && DecryptWithKey(toolkit, saved, result, key) == 0;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok)
    result.Wipe();
  // A text that decrypts to an empty password also counts as failure.
  return ok && !result.empty();
}

}  // namespace net
