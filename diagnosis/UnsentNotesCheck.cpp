#include "diagnosis/UnsentNotesCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace diag {

namespace {

constexpr char kHeader[] = "SQLite format 3";  // with its terminating zero, the file's first 16 bytes

uint32_t BigEndian(const unsigned char* bytes, int n) {
  uint32_t value = 0;
  for (int i = 0; i < n; ++i)
    value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

NotesProblem FindUnsentNotesProblem(const std::string& installFolder) {
  const std::string path = installFolder + "/" + kUnsentNotesFile;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? NotesProblem::kNone : NotesProblem::kNotReadable;
  if (!S_ISREG(st.st_mode))
    return NotesProblem::kNotAFile;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return NotesProblem::kNotReadable;
  unsigned char header[100] = {};
  const ssize_t got = ::read(fd, header, sizeof header);
  ::close(fd);
  if (st.st_uid != ::geteuid())
    return NotesProblem::kOtherOwner;
  // A file the program made and left empty holds no notes.
  if (got == 0)
    return NotesProblem::kNone;
  if (got < static_cast<ssize_t>(sizeof header) || std::memcmp(header, kHeader, sizeof kHeader) != 0)
    return NotesProblem::kDamaged;
  // The page size (1 stands for 65536) and the number of pages the database says it has.
  uint32_t pageSize = BigEndian(header + 16, 2);
  if (pageSize == 1)
    pageSize = 65536;
  const uint32_t pages = BigEndian(header + 28, 4);
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
    return NotesProblem::kDamaged;
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size % pageSize != 0 || size < static_cast<uint64_t>(pages) * pageSize)
    return NotesProblem::kCutShort;
  return NotesProblem::kNone;
}

int CheckUnsentNotes(const CDiagSettings& settings) {
  return static_cast<int>(FindUnsentNotesProblem(settings.InstallFolder()));
}

}  // namespace diag
