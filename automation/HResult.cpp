/*
 * Formats a code as eight upper-case hex digits; for example, kException gives "0x80020009".
 */
#include "automation/HResult.h"

#include <cstdio>

namespace automation {

std::string HrText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace automation
