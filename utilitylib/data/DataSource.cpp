/*
 * Holds helpers that the backends share. A decimal text is normalised into a DecimalNumber and
 * turned into the narrowest Variant that keeps all its digits: a double, an I4 or I8, a Currency,
 * or else the text itself. The file also covers date texts with a fraction of a second, a UTF-8
 * round-trip check, reading a whole cursor, a cursor over rows already read, and the quoting of
 * identifiers.
 */
#include "utilitylib/data/DataSource.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>

#include "platform/text/Text.h"
#include "utilitylib/basic/VbDate.h"

namespace olvix {

std::string CommandTimeoutText(int seconds) {
  return "HYT00 the statement did not end within its time-out of " + std::to_string(seconds) + " seconds";
}

automation::Variant WholeNumber(int64_t value) {
  // For example, 2147483647 gives an I4 and 2147483648 gives an I8.
  if (value >= INT32_MIN && value <= INT32_MAX)
    return static_cast<int32_t>(value);
  return value;
}

std::optional<DecimalNumber> DecimalOf(std::string_view text) {
  constexpr std::string_view kSpaces = " \t\n\v\f\r";  // what SQLite skips around a number
  const size_t first = text.find_first_not_of(kSpaces);
  // An empty or all-blank text stops here, which also keeps text[0] below in range.
  if (first == std::string_view::npos)
    return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
  DecimalNumber number;
  size_t i = 0;
  if (text[0] == '+' || text[0] == '-')
    number.negative = text[i++] == '-';
  // A second '.' ends the loop, and the check for unread text then refuses it.
  std::optional<long> point;  // the digits before it
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9')
      number.digits += text[i];
    else if (text[i] == '.' && !point)
      point = static_cast<long>(number.digits.size());
    else
      break;
  }
  if (number.digits.empty())
    return std::nullopt;
  // With no point the exponent is the digit count: "125" has exponent 3, read as 0.125e3.
  long exponent = point.value_or(static_cast<long>(number.digits.size()));
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The sign is tested before it is skipped, so "1e-5" counts as a downward power.
    const bool down = ++i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      ++i;
    long power = 0;
    const size_t start = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      power = std::min(power * 10 + (text[i] - '0'), 100'000L);  // far past any float's
    // Digits of an exponent are required: "1e" gives nullopt.
    if (i == start)
      return std::nullopt;
    exponent += down ? -power : power;
  }
  if (i != text.size())
    return std::nullopt;
  // Worked example for "012.50": the digits are "01250" and the exponent is 3. One leading zero is
  // cut, which gives "1250" and exponent 2. The trailing zero is then cut, which gives "125", that
  // is 0.125e2 = 12.5.
  const size_t leading = std::min(number.digits.find_first_not_of('0'), number.digits.size());
  number.digits.erase(0, leading);
  number.digits.erase(number.digits.find_last_not_of('0') + 1);
  number.exponent = exponent - static_cast<long>(leading);
  // All zeros leave no digits, so "-0.0" and "0" compare equal.
  if (number.digits.empty())
    number = DecimalNumber{};  // zero, whatever its sign
  return number;
}

bool KeepsDecimal(double value, const DecimalNumber& number) {
  char text[32];
  // Prints 15 significant digits and parses them back for the comparison.
  const auto written = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::general, 15);
  return DecimalOf(std::string_view(text, written.ptr)) == number;
}

bool ReadsBackAs(double value, const DecimalNumber& number) {
  char text[32];
  const auto written = std::to_chars(std::begin(text), std::end(text), value);
  return DecimalOf(std::string_view(text, written.ptr)) == number;
}

std::optional<automation::Variant> DecimalValue(std::string_view text) {
  const std::optional<DecimalNumber> number = DecimalOf(text);
  if (!number)
    return std::nullopt;
  if (number->digits.empty())
    return 0.0;  // a decimal zero has no sign
  const auto size = static_cast<long>(number->digits.size());
  if (size <= 15) {
    // The text is built in the normalised form, for example "0.125e2" for 12.5.
    const std::string exact = std::string(number->negative ? "-" : "") + "0." + number->digits + "e" +
                              std::to_string(number->exponent);
    double value = 0;
    const auto read = std::from_chars(exact.data(), exact.data() + exact.size(), value);
    // Past the double's range, or below its full precision, it would not give the digits back.
    if (read.ec == std::errc() && KeepsDecimal(value, *number))
      return value;
  }
  // A whole number, or an amount counted in ten-thousandths, while it fits 64 bits.
  const long scale = number->exponent >= size ? 0 : std::min<long>(size - number->exponent, 5);
  if (scale <= 4 && number->exponent + scale <= 19) {
    // A negative number may be one larger in magnitude, which reaches INT64_MIN.
    const __int128 limit =
        static_cast<__int128>(std::numeric_limits<int64_t>::max()) + (number->negative ? 1 : 0);
    __int128 value = 0;
    for (long d = 0; d < number->exponent + scale; ++d)
      value = value * 10 + (d < size ? number->digits[static_cast<size_t>(d)] - '0' : 0);
    const auto sign = [&number](__int128 magnitude) {
      return static_cast<int64_t>(number->negative ? -magnitude : magnitude);
    };
    // Example: "123456789012345678" has 18 digits, exponent 18 and scale 0, so it becomes an I8.
    if (scale == 0 && value <= limit)
      return WholeNumber(sign(value));
    // Scales the value up to ten-thousandths: a scale of 2 is multiplied by 100.
    for (long d = scale; d < 4; ++d)
      value *= 10;
    if (value <= limit)
      return automation::Variant(automation::Currency{sign(value)});
  }
  // The last fallback is the trimmed original text.
  return automation::Variant(plat::Utf8ToUtf16(plat::TrimBlanks(text)));
}

std::optional<automation::Date> DateOfText(std::u16string_view text, ValueForm form) {
  const std::u16string trimmed = plat::TrimBlanks16(text);
  std::u16string_view whole = trimmed;
  double seconds = 0;  // the fraction of a second
  // A fraction is taken only when the dot stands at index 19, right after "YYYY-MM-DD HH:MM:SS".
  if (const size_t point = trimmed.find(u'.', 19); point == 19) {
    const std::string digits = plat::Utf16ToUtf8(std::u16string_view(trimmed).substr(point + 1));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    // A fraction of all zeros is accepted in either form and adds nothing.
    if (digits.find_first_not_of('0') != std::string::npos) {
      // In kAsStored form a non-zero fraction is refused, so the caller keeps the text as it is.
      if (form == ValueForm::kAsStored)
        return std::nullopt;
      const std::string fraction = "0." + digits;
      std::from_chars(fraction.data(), fraction.data() + fraction.size(), seconds);
    }
    whole = whole.substr(0, point);
  }
  const std::optional<double> serial = ParseDateText(whole);
  if (!serial)
    return std::nullopt;
  // Before day 0 the fraction's magnitude is the time.
  return automation::Date{*serial < 0 ? *serial - seconds / 86400 : *serial + seconds / 86400};
}

template <std::floating_point Number>
std::u16string ShortestText(Number value) {
  char text[32];
  return plat::Utf8ToUtf16(
      std::string_view(text, std::to_chars(std::begin(text), std::end(text), value).ptr));
}
template std::u16string ShortestText(double value);
template std::u16string ShortestText(float value);

std::u16string TextOfUtf8(std::string_view bytes) {
  std::u16string text = plat::Utf8ToUtf16(bytes);
  // Bytes that are not UTF-8 come back different from the conversion, and that mismatch is what
  // marks them.
  if (plat::Utf16ToUtf8(text) != bytes)
    throw DataError("a text value is not valid UTF-8 and cannot be read unchanged");
  return text;
}

DataTable ReadAll(ICursor& cursor) {
  DataTable table;
  table.fields = cursor.Fields();
  // The same row vector is reused; Next either overwrites it or clears it.
  for (std::vector<automation::Variant> row; cursor.Next(row);)
    table.rows.push_back(std::move(row));
  return table;
}

bool TableCursor::Next(std::vector<automation::Variant>& row) {
  if (m_next >= m_table.rows.size()) {
    // The row is cleared so that the caller never sees a stale one.
    row.clear();
    return false;
  }
  // Each row is moved out, so a TableCursor can be read only once.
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
    // A part that is already delimited is kept as it stands, delimiters included.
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
      // A bare part runs up to the next dot and is trimmed and quoted: dbo.Orders becomes
      // "dbo"."Orders". A trailing dot leaves an empty part and so gives nullopt.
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
    // After a delimited part only a dot or the end of the text may follow: "[a]x" gives nullopt.
    if (text[i] != u'.')
      return std::nullopt;
    out += u'.';
    ++i;
  }
}

}  // namespace olvix
