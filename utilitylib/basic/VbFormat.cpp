/*
 * Formats numbers through digit patterns and dates as yyyy-MM-dd. FormatDigits unwraps the value
 * and passes Null and non-numeric text back unchanged. It reduces every other value to the digits
 * and sign of a whole number with WholeDigits, then lays them out with ApplyPattern. FormatDate
 * reduces its value to a day serial and prints that serial's civil date.
 */
#include "utilitylib/basic/VbFormat.h"

#include <cmath>

#include "automation/RuntimeError.h"
#include "platform/text/Text.h"
#include "utilitylib/basic/VbConversion.h"
#include "utilitylib/basic/VbDate.h"

namespace olvix {
namespace {

using automation::RaiseRuntimeError;
using automation::RuntimeErrorNumber;
using automation::Variant;
using automation::VarType;

// The digits of |value| rounded half away from zero, and its sign.
std::string WholeDigits(const Variant& plain, bool& negative) {
  if (plain.type() == VarType::Currency) {
    const int64_t scaled = plain.Cy().scaled;
    negative = scaled < 0;
    // The magnitude is taken as unsigned so the most negative amount does not overflow. Adding
    // 5000 before dividing rounds half away from zero: 25000 (2.5) gives 3.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    return std::to_string((magnitude + 5000) / 10000);
  }
  if (plain.type() == VarType::I8) {  // every digit, without a floating step
    const int64_t whole = plain.I8();
    negative = whole < 0;
    return std::to_string(negative ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole));
  }
  const double number = ToDouble(plain);
  if (!std::isfinite(number))
    RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  const double rounded = std::round(number);  // half away from zero
  // -0.4 rounds to -0, which is not below zero, so no minus sign is shown.
  negative = rounded < 0;
  return plat::FormatC("%.0f", std::fabs(rounded));
}

std::u16string ApplyPattern(const std::string& digits, bool negative, std::u16string_view pattern) {
  size_t placeholders = 0, zeros = 0;
  bool grouped = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'#' || pattern[i] == u'0') {
      ++placeholders;
      zeros += pattern[i] == u'0';
    } else if (pattern[i] == u',' && placeholders > 0 && i + 1 < pattern.size() &&
               (pattern[i + 1] == u'#' || pattern[i + 1] == u'0')) {
      grouped = true;
    }
  }
  // Only a '0' shows a zero value; '#' leaves a value of 0 empty.
  const std::string significant = digits == "0" ? std::string() : digits;
  std::u16string out;
  // In grouped mode the pattern's literal characters are not copied. The digits are left-padded to
  // the number of '0' placeholders and split by three from the right, so "###,###,##0" shows
  // 1234567 as "1,234,567" and 0 as "0".
  if (grouped) {
    std::string shown = significant;
    if (shown.size() < zeros)
      shown.insert(0, zeros - shown.size(), '0');
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i > 0 && (shown.size() - i) % 3 == 0)
        out += u',';
      out += static_cast<char16_t>(shown[i]);
    }
  } else {
    // Placeholders take digits from the right; the leftmost one takes all that are left.
    size_t next = significant.size();
    size_t seen = 0;
    for (size_t i = pattern.size(); i-- > 0;) {
      const char16_t c = pattern[i];
      if (c != u'#' && c != u'0') {
        out.insert(out.begin(), c);
        continue;
      }
      ++seen;
      std::u16string piece;
      // "0000-00-00" with digits 20240305 fills from the right to "2024-03-05". "00-00" with 12345
      // gives "123-45", and "0000" with 5 gives "0005".
      if (seen == placeholders) {
        piece = plat::Utf8ToUtf16(significant.substr(0, next));
        next = 0;
      } else if (next > 0) {
        piece = static_cast<char16_t>(significant[--next]);
      }
      if (piece.empty() && c == u'0')
        piece = u"0";
      out.insert(0, piece);
    }
  }
  if (negative && !out.empty())
    out.insert(out.begin(), u'-');
  return out;
}

}  // namespace

Variant FormatDigits(const Variant& value, std::u16string_view pattern) {
  const Variant plain = PlainValue(value);
  if (plain.type() == VarType::Null)
    return Variant::Null();
  if (plain.type() == VarType::BStr && !ParseNumberText(plain.BStr()))
    return plain;
  bool negative = false;
  const std::string digits = WholeDigits(plain, negative);
  return ApplyPattern(digits, negative, pattern);
}

Variant FormatDate(const Variant& value) {
  const Variant plain = PlainValue(value);
  double serial = 0;
  switch (plain.type()) {
    case VarType::Null:
      return Variant::Null();
    case VarType::Date:
      serial = plain.DateValue().days;
      break;
    case VarType::BStr: {
      // A text is tried as a date first and then as a number taken as a day serial, so "45000" is
      // read as a serial.
      if (const auto date = ParseDateText(plain.BStr()))
        serial = *date;
      else if (const auto number = ParseNumberText(plain.BStr()))
        serial = *number;
      else
        return plain;
      break;
    }
    default:
      serial = ToDouble(plain);
  }
  const auto civil = CivilOf(serial);
  if (!civil)
    RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  return plat::Utf8ToUtf16(plat::FormatC("%04d-%02d-%02d", civil->year, civil->month, civil->day));
}

}  // namespace olvix
