/*
 * Lets an IPv4 peer compare equal whether the system reports it as AF_INET or as an IPv4-mapped
 * IPv6 address. SameEndpoint brings both sides to the plain form first.
 */
#include "utilitylib/data/SocketEndpoint.h"

#include <netinet/in.h>

#include <cstring>

namespace olvix {

sockaddr_storage PlainEndpoint(const sockaddr_storage& address) {
  const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
  if (address.ss_family != AF_INET6 || !IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr))
    return address;
  sockaddr_storage plain{};
  auto& v4 = reinterpret_cast<sockaddr_in&>(plain);
  v4.sin_family = AF_INET;
  v4.sin_port = v6.sin6_port;
  std::memcpy(&v4.sin_addr, v6.sin6_addr.s6_addr + 12, sizeof v4.sin_addr);
  return plain;
}

bool SameEndpoint(const sockaddr_storage& first, const sockaddr_storage& second) {
  const sockaddr_storage a = PlainEndpoint(first), b = PlainEndpoint(second);
  if (a.ss_family != b.ss_family)
    return false;
  if (a.ss_family == AF_INET) {
    const auto &x = reinterpret_cast<const sockaddr_in&>(a), &y = reinterpret_cast<const sockaddr_in&>(b);
    return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  if (a.ss_family == AF_INET6) {
    const auto &x = reinterpret_cast<const sockaddr_in6&>(a), &y = reinterpret_cast<const sockaddr_in6&>(b);
    return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
  }
  // Families other than IPv4 and IPv6 never compare equal.
  return false;
}

}  // namespace olvix
