#include "net/AlimiHist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/DurCfg.h"
#include "core/DurLogger.h"
#include "platform/AtomicFile.h"
#include "platform/Text.h"

namespace net {

namespace {

constexpr int kArchiveFailed = -3;
constexpr unsigned kArchiveMode = 0600;

enum class ReadResult {
  Read,
  Missing,
  Failed
};

ReadResult ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  char buffer[8192];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      ok = false;
    if (n <= 0)
      break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok ? ReadResult::Read : ReadResult::Failed;
}

// An existing file the user may change: it has a write bit (a file marked read-only stays so even
// for the superuser) and the user has write access.
bool MayWrite(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

void LogError(const char* message) {
  core::g_durLogger.Log(message, nullptr, core::LOG_ERROR);
}

// Fills `list` from archive bytes; an archive that is not whole is logged.
void Load(const std::string& bytes, CAlimiList& list) {
  if (!LoadAlimiList(bytes, list))
    LogError("Alimi.Hist Serialize error.");
}

}  // namespace

std::string AlimiHistPath() {
  return plat::Utf16ToUtf8(core::g_cfgDur->m_strLogDir) + "Alimi.Hist";
}

int LoadAlimiHist(const std::string& path, CAlimiList& list) {
  std::string bytes;
  switch (ReadWholeFile(path, bytes)) {
    case ReadResult::Failed:
      LogError("Alimi.Hist File Read 할 수 없습니다.");
      return kArchiveFailed;
    case ReadResult::Missing:
      list.RemoveAll();
      return 0;
    case ReadResult::Read:
      Load(bytes, list);
      return 0;
  }
  return kArchiveFailed;
}

int AppendAlimiHist(const std::string& path, const CAlimiData& notice, CAlimiList& list) {
  std::string bytes;
  const ReadResult read = ReadWholeFile(path, bytes);
  if (read == ReadResult::Failed) {
    LogError("Alimi.Hist File Read 할 수 없습니다.");
    return kArchiveFailed;
  }
  if (read == ReadResult::Read)
    Load(bytes, list);
  else
    list.RemoveAll();

  const auto added = list.AddTail(std::make_unique<CAlimiData>(notice));
  // A file the user may not write is refused, never replaced.
  const bool writable = read == ReadResult::Missing || MayWrite(path);
  if (!writable || !plat::WriteFileAtomically(path, StoreAlimiList(list), kArchiveMode)) {
    list.RemoveAt(added);
    list.Rewind();
    LogError("Alimi.Hist 생성할 수 없습니다.");
    return kArchiveFailed;
  }
  list.SetCursor(added);
  return 0;
}

}  // namespace net
