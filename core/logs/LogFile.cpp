/*
 * Writes and reads the history records. SLogOne packs its six time values little-endian and its
 * three CP949 texts into one 344-byte block, and CLogFile appends such blocks to the file at its
 * path or reads them back by index. Each append opens, locks and closes the file on its own, apart
 * from the read-only descriptor that Open keeps for the history window. One mutex per CLogFile
 * guards the path, the descriptor and the append count, so any thread may call its methods.
 */
#include "core/logs/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/files/Files.h"
#include "platform/text/Text.h"

namespace core {

CLogFile g_logSync;
CLogFile g_logResend;

namespace {

constexpr size_t kStartOffset = 0;
constexpr size_t kEndOffset = 12;
constexpr size_t kLabelOffset = 24;
constexpr size_t kResultOffset = 104;
constexpr size_t kDetailOffset = 184;
// The detail field and the 80-byte zero tail end the record exactly: 184 + 2 × 80 = 344.
static_assert(kDetailOffset + 2 * SLogOne::kTextSize == SLogOne::kSize);

// Each value is stored low byte first, so a year of 2024 (0x07E8) becomes the bytes 0xE8, 0x07.
void PutTime(unsigned char* out, const int16_t (&values)[6]) {
  for (size_t i = 0; i < 6; ++i) {
    const uint16_t v = static_cast<uint16_t>(values[i]);
    out[2 * i] = static_cast<unsigned char>(v & 0xFF);
    out[2 * i + 1] = static_cast<unsigned char>(v >> 8);
  }
}

// Reassembles through uint16_t, so a negative value written by PutTime reads back unchanged.
void GetTime(const unsigned char* in, int16_t (&values)[6]) {
  for (size_t i = 0; i < 6; ++i) {
    values[i] = static_cast<int16_t>(static_cast<uint16_t>(in[2 * i] | (in[2 * i + 1] << 8)));
  }
}

void SetTime(int16_t (&values)[6], const plat::LocalTime& t) {
  const int parts[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
  for (size_t i = 0; i < 6; ++i)
    values[i] = static_cast<int16_t>(parts[i]);
}

// strnlen stops at 80 bytes, so a field without its NUL is still read within its bounds.
std::string FieldText(const char* field) {
  return plat::Cp949ToUtf8(std::string_view(field, ::strnlen(field, SLogOne::kTextSize)));
}

}  // namespace

void CopyCp949Field(char* field, size_t size, std::string_view text) {
  if (size == 0)
    return;
  // Keeps at most size - 1 bytes to leave room for the NUL, and the cut never splits a double-byte
  // character. Zeroing the whole field first also clears what remains of a longer earlier text.
  const size_t keep = plat::Cp949PrefixLength(text, size - 1);
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), keep);
}

void SLogOne::SetStart(const plat::LocalTime& t) {
  SetTime(start, t);
}
void SLogOne::SetEnd(const plat::LocalTime& t) {
  SetTime(end, t);
}
void SLogOne::SetLabel(std::string_view utf8) {
  CopyCp949Field(label, kTextSize, plat::Utf8ToCp949(utf8));
}
void SLogOne::SetResult(std::string_view utf8) {
  CopyCp949Field(result, kTextSize, plat::Utf8ToCp949(utf8));
}
void SLogOne::SetDetail(std::string_view utf8) {
  CopyCp949Field(detail, kTextSize, plat::Utf8ToCp949(utf8));
}
std::string SLogOne::Label() const {
  return FieldText(label);
}
std::string SLogOne::Result() const {
  return FieldText(result);
}
std::string SLogOne::Detail() const {
  return FieldText(detail);
}

std::array<unsigned char, SLogOne::kSize> SLogOne::ToBytes() const {
  std::array<unsigned char, kSize> bytes{};
  PutTime(bytes.data() + kStartOffset, start);
  PutTime(bytes.data() + kEndOffset, end);
  std::memcpy(bytes.data() + kLabelOffset, label, kTextSize);
  std::memcpy(bytes.data() + kResultOffset, result, kTextSize);
  std::memcpy(bytes.data() + kDetailOffset, detail, kTextSize);
  return bytes;  // bytes 264-343 stay zero
}

SLogOne SLogOne::FromBytes(const unsigned char* bytes) {
  SLogOne record;
  GetTime(bytes + kStartOffset, record.start);
  GetTime(bytes + kEndOffset, record.end);
  std::memcpy(record.label, bytes + kLabelOffset, kTextSize);
  std::memcpy(record.result, bytes + kResultOffset, kTextSize);
  std::memcpy(record.detail, bytes + kDetailOffset, kTextSize);
  // A record written elsewhere may lack its terminators.
  record.label[kTextSize - 1] = record.result[kTextSize - 1] = record.detail[kTextSize - 1] = '\0';
  return record;
}

CLogFile::~CLogFile() {
  Close();
}

void CLogFile::SetPath(std::u16string path) {
  std::lock_guard lock(m_mutex);
  m_strPath = std::move(path);
}

std::u16string CLogFile::GetPath() const {
  std::lock_guard lock(m_mutex);
  return m_strPath;
}

bool CLogFile::AppendRecord(const SLogOne& record) {
  // The mutex is held for the whole append, so appends within one process run one after another.
  // The file lock gives the same order across processes.
  std::lock_guard lock(m_mutex);
  if (m_strPath.empty())
    return false;
  const std::string path = plat::Utf16ToUtf8(m_strPath);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  // Another process (the history window's sync start, a second program) may append at the same time:
  // the length is read and the record written under the file's lock, so no record lands on another.
  struct stat st {};
  if (!plat::FileLock::LockDescriptor(fd, plat::kFileLockWaitMs) || ::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  // A record cut short by a crash or a full disk is not counted; this record replaces it.
  const off_t count = st.st_size / static_cast<off_t>(SLogOne::kSize);
  const off_t offset = count * static_cast<off_t>(SLogOne::kSize);
  const auto bytes = record.ToBytes();
  bool ok = ::pwrite(fd, bytes.data(), bytes.size(), offset) == static_cast<ssize_t>(bytes.size());
  if (!ok) {
    // A partial record is cut back off; should that fail too, readers ignore it and the next append
    // overwrites it.
    const int cut = ::ftruncate(fd, offset);
    static_cast<void>(cut);
  }
  const bool closed = ::close(fd) == 0;  // also releases the lock
  // A failed close also counts as a failed append, and the record count keeps its old value.
  if (!ok || !closed)
    return false;
  // count was read under the file lock, so records appended by other processes are included in the
  // new total.
  m_nRecordCount = static_cast<int>(count) + 1;
  return true;
}

// Stays 0 until this object appends successfully; it is never read from the file.
int CLogFile::GetRecordCount() const {
  std::lock_guard lock(m_mutex);
  return m_nRecordCount;
}

bool CLogFile::Open() {
  std::lock_guard lock(m_mutex);
  if (m_fd >= 0)
    return true;
  if (m_strPath.empty())
    return false;
  // Opens read-only and never creates the file, so Open fails when the history file is missing.
  m_fd = ::open(plat::Utf16ToUtf8(m_strPath).c_str(), O_RDONLY | O_CLOEXEC);
  return m_fd >= 0;
}

void CLogFile::Close() {
  std::lock_guard lock(m_mutex);
  if (m_fd >= 0)
    ::close(m_fd);
  m_fd = -1;
}

bool CLogFile::IsOpen() const {
  std::lock_guard lock(m_mutex);
  return m_fd >= 0;
}

int CLogFile::CountRecords() const {
  std::lock_guard lock(m_mutex);
  struct stat st {};
  // The length is read again on each call, so records appended after Open are counted, but a
  // partial tail is not.
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
    return 0;
  return static_cast<int>(st.st_size / static_cast<off_t>(SLogOne::kSize));
}

bool CLogFile::ReadRecord(SLogOne& record, int index) const {
  std::lock_guard lock(m_mutex);
  if (m_fd < 0 || index < 0)
    return false;
  std::array<unsigned char, SLogOne::kSize> bytes{};
  // Computed in off_t because an int would overflow: index 10,000,000 × 344 is 3,440,000,000.
  const off_t offset = static_cast<off_t>(index) * static_cast<off_t>(SLogOne::kSize);
  // pread leaves the descriptor's position unchanged. An index past the last whole record gives a
  // short read and returns false.
  if (::pread(m_fd, bytes.data(), bytes.size(), offset) != static_cast<ssize_t>(bytes.size()))
    return false;
  record = SLogOne::FromBytes(bytes.data());
  return true;
}

}  // namespace core
