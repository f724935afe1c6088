#include "core/records/DataMsg.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace core {

namespace {

const std::string kNoField;
const CDataMsg kNoRow;

constexpr char kFieldEnd = '\x10';

// True when `text` may hold a framing byte: all three are below 0x11, and eight bytes at a time are
// tested for any byte below 0x11 (ordinary text has none, so the exact look is rarely needed).
bool MayHoldFramingByte(const char* text, size_t size) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    if (((word - kOnes * 0x11) & ~word & kHighs) != 0) {
      return true;
    }
  }
  for (; i < size; ++i) {
    if (static_cast<unsigned char>(text[i]) <= 0x10) {
      return true;
    }
  }
  return false;
}

// Copies one outgoing field to `dst` followed by 0x10 and returns the position after it. The framing
// bytes 0x00, 0x01 and 0x10 cannot travel inside a field, so they go out as blanks.
char* PutField(char* dst, const std::string& field) {
  const size_t size = field.size();
  if (size != 0) {
    std::memcpy(dst, field.data(), size);
    if (MayHoldFramingByte(field.data(), size)) {
      for (size_t i = 0; i < size; ++i) {
        const char c = dst[i];
        if (c == '\x00' || c == '\x01' || c == kFieldEnd) {
          dst[i] = ' ';
        }
      }
    }
  }
  dst[size] = kFieldEnd;
  return dst + size + 1;
}

}  // namespace

int CStringArrayA::Add(std::string value) {
  m_values.push_back(std::move(value));
  return static_cast<int>(m_values.size()) - 1;
}

const std::string& CStringArrayA::GetAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_values.size()) {
    return kNoField;
  }
  return m_values[static_cast<size_t>(index)];
}

bool CStringArrayA::SetAt(int index, std::string value) {
  if (index < 0 || static_cast<size_t>(index) >= m_values.size()) {
    return false;
  }
  m_values[static_cast<size_t>(index)] = std::move(value);
  return true;
}

void CStringArrayA::Assign(const CStringArrayA& other) {
  if (&other == this) {
    return;
  }
  m_values.clear();
  m_values.reserve(other.m_values.size());
  for (const std::string& value : other.m_values) {
    m_values.push_back(value);
  }
}

const std::string& CDataMsg::Build() {
  m_strText.clear();
  AppendTo(m_strText);
  return m_strText;
}

void CDataMsg::AppendTo(std::string& out) const {
  size_t total = 0;
  for (const std::string& field : Values()) {
    total += field.size() + 1;
  }
  const size_t start = out.size();
  out.resize(start + total);
  char* dst = out.data() + start;
  for (const std::string& field : Values()) {
    dst = PutField(dst, field);
  }
  // The empty fields a received row announces but does not hold.
  out.append(static_cast<size_t>(GetSize()) - Values().size(), kFieldEnd);
}

int CDataMsgArray::Add(const CDataMsg& row) {
  m_rows.push_back(row);
  return static_cast<int>(m_rows.size()) - 1;
}

int CDataMsgArray::Add(CDataMsg&& row) {
  m_rows.push_back(std::move(row));
  return static_cast<int>(m_rows.size()) - 1;
}

const CDataMsg& CDataMsgArray::GetAt(int index) const {
  if (index < 0 || index >= GetSize()) {
    return kNoRow;
  }
  return m_rows[static_cast<size_t>(index)];
}

CDataMsg* CDataMsgArray::ElementAt(int index) {
  if (index < 0 || index >= GetSize()) {
    return nullptr;
  }
  return &m_rows[static_cast<size_t>(index)];
}

void CDataMsgArray::Reserve(int count) {
  if (count > 0) {
    m_rows.reserve(static_cast<size_t>(count));
  }
}

}  // namespace core
