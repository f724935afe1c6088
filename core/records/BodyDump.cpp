/*
 * Masks and logs message body tables at debug level. MaskField picks the text a field shows under
 * its column's mask. DumpDurItem walks each table's rows over its declared columns, masks each
 * field and converts it from CP949 to UTF-8 before logging.
 */
#include "core/records/BodyDump.h"

#include "platform/text/Text.h"

namespace core {

std::string MaskField(const std::string& field, DumpMask mask) {
  switch (mask) {
    case DumpMask::ResidentNumber:
      // Example: a 13-character number keeps its first 7 characters and gains six '*'. A field of
      // 7 or fewer characters is shown unchanged.
      return field.size() <= 7 ? field : field.substr(0, 7) + std::string(field.size() - 7, '*');
    case DumpMask::Name:
      // An empty name stays empty, so a missing name still dumps as "<>".
      return field.empty() ? field : "***";
    case DumpMask::Secret:
      return "*****";
    case DumpMask::Length:
      return "length " + std::to_string(field.size());
    case DumpMask::None:
      break;
  }
  return field;
}

void DumpDurItem(const std::vector<DumpTable>& tables, CDurLogger& logger) {
  logger.Log(plat::FormatC("Total ItemPacket = [%d]", static_cast<int>(tables.size())), nullptr, LOG_DEBUG);
  for (size_t t = 0; t < tables.size(); ++t) {
    const DumpTable& table = tables[t];
    logger.Log(plat::FormatC("%d: DataMsg Count = %d, Column Count = %d", static_cast<int>(t),
                             static_cast<int>(table.rows.size()), table.columnCount),
               nullptr, LOG_DEBUG);
    for (size_t r = 0; r < table.rows.size(); ++r) {
      const std::vector<std::string>& row = table.rows[r];
      // Runs to columnCount, not to the row's size. A short row dumps its missing fields as empty,
      // and fields past columnCount are not dumped.
      for (int c = 0; c < table.columnCount; ++c) {
        const size_t col = static_cast<size_t>(c);
        const std::string field = col < row.size() ? row[col] : std::string();
        const DumpMask mask = col < table.masks.size() ? table.masks[col] : DumpMask::None;
        logger.Log(plat::FormatC("Data[%d-%d] = <", static_cast<int>(r), c) +
                       plat::Cp949ToUtf8(MaskField(field, mask)) + ">",
                   nullptr, LOG_DEBUG);
      }
    }
  }
}

}  // namespace core
