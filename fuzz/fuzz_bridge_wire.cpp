// The Wine bridge's wire as the helper and the library read it: any bytes, as a request, as each kind
// of reply and as the greeting, are read without undefined behaviour or allocating what they merely
// announce; what is read is written again as a body of the same length that reads back as itself; and a
// stream of them is cut into frames only at lengths the wire allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wine/wire/BridgeWire.h"

using namespace bridge;

namespace {

// A body read as a message is written again as a body that reads back as the same message: the second
// writing is the first one's bytes (the first may differ from the input only where a single's NaN was
// quieted on its way through a double).
template <class Message>
void RoundTrip(const uint8_t* data, size_t size) {
  Message first;
  if (!Parse(data, size, first))
    return;
  const std::vector<uint8_t> once = Frame(first);
  if (once.size() != size + 4)
    std::abort();
  Message second;
  if (!Parse(once.data() + 4, once.size() - 4, second) || Frame(second) != once)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RoundTrip<Request>(data, size);
  RoundTrip<CreateReply>(data, size);
  RoundTrip<NamesReply>(data, size);
  RoundTrip<InvokeReply>(data, size);
  RoundTrip<Hello>(data, size);
  size_t at = 0;
  std::vector<uint8_t> body;
  while (ReadFrameBody(
      [&](uint8_t* out, size_t n) {
        if (size - at < n)
          return false;
        std::memcpy(out, data + at, n);
        at += n;
        return true;
      },
      body)) {
    if (body.empty() || body.size() > kMaxFrameBytes)
      std::abort();
  }
  return 0;
}
