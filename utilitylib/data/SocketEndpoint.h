#pragma once
// Socket addresses with their ports, compared as the same peer whatever form the system gave them in.
#include <sys/socket.h>

namespace olvix {

// An address as IPv4 when it is an IPv4 address mapped into IPv6, so that both forms compare equal.
sockaddr_storage PlainEndpoint(const sockaddr_storage& address);

// The same family, address and port (IPv4 and IPv6 only; both taken plain first).
bool SameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b);

}  // namespace olvix
