#pragma once
// The callback table through which a socket reports to its thread. Entries are plain functions called
// directly; an unset entry does nothing. The handle is the socket, from which a callback reaches its
// owner thread. The worker threads set only OnData, so a closed connection or a send or receive error
// has no immediate effect: the requester learns of it through its own time-out.
#include <cstddef>

namespace net {

class CExSocket;

class ISocket {
 public:
  using Handle = CExSocket*;
  virtual ~ISocket() = default;

  void (*OnData)(Handle socket, const char* data, size_t length) = [](Handle, const char*, size_t) {
  };
  void (*OnClose)(Handle socket, int error) = [](Handle, int) {
  };
  void (*OnReceiveError)(Handle socket, int error) = [](Handle, int) {
  };
  void (*OnSendError)(Handle socket, int error) = [](Handle, int) {
  };
};

}  // namespace net
