#include "net/notices/AlimiHist.h"

#include <memory>
#include <optional>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "platform/files/Files.h"
#include "platform/text/Text.h"

namespace net {

namespace {

constexpr int kArchiveFailed = -3;
constexpr unsigned kArchiveMode = 0600;

void LogError(const char* message) {
  core::g_durLogger.Log(message, nullptr, core::LOG_ERROR);
}

// Fills `list` from archive bytes; an archive that is not whole is logged.
void Load(std::string_view bytes, CAlimiList& list) {
  if (!LoadAlimiList(bytes, list))
    LogError("Alimi.Hist Serialize error.");
}

}  // namespace

std::string AlimiHistPath() {
  return plat::Utf16ToUtf8(core::g_cfgDur->m_strLogDir) + "Alimi.Hist";
}

int LoadAlimiHist(const std::string& path, CAlimiList& list) {
  bool missing = false;
  const std::optional<std::string> bytes = plat::ReadWholeFile(path, &missing);
  if (!bytes && !missing) {
    LogError("Alimi.Hist File Read 할 수 없습니다.");
    return kArchiveFailed;
  }
  if (bytes)
    Load(*bytes, list);
  else
    list.RemoveAll();
  return 0;
}

int AppendAlimiHist(const std::string& path, const CAlimiData& notice, CAlimiList& list) {
  bool read = false;
  const bool stored = plat::UpdateFile(path, kArchiveMode, [&](std::string& bytes, bool existed) {
    read = true;
    if (existed)
      Load(bytes, list);
    else
      list.RemoveAll();
    list.AddTail(std::make_unique<CAlimiData>(notice));
    bytes = StoreAlimiList(list);
    return true;
  });
  if (stored) {
    list.SetCursor(list.GetTailPosition());
    return 0;
  }
  if (read) {
    list.RemoveTail();  // the file does not hold it
    list.Rewind();
  }
  // Nothing read: either the archive cannot be read, or it can but may not be replaced (a file the
  // user may not write, or another writer holding the lock too long).
  const bool readable = read || plat::ReadWholeFile(path).has_value();
  LogError(readable ? "Alimi.Hist 생성할 수 없습니다." : "Alimi.Hist File Read 할 수 없습니다.");
  return kArchiveFailed;
}

}  // namespace net
