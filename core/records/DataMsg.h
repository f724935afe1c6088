#pragma once
// The rows of a message body: the fields of one row (CStringArrayA), one row with its serialised text
// (CDataMsg) and the rows of one table (CDataMsgArray). Fields are narrow wire text (CP949 bytes)
// and are never converted here.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A growable array of narrow strings: the fields of one row in order. Reading an index outside the
// array gives an empty string, the same as a field missing from a short row of a reply.
class CStringArrayA {
 public:
  CStringArrayA() = default;
  virtual ~CStringArrayA() = default;
  CStringArrayA(const CStringArrayA&) = default;
  CStringArrayA& operator=(const CStringArrayA&) = default;
  CStringArrayA(CStringArrayA&&) = default;
  CStringArrayA& operator=(CStringArrayA&&) = default;

  // The number of fields; a received row (CDataMsg) counts the fields its table announces.
  virtual int GetSize() const { return static_cast<int>(m_values.size()); }
  int GetCount() const { return GetSize(); }
  bool IsEmpty() const { return GetSize() == 0; }

  // Appends a field and returns its index.
  int Add(std::string value);
  // Appends a field made from `bytes`, built in place in the array (no temporary string).
  void AddBytes(std::string_view bytes) { m_values.emplace_back(bytes.data(), bytes.size()); }
  // The same, for bytes inside a larger buffer that may be read up to `readable`. A short field is
  // copied as a block of fixed size and then cut to its own size: both are done in line, where a copy
  // of varying size would be a call per field. The block fits a short string's own room, so nothing is
  // allocated for it. Always in line: a reader calls it once per field.
  [[gnu::always_inline]] void AddBytes(std::string_view bytes, const char* readable) {
    constexpr size_t kShort = 15;
    if (bytes.size() <= kShort && static_cast<size_t>(readable - bytes.data()) >= kShort)
      m_values.emplace_back(bytes.data(), kShort).resize(bytes.size());
    else
      m_values.emplace_back(bytes.data(), bytes.size());
  }
  const std::string& GetAt(int index) const;
  const std::string& operator[](int index) const { return GetAt(index); }
  // Replaces an existing field; an index outside the array changes nothing and returns false.
  bool SetAt(int index, std::string value);
  void RemoveAll() { m_values.clear(); }
  // Removes the empty fields at the end.
  void DropEmptyTail() {
    while (!m_values.empty() && m_values.back().empty())
      m_values.pop_back();
  }
  void Reserve(int count) {
    if (count > 0)
      m_values.reserve(static_cast<size_t>(count));
  }

  // Empties this array and appends a copy of every string of `other`, in order.
  void Assign(const CStringArrayA& other);

  // The fields held. A received row may hold fewer than GetSize(): read fields with GetAt.
  const std::vector<std::string>& Values() const { return m_values; }

 private:
  std::vector<std::string> m_values;
};

// One row of a table: its fields plus the row serialised. Copying copies the fields only.
class CDataMsg : public CStringArrayA {
 public:
  CDataMsg() = default;
  explicit CDataMsg(const CStringArrayA& fields) : CStringArrayA(fields) {}
  CDataMsg(const CDataMsg& other) : CStringArrayA(other), m_nWidth(other.m_nWidth) {}
  CDataMsg& operator=(const CDataMsg& other) {
    CStringArrayA::operator=(other);
    m_nWidth = other.m_nWidth;
    return *this;
  }
  CDataMsg(CDataMsg&& other) noexcept : CStringArrayA(std::move(other)), m_nWidth(other.m_nWidth) {}
  CDataMsg& operator=(CDataMsg&& other) noexcept {
    // The width is this class's own: read it before the fields are moved away.
    m_nWidth = other.m_nWidth;
    CStringArrayA::operator=(std::move(other));
    return *this;
  }

  // The row's width: its fields, or the column count of a received table when that is larger. A
  // received row keeps only the fields its bytes hold; the fields it lacks read as empty and cost
  // nothing until they are asked for.
  int GetSize() const override { return std::max(static_cast<int>(Values().size()), m_nWidth); }
  void SetWidth(int width) { m_nWidth = width; }

  // Every field followed by 0x10 (the last one too). The bytes 0x00, 0x01 and 0x10 inside a field
  // would break the framing of the body, so they go out as blanks.
  const std::string& Build();
  // Appends the same bytes as Build to `out` without keeping them in the row.
  void AppendTo(std::string& out) const;
  const std::string& GetText() const { return m_strText; }

 private:
  std::string m_strText;
  int m_nWidth = 0;
};

// The rows of one table, held by value. Reading a row outside the array gives an empty row.
class CDataMsgArray {
 public:
  int GetSize() const { return static_cast<int>(m_rows.size()); }
  int GetCount() const { return GetSize(); }
  bool IsEmpty() const { return m_rows.empty(); }

  int Add(const CDataMsg& row);
  int Add(CDataMsg&& row);
  const CDataMsg& GetAt(int index) const;
  const CDataMsg& operator[](int index) const { return GetAt(index); }
  CDataMsg* ElementAt(int index);
  // Appends an empty row and returns it, so a reader can fill the row where it stays.
  CDataMsg& AddNew() { return m_rows.emplace_back(); }
  void RemoveAll() { m_rows.clear(); }
  void Reserve(int count);

  const std::vector<CDataMsg>& Rows() const { return m_rows; }

 private:
  std::vector<CDataMsg> m_rows;
};

}  // namespace core
