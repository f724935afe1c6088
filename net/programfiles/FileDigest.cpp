#include "net/programfiles/FileDigest.h"

#include <unistd.h>

#include <cerrno>

#include <openssl/evp.h>

#include "net/certificates/Encodings.h"

namespace net {

namespace {

// The digest `md` of the bytes of `fd`, read from its start, as lower-case hex; empty when they cannot be
// read or `each` refused a block.
std::string DescriptorDigest(int fd, const EVP_MD* md, const std::function<bool(std::string_view)>& each) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = fd >= 0 && ctx && EVP_DigestInit_ex(ctx, md, nullptr) == 1;
  char buffer[65536];
  for (off_t offset = 0; ok;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    offset += n;
    const std::string_view block(buffer, static_cast<size_t>(n));
    ok = EVP_DigestUpdate(ctx, block.data(), block.size()) == 1 && (!each || each(block));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1 &&
       length == static_cast<unsigned>(EVP_MD_get_size(md));
  EVP_MD_CTX_free(ctx);
  return ok ? HexLower(digest, length) : std::string();
}

}  // namespace

std::string DescriptorMd5(int fd) {
  return DescriptorDigest(fd, EVP_md5(), nullptr);
}

std::string DescriptorSha256(int fd, const std::function<bool(std::string_view)>& each) {
  return DescriptorDigest(fd, EVP_sha256(), each);
}

}  // namespace net
