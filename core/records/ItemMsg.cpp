#include "core/records/ItemMsg.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Text.h"

namespace core {

namespace {

constexpr char kTableEnd = '\x01';
constexpr char kFieldEnd = '\x10';

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Value of `width` ASCII digits at the start of `text`, or -1 when any of them is not a digit.
int ReadCount(std::string_view text, size_t width) {
  if (text.size() < width) {
    return -1;
  }
  int value = 0;
  for (size_t i = 0; i < width; ++i) {
    if (!IsAsciiDigit(text[i])) {
      return -1;
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The part of a run that can hold counts and fields: up to its first 0x01 or NUL. Fields never hold
// 0x01, so the table's closing byte is never taken for a field.
std::string_view TableContent(std::string_view text) {
  if (text.empty()) {
    return text;
  }
  if (const void* end = std::memchr(text.data(), kTableEnd, text.size())) {
    text = text.substr(0, static_cast<size_t>(static_cast<const char*>(end) - text.data()));
  }
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    text = text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
  }
  return text;
}

// The field ends (0x10 bytes) of a table's content, handed out in order. The content is looked at
// 64 bytes at a time, each block turned into one bit per byte that is a field end; the next end is
// then the lowest bit left. Finding an end does not wait for the end before it (as a search from
// each field's start would, its load depending on the last search's result), so the search keeps
// pace with the copies of the fields instead of adding its latency to every field. Nothing is
// allocated: one block's bits are held at a time.
class FieldEnds {
 public:
  FieldEnds(const char* data, size_t size, size_t pos) : data_(data), size_(size), block_(pos) {
    bits_ = pos < size ? BlockBits(pos) : 0;
  }

  // Position of the next field end, or the content's size when there is none.
  size_t Next() {
    while (bits_ == 0) {
      block_ += kBlock;
      if (block_ >= size_)
        return size_;
      bits_ = BlockBits(block_);
    }
    const size_t end = block_ + static_cast<size_t>(std::countr_zero(bits_));
    bits_ &= bits_ - 1;
    return end;
  }

 private:
  static constexpr size_t kBlock = 64;

  // One bit per byte of the block at `at` (fewer bytes at the end of the content) that is a field end.
  uint64_t BlockBits(size_t at) const {
    const size_t left = size_ - at;
    if (left < kBlock) {
      char tail[kBlock] = {};
      std::memcpy(tail, data_ + at, left);
      return Bits(tail);
    }
    return Bits(data_ + at);
  }

  static uint64_t Bits(const char* block) {
#if defined(__SSE2__)
    const __m128i ends = _mm_set1_epi8(kFieldEnd);
    const auto bits16 = [&](int i) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
      return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, ends))));
    };
    return bits16(0) | (bits16(1) << 16) | (bits16(2) << 32) | (bits16(3) << 48);
#else
    uint64_t bits = 0;
    for (size_t i = 0; i < kBlock; ++i)
      bits |= static_cast<uint64_t>(block[i] == kFieldEnd) << i;
    return bits;
#endif
  }

  const char* data_;
  size_t size_;
  size_t block_;   // where the current block starts
  uint64_t bits_;  // the ends of the current block not yet handed out
};

}  // namespace

namespace {
constexpr int kMaxRows = 999;    // three digits
constexpr int kMaxColumns = 99;  // two digits
const CDataMsg kNoRow;
}  // namespace

std::unique_ptr<CItemMsg> OneRowItem(std::initializer_list<const std::string*> fields) {
  CStringArrayA row;
  for (const std::string* field : fields)
    row.Add(*field);
  auto item = std::make_unique<CItemMsg>();
  item->AddRow(row);
  return item;
}

void CItemMsg::AddRow(const CStringArrayA& row) {
  m_arrData.Add(CDataMsg(row));
  m_nColumnCount = row.GetSize();
}

const CDataMsg& CItemMsg::GetRow(int index) const {
  if (index >= 0 && index < m_arrData.GetSize())
    return m_arrData.GetAt(index);
  if (index >= 0 && index < m_nRowCount)
    return m_blankRow;
  return kNoRow;
}

bool CItemMsg::FitsCounts() const {
  return GetRowCount() <= kMaxRows && m_nColumnCount <= kMaxColumns;
}

const std::string& CItemMsg::Build() {
  m_strText.clear();
  AppendTo(m_strText);
  return m_strText;
}

bool CItemMsg::AppendTo(std::string& out) const {
  if (!FitsCounts())
    return false;
  const int rows = GetRowCount();
  if (rows > 0) {
    out += plat::FormatC("%03d%02d", rows, m_nColumnCount);
    for (int r = 0; r < rows; ++r) {
      GetRow(r).AppendTo(out);
    }
  }
  out += kTableEnd;
  return true;
}

size_t CItemMsg::ReadField(std::string_view text, size_t pos, std::string& field) {
  field.clear();
  for (size_t i = pos; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kFieldEnd) {
      field.assign(text.data() + pos, i - pos);
      return i + 1;
    }
    if (c == '\0') {
      field.assign(text.data() + pos, i - pos);
      return npos;
    }
  }
  if (pos < text.size()) {
    field.assign(text.data() + pos, text.size() - pos);
  }
  return npos;
}

size_t CItemMsg::Parse(std::string_view text) {
  return ParseCut(text, TableContent(text));
}

size_t CItemMsg::ParseCut(std::string_view text, std::string_view content) {
  m_arrData.RemoveAll();
  m_nRowCount = 0;
  m_bMalformed = false;
  if (!text.empty() && text[0] == kTableEnd) {
    m_nColumnCount = 0;
    return 1;
  }
  size_t length = 0;
  while (length < 5 && length < text.size() && text[length] != '\0') {
    ++length;
  }
  if (length < 5) {
    m_bMalformed = true;
    return npos;  // too short for the counts: no rows, column count unchanged
  }

  const int rows = ReadCount(content, 3);
  const int columns = content.size() >= 3 ? ReadCount(content.substr(3), 2) : -1;
  if (rows < 0 || columns < 0) {
    m_nColumnCount = 0;
    m_bMalformed = true;
    return npos;
  }
  m_nColumnCount = columns;
  m_nRowCount = rows;
  m_blankRow = CDataMsg();
  m_blankRow.SetWidth(columns);

  // The content holds neither NUL nor 0x01, so fields are simply the runs between 0x10 bytes. Only
  // what the bytes hold is kept: a row keeps its fields up to its last one that is not empty, and
  // rows are kept up to the last one that holds such a field; every other announced field reads as
  // empty through the row widths. One pass, with rows and fields made where they stay: a row is made
  // at its first field that is not empty, and its empty fields at the end are dropped again.
  const char* const data = content.data();
  const size_t size = content.size();
  size_t pos = 5;
  bool ranOut = false;
  FieldEnds ends(data, size, pos);
  for (int r = 0; r < rows && !ranOut; ++r) {
    // The empty fields at the start of the row.
    int c = 0;
    size_t stop = ends.Next();
    for (; c < columns && stop == pos; ++c) {
      if (stop == size) {
        ranOut = true;  // this field and every further one are empty
        break;
      }
      pos = stop + 1;
      if (c + 1 < columns)
        stop = ends.Next();
    }
    if (ranOut || c == columns)
      continue;  // nothing held: the row reads as blank
    // Room for every row up to the last one the bytes can hold, made once at the first row kept: a
    // later row is only read once each row before it was read whole, one 0x10 at least per field.
    if (m_arrData.IsEmpty())
      m_arrData.Reserve(
          std::min(rows, r + 1 + static_cast<int>((size - stop) / static_cast<size_t>(columns))));
    // Announced rows before this one that held nothing read as blank rows.
    while (m_arrData.GetSize() < r)
      m_arrData.Add(m_blankRow);
    CDataMsg& row = m_arrData.AddNew();
    row.SetWidth(columns);
    // The fields read so far and at most one per byte that is left.
    row.Reserve(
        static_cast<int>(std::min(static_cast<size_t>(columns), static_cast<size_t>(c) + 1 + (size - stop))));
    for (int i = 0; i < c; ++i)
      row.AddBytes({});
    for (;;) {
      row.AddBytes(std::string_view(data + pos, stop - pos));
      if (stop == size) {
        ranOut = true;  // the fields after this one are empty
        break;
      }
      pos = stop + 1;
      if (++c == columns)
        break;
      stop = ends.Next();
    }
    row.DropEmptyTail();
  }
  return ranOut ? npos : pos;
}

}  // namespace core
