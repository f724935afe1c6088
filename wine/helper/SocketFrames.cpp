/*
 * Reads and writes whole frames on a socket that may be non-blocking: a short transfer continues,
 * EINTR retries, and EAGAIN waits in poll. ReadFrame lends ReadAll to ReadFrameBody, which decides
 * the frame's length.
 */
#include "wine/helper/SocketFrames.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "wine/wire/BridgeWire.h"

namespace bridge {

namespace {

bool WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  while (poll(&p, 1, -1) < 0) {
    if (errno != EINTR)
      return false;
  }
  // A hang-up counts as ready, so the next read sees the end of the stream; POLLERR and POLLNVAL
  // count as failure.
  return (p.revents & (events | POLLHUP)) != 0 && (p.revents & (POLLERR | POLLNVAL)) == 0;
}

bool ReadAll(int fd, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    // An end of the stream, a failure, or nothing to read that the wait does not bring ends the frame.
    const bool wait = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (!(n < 0 && errno == EINTR) && !(wait && WaitFor(fd, POLLIN)))
      return false;
  }
  return true;
}

}  // namespace

bool ReadFrame(int fd, std::vector<uint8_t>& body) {
  return ReadFrameBody([fd](uint8_t* data, size_t size) { return ReadAll(fd, data, size); }, body);
}

bool WriteFrame(int fd, const std::vector<uint8_t>& frame) {
  size_t done = 0;
  while (done < frame.size()) {
    // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a signal.
    const ssize_t n = send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (n >= 0) {
      done += static_cast<size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(fd, POLLOUT))
        return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

void EndWhenPeerHangsUp(int fd) {
  std::thread([fd] {
    // POLLRDHUP reports the peer's shutdown without reading data, so this thread takes no bytes
    // from the main loop.
    pollfd p{fd, POLLRDHUP, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    // _exit skips destructors and atexit handlers, so ending never waits on whatever the main
    // thread is doing.
    _exit(0);
  }).detach();
}

}  // namespace bridge
