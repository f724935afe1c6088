/*
 * Implements the automation value: names for each VarType, a SafeArray that maps bounded indexes
 * onto one flat element vector, and Variant's reference following, copy-on-write array access,
 * equality and ChangeType coercion. Every typed read and conversion first goes through Deref, so a
 * by-reference variant acts as its target. ChangeType works by target. A value of the same type,
 * or the Variant target, is copied. Null, Error, Array, Dispatch and Bytes values are refused.
 * BStr is built by formatting. I8 comes through the exact WholeValue and NarrowWhole paths. Any
 * other target takes a double from NumericValue and checks it against that target's range.
 */
#include "automation/Variant.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "automation/AutomationObject.h"
#include "platform/text/Text.h"
#include "platform/time/CivilDate.h"

namespace automation {

// Gives names for diagnostics; a VarType holding a number outside the enumerators falls through
// the switch to "?".
const char* VarTypeName(VarType type) {
  switch (type) {
    case VarType::Empty:
      return "Empty";
    case VarType::Null:
      return "Null";
    case VarType::I2:
      return "I2";
    case VarType::I4:
      return "I4";
    case VarType::R4:
      return "R4";
    case VarType::R8:
      return "R8";
    case VarType::Currency:
      return "Currency";
    case VarType::Date:
      return "Date";
    case VarType::BStr:
      return "BSTR";
    case VarType::Dispatch:
      return "Dispatch";
    case VarType::Error:
      return "Error";
    case VarType::Bool:
      return "Bool";
    case VarType::Variant:
      return "Variant";
    case VarType::I8:
      return "I8";
    case VarType::Array:
      return "Array";
    case VarType::Bytes:
      return "Bytes";
  }
  return "?";
}

// ---- SafeArray ----

SafeArray::SafeArray(std::vector<Bound> bounds) : m_bounds(std::move(bounds)) {
  // With no bounds there are zero elements, not one; otherwise the count is the product of the
  // counts, so bounds {1,3} and {0,2} give 6 elements, and any count of 0 empties the array.
  size_t total = m_bounds.empty() ? 0 : 1;
  for (const Bound& bound : m_bounds)
    total *= bound.count;
  m_elements.resize(total);
}

int32_t SafeArray::LowerBound(size_t dimension) const {
  return m_bounds.at(dimension).lower;
}

int32_t SafeArray::UpperBound(size_t dimension) const {
  const Bound& bound = m_bounds.at(dimension);
  // Summed in 64 bits so lower + count cannot overflow before the cast; lower 1 with count 3 gives
  // 3, and count 0 gives lower - 1.
  return static_cast<int32_t>(bound.lower + static_cast<int64_t>(bound.count) - 1);
}

// The first index varies fastest: each relative index is multiplied by the product of the earlier
// counts. For bounds {1,3},{0,2} and indexes {2,1}, the offset is 1*1 + 1*3 = 4.
size_t SafeArray::Offset(const std::vector<int32_t>& indexes) const {
  if (indexes.size() != m_bounds.size())
    throw std::out_of_range("array: wrong number of indexes");
  size_t offset = 0;
  size_t stride = 1;
  for (size_t d = 0; d < m_bounds.size(); ++d) {
    // Taken in 64 bits so an index far below a positive lower bound cannot overflow the
    // subtraction.
    const int64_t relative = static_cast<int64_t>(indexes[d]) - m_bounds[d].lower;
    if (relative < 0 || relative >= static_cast<int64_t>(m_bounds[d].count))
      throw std::out_of_range("array: index out of bounds");
    offset += static_cast<size_t>(relative) * stride;
    stride *= m_bounds[d].count;
  }
  return offset;
}

const Variant& SafeArray::At(const std::vector<int32_t>& indexes) const {
  return m_elements[Offset(indexes)];
}
Variant& SafeArray::At(const std::vector<int32_t>& indexes) {
  return m_elements[Offset(indexes)];
}

// Bounds take part, so equal elements under different lower bounds compare unequal.
bool operator==(const SafeArray& a, const SafeArray& b) {
  return a.m_bounds == b.m_bounds && a.m_elements == b.m_elements;
}

// ---- Variant ----

Variant::Variant(SafeArray array)
    : m_type(VarType::Array), m_value(std::make_shared<SafeArray>(std::move(array))) {}

// The bytes sit behind a shared pointer to const, so copies of the variant share one buffer that
// nothing can change.
Variant::Variant(std::vector<uint8_t> bytes)
    : m_type(VarType::Bytes), m_value(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))) {}

Variant Variant::Null() {
  return Variant(VarType::Null, NullValue{});
}
Variant Variant::Error(HRESULT scode) {
  return Variant(VarType::Error, ErrorValue{scode});
}
// The Empty tag stored here is never read as the type, because type() and the typed reads go
// through Deref to the target.
Variant Variant::Ref(Variant* target) {
  return Variant(VarType::Empty, target);
}

// A Missing value passed by reference counts as missing as well.
bool Variant::IsMissing() const {
  const Variant& value = Deref();
  return value.m_type == VarType::Error && value.ErrorCode() == kParamNotFound;
}

// Follows a chain of references of any length to the first variant that holds a value.
Variant& Variant::Deref() {
  Variant* self = this;
  while (auto* target = std::get_if<Variant*>(&self->m_value))
    self = *target;
  return *self;
}

// Reuses the non-const walk, which only reads.
const Variant& Variant::Deref() const {
  return const_cast<Variant*>(this)->Deref();
}

// Copy on write: while another variant shares the array, this one gets its own copy first, so
// writes through the result never show in the other copies. A target that is not an array throws
// std::bad_variant_access.
SafeArray& Variant::MutableArray() {
  auto& shared = std::get<std::shared_ptr<SafeArray>>(Deref().m_value);
  if (shared.use_count() > 1)
    shared = std::make_shared<SafeArray>(*shared);
  return *shared;
}

bool FitsR4(double value) {
  // Only the magnitude is checked, so a finite value that loses precision or becomes zero as a
  // float still passes.
  return !std::isfinite(value) || std::fabs(value) <= std::numeric_limits<float>::max();
}

bool IsAutomationDate(double days) {
  // 0100-01-01 00:00 to 9999-12-31 23:59:59; below zero the fraction is the time of the earlier day.
  return std::isfinite(days) && days > kFirstAutomationDay - 1 && days < kLastAutomationDay + 1;
}

// Both sides are dereferenced, so a reference equals the value it points to.
bool operator==(const Variant& a, const Variant& b) {
  const Variant& x = a.Deref();
  const Variant& y = b.Deref();
  if (x.m_type != y.m_type)
    return false;
  // Arrays and byte arrays compare by content; comparing the stored shared pointers would compare
  // addresses.
  if (x.m_type == VarType::Array)
    return x.Array() == y.Array();
  if (x.m_type == VarType::Bytes)
    return x.Bytes() == y.Bytes();
  // Other types compare the held alternative, so an R8 NaN never equals itself.
  return x.m_value == y.m_value;
}

namespace {

constexpr double kCurrencyScale = 10000.0;
// Automation dates count days from 1899-12-30, the calendar helpers from 1970-01-01.
constexpr int64_t kDaysFrom1899To1970 = 25569;

// Rounds half to even, as automation conversions to integers do.
bool ToInteger(double value, int64_t low, int64_t high, int64_t& out) {
  // NaN fails every comparison, so it would pass the range test below; it is turned away here.
  if (std::isnan(value))
    return false;
  // Uses the current floating rounding mode, which by default gives ties to even: 2.5 becomes 2
  // and 3.5 becomes 4. Infinities fail the range test that follows.
  const double rounded = std::nearbyint(value);
  if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high))
    return false;
  out = static_cast<int64_t>(rounded);
  return true;
}

bool ParseNumber(const std::u16string& text, double& out) {
  std::string narrow(plat::TrimBlanks(plat::Utf16ToUtf8(text)));
  if (narrow.empty())
    return false;
  // Parsed in the C locale: plain strtod would follow the process locale's decimal point, and a Qt
  // program takes the user's locale at start.
  for (char c : narrow) {
    // Only digits, a point, signs and exponent letters may appear, so strtod's hexadecimal,
    // infinity and NaN forms are refused before parsing.
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
          c == 'E'))
      return false;
  }
  // The C locale is created once and kept for the life of the process.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const char* begin = narrow.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = strtod_l(begin, &end, cLocale);
  // The whole text must be read: "1.2.3" stops early and fails, and an ERANGE result fails too.
  if (end != begin + narrow.size() || errno == ERANGE)
    return false;
  out = value;
  return true;
}

std::u16string FormatDouble(double value, int digits) {
  // Uses %G with 7 significant digits for R4 and 15 for R8; trailing zeros are dropped and large
  // exponents use E form, so 0.1 gives "0.1" and 1e20 gives "1E+20".
  std::string text = plat::FormatC("%.*G", digits, value);
  return plat::Utf8ToUtf16(text);
}

std::u16string FormatCurrency(int64_t scaled) {
  const bool negative = scaled < 0;
  // The magnitude is taken unsigned, so the most negative scaled value negates without overflow.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  // For scaled -12345 this gives "1", then fraction "2345", then "-1.2345"; for scaled 15000 the
  // fraction "5000" is trimmed to "5", giving "1.5".
  std::string text = std::to_string(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    std::string digits = plat::FormatC("%04llu", static_cast<unsigned long long>(fraction));
    while (!digits.empty() && digits.back() == '0')
      digits.pop_back();
    text += "." + digits;
  }
  if (negative)
    text = std::string(1, '-') + text;
  return plat::Utf8ToUtf16(text);
}

std::u16string FormatDate(double days) {
  // The whole part counts days from 1899-12-30 (also below zero); the fraction's magnitude is the
  // time of day. The caller has checked the range (IsAutomationDate).
  const double whole = std::trunc(days);
  // For -1.25 the whole part is -1 and the fraction 0.25 is 21600 s, which prints 1899-12-29
  // 06:00:00.
  int64_t seconds = std::llround(std::fabs(days - whole) * 86400.0);
  // A fraction that rounds up to a full day would print as 24:00:00, so it is held at the day's
  // last second.
  if (seconds >= 86400)
    seconds = 86399;
  // Moves from the 1899-12-30 origin to the 1970 origin the calendar helper counts from.
  const plat::CivilDate date = plat::CivilFromDays(static_cast<int64_t>(whole) - kDaysFrom1899To1970);
  const long long year = date.year, month = date.month, day = date.day;
  std::string text = plat::FormatC("%04lld-%02lld-%02lld", year, month, day);
  // Exact midnight prints the date alone.
  if (seconds != 0) {
    text += plat::FormatC(" %02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                          static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  }
  return plat::Utf8ToUtf16(text);
}

// The numeric value of a scalar, when it has one.
bool NumericValue(const Variant& v, double& out) {
  switch (v.type()) {
    case VarType::Empty:
      out = 0;
      return true;
    case VarType::I2:
      out = v.I2();
      return true;
    case VarType::I4:
      out = v.I4();
      return true;
    case VarType::I8:
      out = static_cast<double>(v.I8());
      return true;
    case VarType::R4:
      out = v.R4();
      return true;
    case VarType::R8:
      out = v.R8();
      return true;
    case VarType::Currency:
      out = static_cast<double>(v.Cy().scaled) / kCurrencyScale;
      return true;
    case VarType::Date:
      out = v.DateValue().days;
      return true;
    case VarType::Bool:
      // Automation Booleans are -1 for true and 0 for false.
      out = v.Bool() ? -1 : 0;
      return true;
    case VarType::BStr: {
      // "True" and "False" are matched after trimming and ignoring case; any other text must parse
      // as a plain number.
      const std::string narrow = plat::AsciiLower(plat::TrimBlanks(plat::Utf16ToUtf8(v.BStr())));
      if (narrow == "true") {
        out = -1;
        return true;
      }
      if (narrow == "false") {
        out = 0;
        return true;
      }
      return ParseNumber(v.BStr(), out);
    }
    // Null, Error, Dispatch, Array and Bytes have no numeric value.
    default:
      return false;
  }
}

// A text that is a whole number written in decimal digits (blanks around, a sign), read exactly.
// False for any other text; `overflow` set when the digits pass the 64-bit range.
bool WholeText(const std::u16string& text, int64_t& out, bool& overflow) {
  const std::string narrow(plat::TrimBlanks(plat::Utf16ToUtf8(text)));
  size_t i = 0;
  const bool negative = !narrow.empty() && narrow[0] == '-';
  if (!narrow.empty() && (narrow[0] == '-' || narrow[0] == '+'))
    ++i;
  // Empty text, or a sign with nothing after it, is not a whole number.
  if (i == narrow.size())
    return false;
  // A negative number may reach 2^63, because -2^63 fits in int64_t.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  for (; i < narrow.size(); ++i) {
    const char c = narrow[i];
    if (c < '0' || c > '9')
      return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Checks that magnitude * 10 + digit stays within the limit. After an overflow the loop goes
    // on, so a later non-digit still makes the text not whole.
    if (magnitude > (limit - digit) / 10)
      overflow = true;
    else
      magnitude = magnitude * 10 + digit;
  }
  // For magnitude 2^63 with a minus sign, 0 - magnitude wraps to 2^63 unsigned, which converts to
  // INT64_MIN.
  out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// The whole number of a scalar, rounded half to even, without a floating step where the value has
// none (integers, currency, digits in a text).
HRESULT WholeValue(const Variant& v, int64_t& out) {
  switch (v.type()) {
    case VarType::I2:
      out = v.I2();
      return kOk;
    case VarType::I4:
      out = v.I4();
      return kOk;
    case VarType::I8:
      out = v.I8();
      return kOk;
    case VarType::Currency: {
      const int64_t scaled = v.Cy().scaled;
      // Division truncates toward zero, so the remainder keeps the sign: 25000 stays 2, 35000
      // becomes 4, and -15000 (whole -1, rest -5000, odd) becomes -2.
      int64_t whole = scaled / 10000;
      const int64_t rest = scaled % 10000;
      if (rest > 5000 || (rest == 5000 && whole % 2 != 0))
        ++whole;
      else if (rest < -5000 || (rest == -5000 && whole % 2 != 0))
        --whole;
      out = whole;
      return kOk;
    }
    case VarType::BStr: {
      bool overflow = false;
      if (WholeText(v.BStr(), out, overflow))
        return overflow ? kOverflow : kOk;
      // Text that is not plain digits, such as "1.5" or "true", goes on to the double path.
      break;
    }
    default:
      break;
  }
  double number = 0;
  if (!NumericValue(v, number))
    return kTypeMismatch;
  // 2^63 is the first double past the range; below it every whole double converts exactly.
  const double rounded = std::nearbyint(number);
  // -2^63 itself is exact and allowed; 2^63 and up, infinities and NaN overflow.
  if (std::isnan(rounded) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
    return kOverflow;
  out = static_cast<int64_t>(rounded);
  return kOk;
}

// An I8 converted exactly to a narrower integer or to currency; false when the target takes the
// double path instead.
bool NarrowWhole(int64_t value, VarType to, Variant& out, HRESULT& hr) {
  hr = kOk;
  switch (to) {
    case VarType::I2:
      if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        hr = kOverflow;
      else
        out = Variant(static_cast<int16_t>(value));
      return true;
    case VarType::I4:
      if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        hr = kOverflow;
      else
        out = Variant(static_cast<int32_t>(value));
      return true;
    case VarType::Currency:
      // The bound is the int64 limit divided by 10000, so multiplying by 10000 cannot overflow.
      if (value < std::numeric_limits<int64_t>::min() / 10000 ||
          value > std::numeric_limits<int64_t>::max() / 10000)
        hr = kOverflow;
      else
        out = Variant(Currency{value * 10000});
      return true;
    default:
      return false;
  }
}

}  // namespace

HRESULT Variant::ChangeType(VarType to, Variant& out) const {
  const Variant& from = Deref();
  const VarType type = from.m_type;
  // The dereferenced value is copied, so out never holds a reference.
  if (to == VarType::Variant || to == type) {
    out = from;
    return kOk;
  }
  if (type == VarType::Null || type == VarType::Error || type == VarType::Array ||
      type == VarType::Dispatch || type == VarType::Bytes || to == VarType::Bytes) {
    return kTypeMismatch;
  }
  if (to == VarType::Empty) {
    out = Variant();
    return kOk;
  }
  // Only Empty becomes an object, and it becomes an empty ObjectRef.
  if (to == VarType::Dispatch) {
    if (type != VarType::Empty)
      return kTypeMismatch;
    out = Variant(ObjectRef());
    return kOk;
  }
  if (to == VarType::BStr) {
    switch (type) {
      case VarType::Empty:
        out = Variant(std::u16string());
        return kOk;
      case VarType::I2:
        out = Variant(plat::Utf8ToUtf16(std::to_string(from.I2())));
        return kOk;
      case VarType::I4:
        out = Variant(plat::Utf8ToUtf16(std::to_string(from.I4())));
        return kOk;
      case VarType::I8:
        out = Variant(plat::Utf8ToUtf16(std::to_string(from.I8())));
        return kOk;
      case VarType::R4:
        out = Variant(FormatDouble(from.R4(), 7));
        return kOk;
      case VarType::R8:
        out = Variant(FormatDouble(from.R8(), 15));
        return kOk;
      case VarType::Currency:
        out = Variant(FormatCurrency(from.Cy().scaled));
        return kOk;
      case VarType::Date:
        // A date outside years 100 to 9999 is refused rather than formatted.
        if (!IsAutomationDate(from.DateValue().days))
          return kOverflow;
        out = Variant(FormatDate(from.DateValue().days));
        return kOk;
      case VarType::Bool:
        out = Variant(std::u16string(from.Bool() ? u"True" : u"False"));
        return kOk;
      default:
        return kTypeMismatch;
    }
  }
  if (to == VarType::I8) {
    int64_t whole = 0;
    const HRESULT hr = WholeValue(from, whole);
    if (Succeeded(hr))
      out = Variant(whole);
    return hr;
  }
  // An I8 converts exactly to I2, I4 or Currency, overflow included. For any other target
  // NarrowWhole returns false and hr stays kOk.
  if (HRESULT hr = kOk; type == VarType::I8 && NarrowWhole(from.I8(), to, out, hr))
    return hr;
  double number = 0;
  if (!NumericValue(from, number))
    return kTypeMismatch;
  int64_t integer = 0;
  switch (to) {
    case VarType::I2:
      // R8 2.5 gives I2 2, while 40000 gives kOverflow.
      if (!ToInteger(number, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(),
                     integer))
        return kOverflow;
      out = Variant(static_cast<int16_t>(integer));
      return kOk;
    case VarType::I4:
      if (!ToInteger(number, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                     integer))
        return kOverflow;
      out = Variant(static_cast<int32_t>(integer));
      return kOk;
    case VarType::R4:
      if (!FitsR4(number))
        return kOverflow;
      out = Variant(static_cast<float>(number));
      return kOk;
    case VarType::R8:
      out = Variant(number);
      return kOk;
    case VarType::Currency: {
      // A double holds every I2 or I4 value exactly, and multiplying by 10000 fits in 64 bits.
      if (type == VarType::I4 || type == VarType::I2) {  // exact, no floating step
        out = Variant(Currency{static_cast<int64_t>(number) * 10000});
        return kOk;
      }
      // The scaled value is rounded and limited to half the int64 range; R8 1.5 becomes scaled
      // 15000.
      if (!ToInteger(number * kCurrencyScale, std::numeric_limits<int64_t>::min() / 2,
                     std::numeric_limits<int64_t>::max() / 2, integer))
        return kOverflow;
      out = Variant(Currency{integer});
      return kOk;
    }
    case VarType::Date:
      // Any number inside the range is a date; Bool true (-1) becomes 1899-12-29.
      if (!IsAutomationDate(number))
        return kOverflow;
      out = Variant(Date{number});
      return kOk;
    case VarType::Bool:
      // Any non-zero number becomes true, NaN included, since NaN != 0.
      out = Variant(number != 0);
      return kOk;
    default:
      return kTypeMismatch;
  }
}

}  // namespace automation
