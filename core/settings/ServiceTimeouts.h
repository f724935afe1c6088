#pragma once
// How long the service exchanges wait: the connect and the answer, taken from the settings once where
// a job starts ([Server] TimeOut_Connect and TimeOut) and handed to the code that waits, so the
// transport, the workers and their timers never look the settings up themselves.
#include <chrono>

namespace core {

class CDurCfg;

struct ServiceTimeouts {
  std::chrono::milliseconds connect{0};  // a connection to the service
  std::chrono::milliseconds answer{0};   // an answer on a connection

  // One request on a connected worker, bounded as a whole: its connect and its answer.
  std::chrono::milliseconds Request() const { return connect + answer; }
};

// The time-outs `cfg` holds.
ServiceTimeouts ServiceTimeoutsOf(const CDurCfg& cfg);

// Milliseconds as the sockets (int) and the timers (unsigned) take them. The settings keep them as
// unsigned 32-bit numbers, and a value beyond the target's range wraps as it always did.
inline int SocketMs(std::chrono::milliseconds t) {
  return static_cast<int>(t.count());
}
inline unsigned TimerMs(std::chrono::milliseconds t) {
  return static_cast<unsigned>(t.count());
}

}  // namespace core
