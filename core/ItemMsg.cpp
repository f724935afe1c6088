#include "core/ItemMsg.h"

#include <bit>
#include <cstring>
#include <utility>
#include <vector>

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

// Position of the first 0x10 at or after `pos`, or `size` when there is none. Fields are short (a few
// to a few dozen bytes): one 16-byte compare usually finds the end, cheaper than a library call per
// field.
size_t FindFieldEnd(const char* data, size_t pos, size_t size) {
#if defined(__SSE2__)
  const __m128i separators = _mm_set1_epi8(kFieldEnd);
  while (size - pos >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, separators)));
    if (mask != 0) {
      return pos + static_cast<size_t>(std::countr_zero(mask));
    }
    pos += 16;
  }
#endif
  const void* end = std::memchr(data + pos, kFieldEnd, size - pos);
  return end ? static_cast<size_t>(static_cast<const char*>(end) - data) : size;
}

}  // namespace

namespace {
constexpr int kMaxRows = 999;    // three digits
constexpr int kMaxColumns = 99;  // two digits
const CDataMsg kNoRow;
}  // namespace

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
  // empty through the row widths. Rows and fields are made where they stay.
  const char* const data = content.data();
  const size_t size = content.size();
  size_t pos = 5;
  bool ranOut = false;
  std::vector<std::string_view> fields;
  for (int r = 0; r < rows && !ranOut; ++r) {
    fields.clear();
    size_t kept = 0;  // fields up to the last one that is not empty
    for (int c = 0; c < columns; ++c) {
      if (pos >= size) {
        ranOut = true;  // this field and every further one are empty
        break;
      }
      const size_t stop = FindFieldEnd(data, pos, size);
      fields.emplace_back(data + pos, stop - pos);
      if (stop > pos)
        kept = fields.size();
      pos = stop < size ? stop + 1 : npos;
    }
    if (kept == 0)
      continue;
    // Announced rows before this one that held nothing read as blank rows.
    while (m_arrData.GetSize() < r)
      m_arrData.Add(m_blankRow);
    CDataMsg& row = m_arrData.AddNew();
    row.SetWidth(columns);
    row.Reserve(static_cast<int>(kept));
    for (size_t c = 0; c < kept; ++c)
      row.AddBytes(fields[c]);
  }
  return ranOut ? npos : pos;
}

}  // namespace core
