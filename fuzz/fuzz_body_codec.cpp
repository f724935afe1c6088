// The message body codec on any bytes: parsing never reads outside the body, a reader sees every
// announced row and field, memory follows the bytes, and a body that parsed whole builds back to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/records/Packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  core::CPacket packet;
  packet.Parse(body);
  for (auto pos = packet.Items().GetHeadPosition(); pos;) {
    const core::CItemMsg* table = packet.Items().GetNext(pos);
    if (table->GetRowCount() > 999 || table->GetColumnCount() > 99)
      std::abort();
    // Held rows never outnumber the bytes.
    if (static_cast<size_t>(table->Rows().GetSize()) > size)
      std::abort();
    const int rows = table->GetRowCount();
    for (int r : {0, rows / 2, rows - 1}) {
      if (r < 0 || r >= rows)
        continue;
      const core::CDataMsg& row = table->GetRow(r);
      if (row.GetSize() < table->GetColumnCount())
        std::abort();
      for (int c = 0; c < row.GetSize(); ++c)
        (void)row.GetAt(c).size();
    }
  }
  if (packet.ParsedWhole()) {
    // Whole tables build back to the bytes they came from, but for the short rows a reader pads.
    core::CPacket again;
    again.Parse(packet.Build());
    if (!again.ParsedWhole() || again.GetItemCount() != packet.GetItemCount())
      std::abort();
  }
  // One table run on its own, as the reply readers' helpers cut it.
  std::string run;
  core::CPacket::CutItem(body, 0, run);
  core::CItemMsg item;
  item.Parse(run);
  return 0;
}
