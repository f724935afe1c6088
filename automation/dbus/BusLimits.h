#pragma once
// What the bus server accepts from, holds for and sends to one client, so that no client can take
// the server down for the others. The defaults are far above what the automation classes need
// (short texts, a few objects per client); docs/automation.md lists them. Tests lower them.
#include <cstdint>

#include "automation/HResult.h"

namespace automation::bus {

inline constexpr uint64_t kMiB = uint64_t{1} << 20;

// The bus itself refuses (and drops the sender of) a message over 128 MiB or an array over 64 MiB;
// every argument list and result travels inside one array, so 64 MiB bounds what may be sent at all.
inline constexpr uint64_t kBusArrayLimit = 64 * kMiB;

struct BusLimits {
  // Objects one client holds at a time (created, or received in results); also the releases of one
  // client that may wait to run (one for each object it may hold).
  uint32_t objectsPerClient = 10000;
  // What the objects one client holds keep (their texts and lists, as AutomationObject::HeldBytes
  // counts them): a call that could store its arguments past it is refused until the client frees
  // some (smaller texts, fewer entries, released objects).
  uint64_t objectBytesPerClient = 64 * kMiB;
  // One text value (argument, array element or name), in UTF-16 code units.
  uint32_t textLength = 1u << 20;
  // The arguments of one call, counted as their encoded size on the bus.
  uint64_t callBytes = 4 * kMiB;
  // One reply, counted the same way; larger results are answered with an error.
  uint64_t replyBytes = 16 * kMiB;
  // Calls of one client received and not yet answered (queued or running). Releases are not counted:
  // they free what the limits protect, and no limit of calls refuses them.
  uint32_t callsPerClient = 64;
  // Encoded size of all clients' calls received and not yet answered.
  uint64_t heldBytes = 32 * kMiB;
  // Calls running at once on the program's thread: one per modal window opened by a call, plus the
  // call being served inside the innermost one.
  uint32_t nesting = 16;
  // Replies a client has not read yet. A client past it is answered "retry later" until it reads;
  // past twice this, its calls are dropped unanswered.
  uint64_t unreadBytes = 16 * kMiB;
  // The bus library stops reading a connection while this much of what it received is alive. The
  // server never comes near it (held calls are bounded above, the rest is freed as it is read), so
  // the connection is never left unread.
  uint64_t receiveQueueBytes = 1024 * kMiB;
};

// Failures of the bus server itself, with the codes automation clients know.
inline constexpr HRESULT kRetryLater = MakeHr(0x8001010A);  // RPC_E_SERVERCALL_RETRYLATER: busy, call again
inline constexpr HRESULT kTooLarge = kInvalidArg;           // an argument or call over its limit
inline constexpr HRESULT kQuotaExceeded = kOutOfMemory;     // objects, or a result over the reply limit

}  // namespace automation::bus
