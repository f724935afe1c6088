#pragma once
// The history files "log/History.Sync" (component synchronisations) and "log/History.Resend"
// (retransmissions): plain concatenations of 344-byte SLogOne records, oldest first, no header. The
// history window lists them.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/time/Clock.h"

namespace core {

// One history record: the status block of one exchange. Texts are CP949, NUL-terminated, at most 79
// bytes, never cut inside a double-byte character.
struct SLogOne {
  static constexpr size_t kSize = 344;
  static constexpr size_t kTextSize = 80;

  int16_t start[6] = {};        // year, month, day, hour, minute, second of the start
  int16_t end[6] = {};          // the same for the end
  char label[kTextSize] = {};   // given by the requester when the exchange starts
  char result[kTextSize] = {};  // "status/detail" or the connect failure text
  char detail[kTextSize] = {};  // "key:version" for a component sync; empty when not written
  // Bytes 264-343 of the file record are always zero.

  void Clear() { *this = SLogOne{}; }
  void SetStart(const plat::LocalTime& t);
  void SetEnd(const plat::LocalTime& t);
  // Setters take UTF-8 and store CP949; getters return UTF-8.
  void SetLabel(std::string_view utf8);
  void SetResult(std::string_view utf8);
  void SetDetail(std::string_view utf8);
  std::string Label() const;
  std::string Result() const;
  std::string Detail() const;

  // The file form: little-endian 16-bit times, then the three texts, then 80 zero bytes.
  std::array<unsigned char, kSize> ToBytes() const;
  static SLogOne FromBytes(const unsigned char* bytes);  // kSize bytes
};

// Copies `text` (CP949) into a NUL-terminated field of `size` bytes, cut at a character boundary.
void CopyCp949Field(char* field, size_t size, std::string_view text);

class CLogFile {
 public:
  CLogFile() = default;
  ~CLogFile();
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  void SetPath(std::u16string path);
  std::u16string GetPath() const;

  // Appends one record at (file length / 344) x 344, creating the file (0600) when missing; a trailing
  // partial record is overwritten. The file's lock is held over reading its length and writing, so
  // appends of several processes never overwrite each other (waits at most plat::kFileLockWaitMs).
  // A write that fails leaves no partial record behind when the file can be cut back. Independent of
  // an open reader.
  bool AppendRecord(const SLogOne& record);
  // Record count after the last successful append.
  int GetRecordCount() const;

  // Reading (the history window): open, read records by index, close.
  bool Open();
  void Close();
  bool IsOpen() const;
  int CountRecords() const;  // whole records in the open file, 0 when not open
  // Reads record `index` (from 0) of the open file; false when not open or no whole record is there.
  bool ReadRecord(SLogOne& record, int index) const;

 private:
  mutable std::mutex m_mutex;
  std::u16string m_strPath;
  int m_nRecordCount = 0;
  int m_fd = -1;
};

extern CLogFile g_logSync;
extern CLogFile g_logResend;

}  // namespace core
