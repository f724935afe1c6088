/*
 * Writes and reads the notice archive's byte form. Small little-endian writers and a
 * bounds-checked reader produce and parse each record's six strings. StoreAlimiList and
 * LoadAlimiList wrap those records with a count and a class tag per record. While loading, each
 * record's Deserialize takes the whole byte view and an absolute position and hands back the new
 * position, from which the loader builds a fresh reader before the next tag. Store and load must
 * agree on the count prefix, the tag order (full class header first, short tag after) and the
 * string header.
 */
#include "net/notices/AlimiData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace net {

namespace {

constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kFirstClassTag = 0x8001;  // the class stored first, referred to again
constexpr uint16_t kSchema = 0;
constexpr std::string_view kClassName = "CAlimiData";
constexpr uint16_t kUnicodeMark = 0xFFFE;

void PutU8(std::string& out, uint8_t value) {
  out.push_back(static_cast<char>(value));
}
void PutU16(std::string& out, uint16_t value) {
  PutU8(out, static_cast<uint8_t>(value & 0xFF));
  PutU8(out, static_cast<uint8_t>(value >> 8));
}
void PutU32(std::string& out, uint32_t value) {
  PutU16(out, static_cast<uint16_t>(value & 0xFFFF));
  PutU16(out, static_cast<uint16_t>(value >> 16));
}

// Reads little-endian numbers from a byte view; every read checks what is left first.
class ByteReader {
 public:
  ByteReader(std::string_view bytes, size_t pos) : m_bytes(bytes), m_pos(pos) {}
  size_t Pos() const { return m_pos; }
  size_t Left() const { return m_bytes.size() - m_pos; }

  bool U8(uint8_t& value) {
    if (Left() < 1)
      return false;
    value = static_cast<uint8_t>(m_bytes[m_pos++]);
    return true;
  }
  bool U16(uint16_t& value) {
    uint8_t lo = 0, hi = 0;
    // Left() is checked before either byte is taken, so a short read consumes nothing and Pos()
    // stays where the value began.
    if (Left() < 2 || !U8(lo) || !U8(hi))
      return false;
    value = static_cast<uint16_t>(lo | (hi << 8));
    return true;
  }
  bool U32(uint32_t& value) {
    uint16_t lo = 0, hi = 0;
    if (Left() < 4 || !U16(lo) || !U16(hi))
      return false;
    value = static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16);
    return true;
  }
  bool Bytes(size_t count, std::string_view& out) {
    if (Left() < count)
      return false;
    out = m_bytes.substr(m_pos, count);
    m_pos += count;
    return true;
  }

 private:
  std::string_view m_bytes;
  size_t m_pos;
};

void PutString(std::string& out, std::u16string_view text) {
  PutU8(out, 0xFF);
  PutU16(out, kUnicodeMark);
  const size_t length = text.size();
  // The thresholds keep the marker values free: a one-byte length is never 0xFF, and a 16-bit one
  // is never 0xFFFE or 0xFFFF. For example, 10 units take one length byte, while 300 units take
  // 0xFF and then 300 as 16 bits.
  if (length < 0xFF) {
    PutU8(out, static_cast<uint8_t>(length));
  } else if (length < 0xFFFE) {
    PutU8(out, 0xFF);
    PutU16(out, static_cast<uint16_t>(length));
  } else {
    PutU8(out, 0xFF);
    PutU16(out, 0xFFFF);
    PutU32(out, static_cast<uint32_t>(length));
  }
  for (char16_t unit : text)
    PutU16(out, static_cast<uint16_t>(unit));
}

bool ReadString(ByteReader& in, std::u16string& text) {
  uint8_t lead = 0;
  uint16_t mark = 0;
  if (!in.U8(lead) || lead != 0xFF || !in.U16(mark) || mark != kUnicodeMark)
    return false;
  uint8_t shortLength = 0;
  if (!in.U8(shortLength))
    return false;
  uint32_t length = shortLength;
  if (shortLength == 0xFF) {
    uint16_t wordLength = 0;
    // A 16-bit length of 0xFFFE is refused because the writer never produces it. 0xFFFF means a
    // 32-bit length follows, and 0xFFFFFFFF is refused as well.
    if (!in.U16(wordLength) || wordLength == kUnicodeMark)
      return false;
    length = wordLength;
    if (wordLength == 0xFFFF && (!in.U32(length) || length == 0xFFFFFFFF))
      return false;
  }
  std::string_view units;
  // Comparing with Left() / 2 before multiplying keeps a huge length from overflowing or reaching
  // resize. For example, 0x7FFFFFFF units with 100 bytes left fail here.
  if (length > in.Left() / 2 || !in.Bytes(size_t{length} * 2, units))
    return false;
  text.resize(length);
  for (size_t i = 0; i < length; ++i) {
    // Each unit is rebuilt low byte first, matching PutU16.
    text[i] = static_cast<char16_t>(static_cast<uint8_t>(units[2 * i]) |
                                    (static_cast<uint8_t>(units[2 * i + 1]) << 8));
  }
  return true;
}

}  // namespace

CAlimiData::CAlimiData(std::u16string adminCode, std::u16string msgNo, std::u16string userType,
                       std::u16string regDate, std::u16string title, std::u16string content)
    : m_strAdminCode(std::move(adminCode)),
      m_strMsgNo(std::move(msgNo)),
      m_strUserType(std::move(userType)),
      m_strRegDate(std::move(regDate)),
      m_strTitle(std::move(title)),
      m_strContent(std::move(content)) {}

void CAlimiData::Serialize(std::string& out) const {
  // The field order must match the constructor's parameter order, because Deserialize hands the
  // strings back in this order.
  for (const std::u16string* field :
       {&m_strAdminCode, &m_strMsgNo, &m_strUserType, &m_strRegDate, &m_strTitle, &m_strContent})
    PutString(out, *field);
}

bool CAlimiData::Deserialize(std::string_view bytes, size_t& pos) {
  ByteReader in(bytes, pos);
  // The strings go into locals and replace the record only after all six were read, so a failure
  // halfway leaves the record as it was.
  std::array<std::u16string, 6> fields;
  for (std::u16string& field : fields) {
    if (!ReadString(in, field))
      return false;
  }
  *this = CAlimiData(std::move(fields[0]), std::move(fields[1]), std::move(fields[2]), std::move(fields[3]),
                     std::move(fields[4]), std::move(fields[5]));
  // The position moves only on success, so the caller's offset still points at the failed record.
  pos = in.Pos();
  return true;
}

std::string StoreAlimiList(const CAlimiList& list) {
  std::string out;
  const auto count = static_cast<uint32_t>(list.GetCount());
  // From 65535 on, the count is written as 0xFFFF followed by 32 bits. For example, 70000 records
  // write 0xFFFF and then 70000.
  if (count < 0xFFFF) {
    PutU16(out, static_cast<uint16_t>(count));
  } else {
    PutU16(out, 0xFFFF);
    PutU32(out, count);
  }
  bool first = true;
  for (auto pos = list.GetHeadPosition(); pos;) {
    const CAlimiData* record = list.GetNext(pos);
    // Only the first record carries the class header with schema and name. Every later record
    // writes just the short tag, and the loader expects exactly this order.
    if (first) {
      PutU16(out, kNewClassTag);
      PutU16(out, kSchema);
      PutU16(out, static_cast<uint16_t>(kClassName.size()));
      out += kClassName;
      first = false;
    } else {
      PutU16(out, kFirstClassTag);
    }
    record->Serialize(out);
  }
  return out;
}

bool LoadAlimiList(std::string_view bytes, CAlimiList& list) {
  // The list is emptied first, so after a failure it holds only the records before the damage.
  list.RemoveAll();
  ByteReader in(bytes, 0);
  uint16_t shortCount = 0;
  // Empty bytes fail here, so an empty archive returns false with an empty list.
  if (!in.U16(shortCount))
    return false;
  uint32_t count = shortCount;
  if (shortCount == 0xFFFF && !in.U32(count))
    return false;
  // The list grows record by record, so a count that the bytes cannot hold costs nothing: reading
  // stops where the records end.
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t tag = 0;
    if (!in.U16(tag))
      break;
    // Any unexpected tag, schema or name stops reading rather than skipping, because no length
    // tells where a record ends.
    if (i == 0) {
      uint16_t schema = 0, nameLength = 0;
      std::string_view name;
      if (tag != kNewClassTag || !in.U16(schema) || schema != kSchema || !in.U16(nameLength) ||
          !in.Bytes(nameLength, name) || name != kClassName)
        break;
    } else if (tag != kFirstClassTag) {
      break;
    }
    auto record = std::make_unique<CAlimiData>();
    size_t pos = in.Pos();
    if (!record->Deserialize(bytes, pos))
      break;
    in = ByteReader(bytes, pos);
    list.AddTail(std::move(record));
  }
  list.Rewind();
  // True only when exactly the counted records were read. A count larger than the records present
  // ends with fewer and returns false.
  return static_cast<uint32_t>(list.GetCount()) == count;
}

}  // namespace net
