#include "utilitylib/data/DataSource.h"

#include <cstdint>

#include "platform/Text.h"

namespace olvix {

std::string CommandTimeoutText(int seconds) {
  return "HYT00 the statement did not end within its time-out of " + std::to_string(seconds) + " seconds";
}

automation::Variant WholeNumber(int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX)
    return static_cast<int32_t>(value);
  return value;
}

std::u16string TextOfUtf8(std::string_view bytes) {
  std::u16string text = plat::Utf8ToUtf16(bytes);
  if (plat::Utf16ToUtf8(text) != bytes)
    throw DataError("a text value is not valid UTF-8 and cannot be read unchanged");
  return text;
}

DataTable ReadAll(ICursor& cursor) {
  DataTable table;
  table.fields = cursor.Fields();
  for (std::vector<automation::Variant> row; cursor.Next(row);)
    table.rows.push_back(std::move(row));
  return table;
}

bool TableCursor::Next(std::vector<automation::Variant>& row) {
  if (next_ >= table_.rows.size()) {
    row.clear();
    return false;
  }
  row = std::move(table_.rows[next_++]);
  return true;
}

std::u16string QuotedName(std::u16string_view name) {
  std::u16string out = u"\"";
  for (char16_t c : name) {
    if (c == u'"')
      out += u'"';
    out += c;
  }
  return out + u"\"";
}

std::optional<std::u16string> DelimitedName(std::u16string_view name) {
  const std::u16string text = plat::TrimBlanks16(name);
  std::u16string out;
  size_t i = 0;
  while (true) {
    std::u16string part;
    if (i < text.size() && (text[i] == u'"' || text[i] == u'[')) {
      const char16_t close = text[i] == u'"' ? u'"' : u']';
      size_t j = i + 1;
      for (;; ++j) {
        if (j >= text.size())
          return std::nullopt;
        if (text[j] == close) {
          if (j + 1 < text.size() && text[j + 1] == close) {
            ++j;  // a doubled closing character stands for itself
            continue;
          }
          break;
        }
      }
      part = text.substr(i, j + 1 - i);
      i = j + 1;
    } else {
      const size_t dot = text.find(u'.', i);
      const std::u16string bare = plat::TrimBlanks16(
          std::u16string_view(text).substr(i, dot == std::u16string::npos ? std::u16string::npos : dot - i));
      if (bare.empty())
        return std::nullopt;
      part = QuotedName(bare);
      i = dot == std::u16string::npos ? text.size() : dot;
    }
    out += part;
    if (i == text.size())
      return out;
    if (text[i] != u'.')
      return std::nullopt;
    out += u'.';
    ++i;
  }
}

}  // namespace olvix
