/*
 * Base64 encoding and decoding on OpenSSL's EVP block functions, with a strict alphabet check
 * before decoding, plus lower-case hex.
 */
#include "net/certificates/Encodings.h"

#include <openssl/evp.h>

#include <climits>

namespace net {

std::string Base64Encode(std::string_view data) {
  // Four characters per three bytes, rounded up, plus one for the terminating NUL the encoder
  // writes: 5 bytes give 9, and the returned 8 is kept.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
  out.clear();
  if (text.size() % 4 != 0 || text.size() > static_cast<size_t>(INT_MAX))
    return false;
  size_t padding = 0;
  // The decoder counts '=' as zero bytes in its output, so the padding is counted here and removed
  // below.
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
    ++padding;
  // Anything outside the alphabet before the padding, blanks included, is refused.
  for (size_t i = 0; i < text.size() - padding; ++i) {
    const char c = text[i];
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok)
      return false;
  }
  out.resize(text.size() / 4 * 3 + 1);
  const int n =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) < padding) {
    out.clear();
    return false;
  }
  // "QQ==" gives n = 3 and padding 2, leaving one byte.
  out.resize(static_cast<size_t>(n) - padding);
  return true;
}

std::string HexLower(const uint8_t* data, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0x0F];
  }
  return out;
}

}  // namespace net
