#include "utilitylib/data/DataSource.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/text/Text.h"
#include "utilitylib/basic/VbConversion.h"

namespace olvix {

std::string CommandTimeoutText(int seconds) {
  return "HYT00 the statement did not end within its time-out of " + std::to_string(seconds) + " seconds";
}

automation::Variant WholeNumber(int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX)
    return static_cast<int32_t>(value);
  return value;
}

std::optional<automation::Variant> DecimalValue(std::string_view text) {
  const std::string_view trimmed = plat::TrimBlanks(text);
  size_t i = 0;
  const bool negative = !trimmed.empty() && trimmed[0] == '-';
  if (!trimmed.empty() && (trimmed[0] == '-' || trimmed[0] == '+'))
    ++i;
  std::string whole, fraction;
  bool point = false;
  for (; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    if (c >= '0' && c <= '9')
      (point ? fraction : whole) += c;
    else if (c == '.' && !point)
      point = true;
    else
      break;
  }
  const auto number = ParseNumberText(plat::Utf8ToUtf16(trimmed));
  if (i != trimmed.size() || (whole.empty() && fraction.empty()))
    return number ? std::optional<automation::Variant>(*number) : std::nullopt;
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  while (!fraction.empty() && fraction.back() == '0')
    fraction.pop_back();
  const std::string digits = whole + fraction;
  const size_t first = digits.find_first_not_of('0');
  if (number && (first == std::string::npos || digits.size() - first <= 15))
    return *number;
  // A whole number, or an amount counted in ten-thousandths, while it fits 64 bits.
  if (whole.size() <= 19 && fraction.size() <= 4) {
    const __int128 limit = static_cast<__int128>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    __int128 value = 0;
    for (const char c : whole)
      value = value * 10 + (c - '0');
    if (fraction.empty() && value <= limit)
      return WholeNumber(static_cast<int64_t>(negative ? -value : value));
    for (size_t d = 0; d < 4; ++d)
      value = value * 10 + (d < fraction.size() ? fraction[d] - '0' : 0);
    if (value <= limit)
      return automation::Variant(automation::Currency{static_cast<int64_t>(negative ? -value : value)});
  }
  return automation::Variant(plat::Utf8ToUtf16(trimmed));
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
  if (m_next >= m_table.rows.size()) {
    row.clear();
    return false;
  }
  row = std::move(m_table.rows[m_next++]);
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
