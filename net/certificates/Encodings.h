#pragma once
// Text encodings of bytes: Base64 (RFC 4648, padded, one line) and lower-case hex. Any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace net {

std::string Base64Encode(std::string_view data);
// False for text that is not Base64 (blanks and line ends are not allowed).
bool Base64Decode(std::string_view text, std::string& out);
// Lower-case hex of bytes.
std::string HexLower(const uint8_t* data, size_t n);

}  // namespace net
