#include "core/store/CommonDb.h"

#include "core/settings/DurCfg.h"
#include "platform/text/Text.h"

namespace core {

CCommonDb::~CCommonDb() {
  close();
}

void CCommonDb::OpenReference(const std::string& pathUtf8) {
  openReadOnly(pathUtf8);
}

void CCommonDb::OpenReference() {
  OpenReference(g_cfgDur->m_strRefDbPathUtf8);
}

// Malformed input is not refused: each broken sequence becomes U+FFFD and the rest of the text stays,
// as the system converter does without its strict flag.
std::u16string Utf8ToWide(std::string_view utf8) {
  return plat::Utf8ToUtf16(utf8);
}

std::string WideToUtf8(std::u16string_view wide) {
  return plat::Utf16ToUtf8(wide);
}

}  // namespace core
