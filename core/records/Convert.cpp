/*
 * Converts numbers to wire text through plat::FormatC and widens the ASCII result to UTF-16. Also
 * checks texts and parses numbers in the C locale. FloatToString first checks its caller-given
 * format with IsSingleFloatFormat, so FormatC gets exactly one double for exactly one conversion.
 */
#include "core/records/Convert.h"

#include <locale.h>

#include <algorithm>
#include <string>

#include "platform/text/Text.h"

namespace core {
namespace {

// Each byte becomes one UTF-16 unit; the numbers formatted here are ASCII.
std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Reads the digits at `i` (advancing it) as a number, saturated just above every limit used here.
int ReadBoundedNumber(std::string_view format, size_t& i) {
  int value = 0;
  for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
    value = std::min(value * 10 + (format[i] - '0'), 100000);
  return value;
}

// True when `format` holds exactly one floating-point conversion and nothing that would read another
// argument.
bool IsSingleFloatFormat(std::string_view format) {
  int conversions = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    // An embedded NUL would end the C format early in FormatC, so what follows it would escape
    // this check.
    if (format[i] == '\0')
      return false;
    if (format[i] != '%')
      continue;
    // "%%" is literal text and reads no argument.
    if (++i < format.size() && format[i] == '%')
      continue;
    // Flags are skipped. A '*' width is not a digit, so it fails the conversion-letter test below.
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
      ++i;
    // A width or precision past what any field can use would only make the text huge.
    if (ReadBoundedNumber(format, i) > kMaxFloatWidth)
      return false;
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (ReadBoundedNumber(format, i) > kMaxFloatPrecision)
        return false;
    }
    if (i < format.size() && format[i] == 'l')
      ++i;  // "%lf" is the same as "%f"
    // Any other letter or length modifier, such as 'd', 's' or 'L', rejects the whole format.
    if (i >= format.size() || std::string_view("fFeEgGaA").find(format[i]) == std::string_view::npos)
      return false;
    ++conversions;
  }
  // A format with no conversion is rejected as well.
  return conversions == 1;
}

}  // namespace

std::u16string LongToString(int32_t value) {
  return Widen(plat::FormatC("%ld", static_cast<long>(value)));
}

std::u16string LongToStringPad2(int32_t value) {
  // The width 2 comes through '*'. Example: 7 gives "07", and 123 gives "123".
  return Widen(plat::FormatC("%0*ld", 2, static_cast<long>(value)));
}

std::u16string FloatToString(float value, std::string_view format) {
  if (!IsSingleFloatFormat(format))
    return {};
  const std::string fmt(format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return Widen(plat::FormatC(fmt.c_str(), static_cast<double>(value)));
#pragma GCC diagnostic pop
}

bool IsAllDigits(std::u16string_view text) {
  for (char16_t c : text)
    if (!IsDigit(c))
      return false;
  return true;
}

bool IsAsciiAlnum(std::u16string_view text) {
  for (char16_t c : text) {
    const bool alnum = IsDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    if (!alnum)
      return false;
  }
  return true;
}

bool IsValidYmd(std::u16string_view text) {
  if (text.size() != 8 || !IsAllDigits(text))
    return false;
  auto number = [&](size_t from, size_t count) {
    int n = 0;
    for (size_t i = from; i < from + count; ++i)
      n = n * 10 + (text[i] - u'0');
    return n;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  // Years below 100 are rejected; four digits cap the year at 9999.
  if (year < 100 || month < 1 || month > 12 || day < 1)
    return false;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Example: 19000229 is invalid and 20000229 is valid.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

double AtofC(std::string_view text) {
  // Created once, on the first call, and reused afterwards.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  // Only the text before the first NUL is parsed.
  const std::string copy(text.substr(0, text.find('\0')));
  return strtod_l(copy.c_str(), nullptr, cLocale);
}

int32_t AtolC(std::string_view text) {
  return plat::ParseLeadingInt(text.substr(0, text.find('\0')));
}

}  // namespace core
