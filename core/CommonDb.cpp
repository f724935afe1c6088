#include "core/CommonDb.h"

#include "core/DurCfg.h"
#include "platform/Text.h"

namespace core {

CCommonDb::~CCommonDb() { close(); }

void CCommonDb::OpenReference() { openReference(g_cfgDur->m_strRefDbPathUtf8); }

std::u16string Utf8ToWide(std::string_view utf8) {
  std::u16string wide = plat::Utf8ToUtf16(utf8);
  // The converter replaces what it cannot read; a text that does not come back unchanged was not
  // valid UTF-8.
  if (plat::Utf16ToUtf8(wide) != utf8) return {};
  return wide;
}

std::string WideToUtf8(std::u16string_view wide) {
  std::string utf8 = plat::Utf16ToUtf8(wide);
  if (plat::Utf8ToUtf16(utf8) != wide) return {};
  return utf8;
}

}  // namespace core
