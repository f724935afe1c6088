/*
 * Reads the version note out of an ELF file without running it. ReadVersionNote checks the
 * identification bytes for magic, native byte order and class, then picks the 32- or 64-bit header
 * types for FromSections. FromSections reads the section header table through FileBytes and passes
 * each small note section to FromNotes, which walks the note records and hands a payload of the
 * right owner and type to FromPayload. Each offset and length taken from the file is checked
 * against the bytes actually read before use.
 */
#include "platform/files/VersionNote.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/files/Files.h"
#include "platform/text/Text.h"

namespace plat {
namespace {

// Note sections are small; a larger one is not ours and is not read into memory.
constexpr uint64_t kMaxNoteSection = 64 * 1024;
// Four version words and the two text lengths: 24 bytes precede the texts.
constexpr uint32_t kWordsBeforeTexts = 6;

// Positioned reads that never go past the end of the file, whatever the file's headers claim. Only a
// regular file is read: a FIFO or a device under a program's name is no program, and must not block.
class FileBytes {
 public:
  // When opening or fstat fails, m_size stays 0, so every Read of one byte or more fails before
  // the descriptor is used.
  explicit FileBytes(const std::string& path) : m_fd(OpenRegularFile(path)) {
    struct stat st {};
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && st.st_size > 0)
      m_size = static_cast<uint64_t>(st.st_size);
  }
  ~FileBytes() {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  uint64_t size() const { return m_size; }

  bool Read(uint64_t offset, uint64_t length, std::string& out) {
    // Comparing length with m_size - offset, once offset is known not to exceed m_size, never
    // wraps as offset + length could.
    if (offset > m_size || length > m_size - offset)
      return false;
    out.assign(static_cast<size_t>(length), '\0');
    uint64_t done = 0;
    while (done < length) {
      const ssize_t n = ::pread(m_fd, out.data() + done, static_cast<size_t>(length - done),
                                static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return false;
      done += static_cast<uint64_t>(n);
    }
    return true;
  }

 private:
  int m_fd;
  uint64_t m_size = 0;
};

// Copied because an offset from the file need not be aligned for T.
template <class T>
T Load(const std::string& bytes, uint64_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

uint64_t AlignUp(uint64_t value, uint64_t align) {
  return (value + align - 1) / align * align;
}

std::optional<VersionNote> FromPayload(const std::string& bytes, uint64_t at, uint64_t size) {
  const uint64_t fixed = kWordsBeforeTexts * 4;
  if (size < fixed)
    return std::nullopt;
  VersionNote note;
  for (size_t i = 0; i < 4; ++i) {
    const uint32_t part = Load<uint32_t>(bytes, at + 4 * i);
    if (part > 0xFFFF)
      return std::nullopt;
    note.version[i] = static_cast<uint16_t>(part);
  }
  const uint64_t companyLength = Load<uint32_t>(bytes, at + 16);
  const uint64_t productLength = Load<uint32_t>(bytes, at + 20);
  // The texts must fill the payload exactly: with size 40, company 10 requires product 6. Checking
  // companyLength first keeps size - fixed - companyLength from wrapping.
  if (companyLength > size - fixed || productLength != size - fixed - companyLength)
    return std::nullopt;
  note.company = bytes.substr(at + fixed, companyLength);
  note.product = bytes.substr(at + fixed + companyLength, productLength);
  return note;
}

// Walks the notes of one note section (name and payload each padded to `align`).
std::optional<VersionNote> FromNotes(const std::string& bytes, uint64_t align) {
  const uint64_t size = bytes.size();
  uint64_t pos = 0;
  // Twelve bytes hold the name size, payload size and type; a shorter tail ends the walk.
  while (size - pos >= 12) {
    const uint64_t nameSize = Load<uint32_t>(bytes, pos);
    const uint64_t payloadSize = Load<uint32_t>(bytes, pos + 4);
    const uint32_t type = Load<uint32_t>(bytes, pos + 8);
    const uint64_t nameAt = pos + 12;
    if (nameSize > size - nameAt)
      return std::nullopt;
    const uint64_t payloadAt = nameAt + AlignUp(nameSize, align);
    // Padding the name can place payloadAt past the end, so that is checked before size -
    // payloadAt is taken.
    if (payloadAt > size || payloadSize > size - payloadAt)
      return std::nullopt;
    // sizeof kVersionNoteOwner counts the terminating NUL, which an ELF note's name size includes.
    if (type == kVersionNoteType && nameSize == sizeof kVersionNoteOwner &&
        std::memcmp(bytes.data() + nameAt, kVersionNoteOwner, nameSize) == 0) {
      if (auto note = FromPayload(bytes, payloadAt, payloadSize))
        return note;
    }
    const uint64_t next = payloadAt + AlignUp(payloadSize, align);
    if (next >= size)
      break;
    pos = next;
  }
  return std::nullopt;
}

template <class Ehdr, class Shdr>
std::optional<VersionNote> FromSections(FileBytes& file) {
  std::string bytes;
  if (!file.Read(0, sizeof(Ehdr), bytes))
    return std::nullopt;
  const auto header = Load<Ehdr>(bytes, 0);
  // An offset of 0 means no section header table; an entry size other than sizeof(Shdr) would make
  // indexing by sizeof(Shdr) read the wrong fields.
  if (header.e_shoff == 0 || header.e_shentsize != sizeof(Shdr))
    return std::nullopt;
  uint64_t count = header.e_shnum;
  if (count == 0) {
    // Extended numbering: the real count sits in the first section header.
    if (!file.Read(header.e_shoff, sizeof(Shdr), bytes))
      return std::nullopt;
    count = Load<Shdr>(bytes, 0).sh_size;
  }
  // Bounding count by file.size() / sizeof(Shdr) rejects a table larger than the file before it is
  // allocated, and keeps count * sizeof(Shdr) from overflowing.
  if (count == 0 || count > file.size() / sizeof(Shdr))
    return std::nullopt;
  std::string table;
  if (!file.Read(header.e_shoff, count * sizeof(Shdr), table))
    return std::nullopt;
  for (uint64_t i = 0; i < count; ++i) {
    const auto section = Load<Shdr>(table, i * sizeof(Shdr));
    if (section.sh_type != SHT_NOTE || section.sh_size > kMaxNoteSection)
      continue;
    if (!file.Read(section.sh_offset, section.sh_size, bytes))
      continue;
    // A section that fails to read or holds no valid note is skipped for the next one; 8-byte
    // alignment is honoured, anything else is walked at 4.
    if (auto note = FromNotes(bytes, section.sh_addralign == 8 ? 8 : 4))
      return note;
  }
  return std::nullopt;
}

}  // namespace

std::string VersionNote::VersionText() const {
  return FormatC("%u, %u, %u, %u", unsigned{version[0]}, unsigned{version[1]}, unsigned{version[2]},
                 unsigned{version[3]});
}

std::string VersionNote::DottedText() const {
  return FormatC("%u.%u.%u.%u", unsigned{version[0]}, unsigned{version[1]}, unsigned{version[2]},
                 unsigned{version[3]});
}

std::optional<VersionNote> ReadVersionNote(const std::string& path) {
  if (path.empty())
    return std::nullopt;
  FileBytes file(path);
  std::string ident;
  if (!file.Read(0, EI_NIDENT, ident) || std::memcmp(ident.data(), ELFMAG, SELFMAG) != 0)
    return std::nullopt;
  // Load copies bytes without swapping, so a file of the other byte order is refused rather than
  // misread.
  const unsigned char nativeData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  if (static_cast<unsigned char>(ident[EI_DATA]) != nativeData)
    return std::nullopt;
  switch (static_cast<unsigned char>(ident[EI_CLASS])) {
    case ELFCLASS64:
      return FromSections<Elf64_Ehdr, Elf64_Shdr>(file);
    case ELFCLASS32:
      return FromSections<Elf32_Ehdr, Elf32_Shdr>(file);
    default:
      return std::nullopt;
  }
}

std::optional<VersionNote> RunningProgramVersionNote() {
  return ReadVersionNote("/proc/self/exe");
}

}  // namespace plat
