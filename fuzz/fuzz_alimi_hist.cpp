// The notice archive reader on any bytes: it never reads past them, and the records it keeps are
// stored again as a whole archive that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/notices/AlimiData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  net::CAlimiList list;
  const bool whole = net::LoadAlimiList(bytes, list);
  const std::string stored = net::StoreAlimiList(list);
  // The written forms are the shortest ones, so a whole archive never grows when written again.
  if (whole && stored.size() > size)
    std::abort();
  net::CAlimiList again;
  if (!net::LoadAlimiList(stored, again) || again.GetCount() != list.GetCount())
    std::abort();
  for (auto a = list.GetHeadPosition(), b = again.GetHeadPosition(); a && b;) {
    if (!(*list.GetNext(a) == *again.GetNext(b)))
      std::abort();
  }
  return 0;
}
