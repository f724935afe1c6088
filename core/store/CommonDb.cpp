#include "core/store/CommonDb.h"

#include <cstring>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace core {

CCommonDb::~CCommonDb() {
  close();
}

void CCommonDb::OpenReference(const std::string& pathUtf8) {
  try {
    openReadOnly(pathUtf8);
  } catch (const CppSQLite3Exception&) {
    RestoreRefDbFromUnzip();
    throw;
  }
}

void CCommonDb::OpenReference() {
  OpenReference(g_cfgDur->m_strRefDbPathUtf8);
}

bool RestoreRefDbFromUnzip(const std::string& unzipDir, const std::string& moduleDir) {
  // The copy gets a temporary name of its own in the target's folder, so the rename replaces the
  // target at once and two restores never write into one file.
  const int error = plat::CopyFileAtomically(unzipDir + "m.db", moduleDir + "m.db", 0600);
  if (error != 0) {
    g_durLogger.Log(std::strerror(error), nullptr, LOG_INFO, error);
    return false;
  }
  return true;
}

bool RestoreRefDbFromUnzip() {
  const auto cfg = g_cfgDur.Get();
  return RestoreRefDbFromUnzip(plat::Utf16ToUtf8(cfg->m_strUnzipDir), cfg->m_strModuleDirA);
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
