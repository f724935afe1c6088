/*
 * Converts automation Variants to numbers, currency and text by the Basic rules. Each entry first
 * unwraps its value with PlainValue. Text goes through ParseDecimal into a DecimalText, which
 * DecimalToDouble turns into a double through strtod and DecimalToCurrency into an exact scaled
 * amount. Other scalars go through the Variant's own ChangeType. Failures end in RaiseRuntimeError
 * with type mismatch or overflow, and an exception reported by an object's default member is
 * rethrown with its code and description.
 */
#include "utilitylib/basic/VbConversion.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "automation/AutomationObject.h"
#include "automation/RuntimeError.h"
#include "platform/text/Text.h"

namespace olvix {
namespace {

using automation::RaiseRuntimeError;
using automation::RuntimeErrorNumber;
using automation::VarType;

// A Currency holds the amount times 10^4 in its scaled field.
constexpr int64_t kCurrencyScale = 10000;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The parts of a decimal number text: sign, its digits and where the decimal point sits.
struct DecimalText {
  bool negative = false;
  std::string digits;
  int pointAt = 0;  // number of digits before the decimal point, after the exponent is applied
};

// Accepts an optional sign, digits with at most one point, commas only between whole-part digits,
// and an exponent marked e, E, d or D. Anything left over makes the text no number. "1,234.5e1"
// gives digits "12345" with pointAt 5.
std::optional<DecimalText> ParseDecimal(std::u16string_view text) {
  const std::string narrow(plat::TrimBlanks(plat::Utf16ToUtf8(text)));
  DecimalText out;
  size_t i = 0;
  if (i < narrow.size() && (narrow[i] == '+' || narrow[i] == '-'))
    out.negative = narrow[i++] == '-';
  bool point = false;
  int before = 0;
  while (i < narrow.size()) {
    const char c = narrow[i];
    if (IsDigit(c)) {
      out.digits += c;
      if (!point)
        ++before;
      ++i;
    } else if (c == ',' && !point && !out.digits.empty() && i + 1 < narrow.size() && IsDigit(narrow[i + 1])) {
      ++i;  // a thousands separator between digits of the whole part
    } else if (c == '.' && !point) {
      point = true;
      ++i;
    } else {
      break;
    }
  }
  if (out.digits.empty())
    return std::nullopt;
  long exponent = 0;
  if (i < narrow.size() && (narrow[i] == 'e' || narrow[i] == 'E' || narrow[i] == 'd' || narrow[i] == 'D')) {
    ++i;
    bool negativeExponent = false;
    if (i < narrow.size() && (narrow[i] == '+' || narrow[i] == '-'))
      negativeExponent = narrow[i++] == '-';
    // A marker with nothing after it, such as "1e" or "1e-", is no number. "1ex" fails at the
    // final check instead.
    if (i == narrow.size())
      return std::nullopt;
    while (i < narrow.size() && IsDigit(narrow[i])) {
      // Digits past 100000 are still consumed but no longer added, so the exponent cannot overflow
      // long. The out-of-range value is left to the conversions.
      if (exponent < 100000)
        exponent = exponent * 10 + (narrow[i] - '0');
      ++i;
    }
    if (negativeExponent)
      exponent = -exponent;
  }
  if (i != narrow.size())
    return std::nullopt;
  // "12.5e2" has 2 digits before the point and an exponent of 2, so pointAt is 4 and the value is
  // 1250.
  out.pointAt = before + static_cast<int>(exponent);
  return out;
}

double DecimalToDouble(const DecimalText& d) {
  // Written as whole digits and an exponent: no decimal point, so no locale can misread it.
  const std::string text = std::string(d.negative ? "-" : "") + d.digits + "e" +
                           std::to_string(d.pointAt - static_cast<int>(d.digits.size()));
  errno = 0;
  const double value = std::strtod(text.c_str(), nullptr);
  // Only overflow raises error 6. An underflow, which strtod also flags with ERANGE, returns its
  // tiny or zero value.
  if (errno == ERANGE && std::isinf(value))
    RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  return value;
}

// value * 10^4 rounded half to even, exactly; overflow past the currency range.
Currency DecimalToCurrency(const DecimalText& d) {
  // For "1.23456" the digits are "123456", pointAt is 1 and scaledPoint is 5, so the whole part
  // collects 12345 and "6" is dropped.
  const int scaledPoint = d.pointAt + 4;  // digits before the point of value * 10^4
  __int128 whole = 0;
  // The limit is 2^63, the magnitude of the most negative int64, so a negative amount may reach
  // it. The signed range is checked again at the end.
  const __int128 limit = static_cast<__int128>(std::numeric_limits<int64_t>::max()) + 1;
  int i = 0;
  for (; i < static_cast<int>(d.digits.size()) && i < scaledPoint; ++i) {
    whole = whole * 10 + (d.digits[i] - '0');
    if (whole > limit)
      RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  }
  // Digits that end before the scaled point are padded with zeros: "7e2" becomes 7 followed by six
  // zeros, 7000000, which is 700.0000.
  for (int k = static_cast<int>(d.digits.size()); k < scaledPoint; ++k) {
    whole *= 10;
    if (whole > limit)
      RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  }
  // The dropped digits decide the rounding: above half, half (to even), below half.
  const std::string rest = i < static_cast<int>(d.digits.size()) ? d.digits.substr(i) : std::string();
  // A negative scaledPoint means zeros sit between the point and the first digit. "1e-6" has
  // scaledPoint -1 and dropped "01", so it rounds to 0.
  const std::string dropped = std::string(static_cast<size_t>(std::max(0, -scaledPoint)), '0') + rest;
  if (!dropped.empty()) {
    const bool anyBeyond = dropped.find_first_not_of('0', 1) != std::string::npos;
    const char first = dropped[0];
    // Rounding works on the magnitude before the sign is applied, so it is symmetric: 0.00005
    // stays 0, 0.00015 becomes 0.0002, and -0.00015 becomes -0.0002.
    if (first > '5' || (first == '5' && (anyBeyond || (whole % 2) != 0)))
      ++whole;
  }
  if (d.negative)
    whole = -whole;
  if (whole > std::numeric_limits<int64_t>::max() || whole < std::numeric_limits<int64_t>::min())
    RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  return Currency{static_cast<int64_t>(whole)};
}

// A scalar's numeric value; text through the number rules above.
double NumberOf(const Variant& value) {
  const Variant plain = PlainValue(value);
  // Empty counts as 0. Null, byte arrays and every type not listed are a type mismatch.
  switch (plain.type()) {
    case VarType::Empty:
      return 0;
    case VarType::BStr: {
      const auto number = ParseDecimal(plain.BStr());
      if (!number)
        RaiseRuntimeError(RuntimeErrorNumber::kTypeMismatch);
      return DecimalToDouble(*number);
    }
    case VarType::I2:
    case VarType::I4:
    case VarType::I8:
    case VarType::R4:
    case VarType::R8:
    case VarType::Currency:
    case VarType::Date:
    case VarType::Bool: {
      Variant r8;
      if (automation::Failed(plain.ChangeType(VarType::R8, r8)))
        RaiseRuntimeError(RuntimeErrorNumber::kTypeMismatch);
      return r8.R8();
    }
    default:
      RaiseRuntimeError(RuntimeErrorNumber::kTypeMismatch);
  }
}

// The range test applies to the rounded value. With int32 bounds, 2147483647.4 passes and
// 2147483647.5 rounds to 2147483648 and raises. 2.5 gives 2 and 3.5 gives 4.
int64_t RoundToWhole(double value, int64_t low, int64_t high) {
  if (!std::isfinite(value))
    RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  const double rounded = std::nearbyint(value);  // the default rounding mode: half to even
  if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high))
    RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  return static_cast<int64_t>(rounded);
}

// A currency amount rounded half to even to a whole number.
int64_t WholeOfCurrency(Currency value) {
  // Integer division truncates toward zero, so rest carries the amount's sign and the two branches
  // mirror each other: 2.5 (25000) gives 2, 3.5 gives 4, and -1.5 gives -2.
  int64_t whole = value.scaled / kCurrencyScale;
  const int64_t rest = value.scaled % kCurrencyScale;
  const int64_t half = kCurrencyScale / 2;
  if (rest > half || (rest == half && whole % 2 != 0))
    ++whole;
  else if (rest < -half || (rest == -half && whole % 2 != 0))
    --whole;
  return whole;
}

}  // namespace

// A Dispatch value is asked for member id 0 as a property get with no arguments. A reported
// exception is rethrown with its code and description. Any other failure, or a result that is
// again an object, is a type mismatch, so objects are unwrapped one level only.
Variant PlainValue(const Variant& value) {
  const Variant& plain = value.Deref();
  if (plain.type() != VarType::Dispatch)
    return plain;
  automation::AutomationObject* object = plain.Object().get();
  if (!object)
    RaiseRuntimeError(RuntimeErrorNumber::kObjectNotSet);
  std::vector<Variant> none;
  Variant result;
  automation::ErrorInfo error;
  const automation::HRESULT hr = object->Invoke(0, automation::kPropertyGet, none, result, error);
  if (hr == automation::kException)
    throw automation::AutomationException(error.scode, error.description);
  if (automation::Failed(hr))
    RaiseRuntimeError(RuntimeErrorNumber::kTypeMismatch);
  if (result.type() == VarType::Dispatch)
    RaiseRuntimeError(RuntimeErrorNumber::kTypeMismatch);
  return result;
}

bool IsBlankValue(const Variant& value) {
  const Variant plain = PlainValue(value);
  if (plain.type() == VarType::Bytes)
    return false;  // binary, not a text to trim
  // Empty also counts as blank, because ToText gives "" for it.
  return plain.type() == VarType::Null || plat::TrimBlanks16(ToText(plain)).empty();
}

std::optional<double> ParseNumberText(std::u16string_view text) {
  const auto number = ParseDecimal(text);
  if (!number)
    return std::nullopt;
  return DecimalToDouble(*number);
}

double ToDouble(const Variant& value) {
  return NumberOf(value);
}

int32_t ToLong(const Variant& value) {
  const Variant plain = PlainValue(value);
  if (plain.type() == VarType::Currency) {
    // Currency rounds exactly from its scaled integer, without a floating step.
    const int64_t whole = WholeOfCurrency(plain.Cy());
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max())
      RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
    return static_cast<int32_t>(whole);
  }
  return static_cast<int32_t>(RoundToWhole(NumberOf(plain), std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
}

int16_t ToInteger(const Variant& value) {
  // Rounding happens once, in ToLong, before the 16-bit check: 32767.4 gives 32767, while 32767.5
  // rounds to 32768 and raises.
  const int32_t whole = ToLong(value);
  if (whole < std::numeric_limits<int16_t>::min() || whole > std::numeric_limits<int16_t>::max())
    RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  return static_cast<int16_t>(whole);
}

Currency ToCurrency(const Variant& value) {
  const Variant plain = PlainValue(value);
  switch (plain.type()) {
    case VarType::Currency:
      return plain.Cy();
    case VarType::I2:
      // An I2 or I4 times 10^4 stays far inside int64, so these cases need no range check.
      return Currency{int64_t{plain.I2()} * kCurrencyScale};
    case VarType::I4:
      return Currency{int64_t{plain.I4()} * kCurrencyScale};
    case VarType::I8: {
      Variant exact;  // no floating step
      if (automation::Failed(plain.ChangeType(VarType::Currency, exact)))
        RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
      return exact.Cy();
    }
    case VarType::BStr: {
      const auto number = ParseDecimal(plain.BStr());
      if (!number)
        RaiseRuntimeError(RuntimeErrorNumber::kTypeMismatch);
      return DecimalToCurrency(*number);
    }
    default: {
      const double scaled = NumberOf(plain) * static_cast<double>(kCurrencyScale);
      // 2^63 is the first double past the range.
      if (!std::isfinite(scaled) || std::fabs(scaled) >= 9223372036854775808.0)
        RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
      // nearbyint rounds the fourth decimal half to even, as the text path does.
      return Currency{static_cast<int64_t>(std::nearbyint(scaled))};
    }
  }
}

std::u16string ToText(const Variant& value) {
  const Variant plain = PlainValue(value);
  if (plain.type() == VarType::Empty || plain.type() == VarType::Null)
    return {};
  Variant text;
  if (automation::Failed(plain.ChangeType(VarType::BStr, text)))
    RaiseRuntimeError(RuntimeErrorNumber::kTypeMismatch);
  return text.BStr();
}

std::u16string CurrencyText(Currency value) {
  Variant text;
  Variant(value).ChangeType(VarType::BStr, text);
  return text.BStr();
}

}  // namespace olvix
