#pragma once
// The digests of an open file's bytes, read from its start without moving its offset.
#include <functional>
#include <string>
#include <string_view>

namespace net {

// The MD5 digest of the bytes of `fd` as 32 lower-case hex digits; empty when they cannot be read.
std::string DescriptorMd5(int fd);
// The SHA-256 digest of the bytes of an open file, read from its start, as 64 lower-case hex digits;
// empty when they cannot be read. With `each`, every block read is handed to it too, and a false
// from it ends the read with an empty digest.
std::string DescriptorSha256(int fd, const std::function<bool(std::string_view)>& each = nullptr);

}  // namespace net
