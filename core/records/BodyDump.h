#pragma once
// The debug dump of a message body (DumpDurItem) and the masking that keeps a patient's identity out of
// it: resident registration numbers keep their first seven characters, patient names are replaced, and
// codes or tokens given by the user or the service dump as "*****".
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"

namespace core {

// A message body table for DumpDurItem: its declared column count and its rows of fields (CP949 wire
// bytes; a missing field dumps as empty). Columns marked in `masks` are hidden in the dump.
enum class DumpMask {
  None,
  ResidentNumber,
  Name,
  Secret,  // a code or token the user or the service gave: "*****" whatever it holds
  Length   // health data (a look-up's answer, a typed allergy text): only its length in bytes
};
struct DumpTable {
  int columnCount = 0;
  std::vector<std::vector<std::string>> rows;
  std::vector<DumpMask> masks;  // per column; missing entries mean None
};

// Logs a message body at LOG_DEBUG: "Total ItemPacket = [n]", then per table
// "t: DataMsg Count = r, Column Count = c" and per field "Data[r-c] = <text>". Resident registration
// numbers keep their first seven characters, patient names are replaced, secrets dump as "*****" and
// health data as "<length n>".
void DumpDurItem(const std::vector<DumpTable>& tables, CDurLogger& logger = g_durLogger);

// A field as the dump shows it under `mask`.
std::string MaskField(const std::string& field, DumpMask mask);

}  // namespace core
