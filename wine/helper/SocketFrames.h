#pragma once
// Whole frames of the bridge's wire on the helper's socket, a descriptor it inherited, which may be in
// non-blocking mode (its other end's process set it so): reads and writes wait with poll.
#include <cstdint>
#include <vector>

namespace bridge {

// The body of the next frame; false at the end of the stream, on an error or on a length that is no
// frame's.
bool ReadFrame(int fd, std::vector<uint8_t>& body);
// Writes a whole frame; false when the peer is gone.
bool WriteFrame(int fd, const std::vector<uint8_t>& frame);

// Ends the process (status 0) as soon as the peer has closed its end: a thread that waits for the
// hang-up while the helper's own thread may be held in a call. With the process its bus connection
// goes, and the resident program releases every object the peer held.
void EndWhenPeerHangsUp(int fd);

}  // namespace bridge
