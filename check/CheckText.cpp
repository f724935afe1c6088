/*
 * Free functions that parse numbers and texts for the local checks; the whole-number parsers share
 * the blank and sign skipping, the decimal parsers share one C locale, and the wire conversions
 * pass straight to the platform text functions.
 */
#include "check/CheckText.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Text.h"

namespace check {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Position after the leading blanks and the sign; `negative` tells the sign.
size_t SkipBlanksAndSign(std::string_view text, bool& negative) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  return i;
}

}  // namespace

int64_t ParseWhole(std::string_view text) {
  bool negative = false;
  size_t i = SkipBlanksAndSign(text, negative);
  // Accumulate towards the negative side, which holds one more value.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  // Digits are subtracted so the negative side holds the full range; the first non-digit ends the
  // number, so "12ab" gives 12.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Exactly the test value * 10 - digit < kMin without overflowing; once true the value sticks
    // at kMin, which a positive sign then turns into the maximum, as it does for
    // 9223372036854775808.
    if (value < (kMin + digit) / 10) {
      value = kMin;
      break;
    }
    value = value * 10 - digit;
  }
  if (negative)
    return value;
  return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

int32_t ParseWhole32(std::string_view text) {
  const int64_t value = ParseWhole(text);
  // Clamps to the 32-bit range, so "3000000000" gives 2147483647.
  if (value > std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min())
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

bool HasWholeNumber(std::string_view text) {
  bool negative = false;
  const size_t i = SkipBlanksAndSign(text, negative);
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

double ParseDecimal(std::string_view text) {
  // Made once, on the first call, so the decimal point is always '.' whatever the process locale.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const std::string copy(text);  // strtod needs a terminated text
  return strtod_l(copy.c_str(), nullptr, cLocale);
}

float ParseSingle(std::string_view text) {
  return static_cast<float>(ParseDecimal(text));
}

std::string FirstCharacter(std::string_view utf8) {
  if (utf8.empty())
    return {};
  const auto lead = static_cast<unsigned char>(utf8[0]);
  size_t length = 1;
  if (lead >= 0xF0)
    length = 4;
  else if (lead >= 0xE0)
    length = 3;
  else if (lead >= 0xC0)
    length = 2;
  // A broken sequence gives its lead byte only.
  size_t i = 1;
  // The lead byte fixes the length; "é" (0xC3 0xA9) yields both bytes, while 0xE0 followed by 'a'
  // yields 0xE0 alone.
  while (i < length && i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
    ++i;
  return std::string(utf8.substr(0, i == length ? length : 1));
}

std::string CleanNotice(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '"' && c != '\n')
      out += c;
  }
  return out;
}

std::string ToWire(std::string_view utf8) {
  return plat::Utf8ToCp949(utf8);
}

std::string FromWire(std::string_view cp949) {
  return plat::Cp949ToUtf8(cp949);
}

}  // namespace check
