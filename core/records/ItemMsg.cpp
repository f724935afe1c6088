#include "core/records/ItemMsg.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/Text.h"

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
// pace with the copies of the fields instead of adding its latency to every field.
//
// The bits of a window of blocks are found ahead, so that moving on to the next block is a choice of
// values rather than a branch: a block holds a varying number of ends, and a branch taken when its
// bits run out is mispredicted about once a block. Nothing is allocated: one window is held at a time.
class FieldEnds {
 public:
  FieldEnds(const char* data, size_t size, size_t pos) : m_end(data + size) { Load(data + pos); }

  const char* End() const { return m_end; }

  // The next field end, or End() when there is none.
  const char* Next() {
    Cursor at = m_at;
    const char* stop = Step(at) ? Take(at) : m_end;
    m_at = at;
    return stop;
  }

  // Appends to `row` the fields that start at `p`, at most `count` of them. Returns the position after
  // the last one's end, or null when the content ended inside them (its last field is then the bytes
  // up to the content's end, and the fields after it are not there).
  //
  // A long field's copy calls out of line, so the loop keeps little in registers across it: the
  // cursor, the field's start and the count.
  const char* AppendFields(CDataMsg& row, const char* p, int count) {
    Cursor at = m_at;
    for (; count > 0; --count) {
      if (!Step(at)) {
        row.AddBytes(std::string_view(p, static_cast<size_t>(m_end - p)));
        p = nullptr;
        break;
      }
      const char* stop = Take(at);
      row.AddBytes(std::string_view(p, static_cast<size_t>(stop - p)), m_end);
      p = stop + 1;
    }
    m_at = at;
    return p;
  }

 private:
  static constexpr size_t kBlock = 64;
  static constexpr size_t kWindow = 32;  // blocks whose bits are found ahead

  struct Cursor {
    size_t block = 0;   // the current block of the window
    uint64_t bits = 0;  // its ends not yet handed out
    uint64_t next = 0;  // the ends of the block after it
  };

  // Makes sure the cursor's bits hold the next end; false when the content holds no further end.
  bool Step(Cursor& at) {
    // When the block's bits are used up, take the next block's: a choice of values, not a branch, and
    // no wait for a load (the next block's bits are already at hand).
    const uint64_t used = uint64_t{0} - static_cast<uint64_t>(at.bits == 0);  // all ones or none
    at.bits |= at.next & used;
    at.block += used & 1;
    at.next = m_masks[at.block + 1];
    return at.bits != 0 || Advance(at);
  }

  // The end the cursor's bits hold first, handed out.
  const char* Take(Cursor& at) const {
    const char* stop = m_window + at.block * kBlock + std::countr_zero(at.bits);
    at.bits &= at.bits - 1;
    return stop;
  }

  // Moves the cursor on to the next block with a field end, loading the next window when this one is
  // used up; false when the content holds no further end.
  bool Advance(Cursor& at) {
    for (;;) {
      while (at.block < m_blocks && m_masks[at.block] == 0)
        ++at.block;
      if (at.block < m_blocks) {
        at.bits = m_masks[at.block];
        at.next = m_masks[at.block + 1];
        return true;
      }
      if (static_cast<size_t>(m_end - m_window) <= kWindow * kBlock) {
        // The last window: from now on every block reads as empty.
        std::fill(std::begin(m_masks), std::end(m_masks), 0);
        m_blocks = 0;
        at = Cursor();
        return false;
      }
      Load(m_window + kWindow * kBlock);
      at = m_at;
    }
  }

  // Finds the bits of the blocks of the window that starts at `from`; the cursor is at its first.
  void Load(const char* from) {
    m_window = from;
    const size_t size = static_cast<size_t>(m_end - from);
    m_blocks = std::min(kWindow, (size + kBlock - 1) / kBlock);
    const size_t whole = std::min(kWindow, size / kBlock);
    for (size_t i = 0; i < whole; ++i)
      m_masks[i] = Bits(from + i * kBlock);
    if (whole < m_blocks) {
      char tail[kBlock] = {};
      std::memcpy(tail, from + whole * kBlock, size % kBlock);
      m_masks[whole] = Bits(tail);
    }
    std::fill(m_masks + m_blocks, std::end(m_masks), 0);
    m_at.block = 0;
    m_at.bits = m_masks[0];
    m_at.next = m_masks[1];
  }

  // One bit per byte of the 64 bytes at `block` that is a field end.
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

  const char* const m_end;
  const char* m_window = nullptr;  // where block 0 of the window starts
  size_t m_blocks = 0;             // blocks of the window that hold content
  Cursor m_at;
  // The bits of each block of the window, 0 for the blocks past the content, and two more that stay 0
  // (moving past the window's last block reads them).
  uint64_t m_masks[kWindow + 2] = {};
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
  m_bCountsMismatch = false;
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
  if (columns == 0) {
    m_bCountsMismatch = rows > 0 && content.size() > 5;
    return 5;  // rows without fields: the counts are all the table holds
  }
  const char* const data = content.data();
  const size_t size = content.size();
  // The bytes end before the fields the counts announce.
  const auto ranOut = [this] {
    m_bCountsMismatch = true;
    return npos;
  };
  FieldEnds ends(data, size, 5);
  const char* const end = ends.End();
  const char* p = data + 5;
  for (int r = 0; r < rows; ++r) {
    // The empty fields at the start of the row.
    int c = 0;
    const char* stop = ends.Next();
    while (stop == p) {
      if (stop == end)
        return ranOut();  // this field and every further one are empty
      p = stop + 1;
      if (++c == columns)
        break;
      stop = ends.Next();
    }
    if (c == columns)
      continue;  // nothing held: the row reads as blank
    const size_t left = static_cast<size_t>(end - stop);
    // Room for every row up to the last one the bytes can hold, made once at the first row kept: a
    // later row is only read once each row before it was read whole, one 0x10 at least per field.
    if (m_arrData.IsEmpty())
      m_arrData.Reserve(std::min(rows, r + 1 + static_cast<int>(left / static_cast<size_t>(columns))));
    // Announced rows before this one that held nothing read as blank rows.
    while (m_arrData.GetSize() < r)
      m_arrData.Add(m_blankRow);
    CDataMsg& row = m_arrData.AddNew();
    row.SetWidth(columns);
    // The fields read so far and at most one per byte that is left.
    row.Reserve(static_cast<int>(std::min(static_cast<size_t>(columns), static_cast<size_t>(c) + 1 + left)));
    for (int i = 0; i < c; ++i)
      row.AddBytes({});
    row.AddBytes(std::string_view(p, static_cast<size_t>(stop - p)), end);
    if (stop == end)
      return ranOut();  // the fields after this one are empty (and this one is not)
    p = ends.AppendFields(row, stop + 1, columns - c - 1);
    row.DropEmptyTail();
    if (p == nullptr)
      return ranOut();
  }
  // Bytes after the announced fields are fields the counts do not hold.
  m_bCountsMismatch = p != end;
  return static_cast<size_t>(p - data);
}

}  // namespace core
