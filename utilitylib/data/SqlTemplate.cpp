/*
 * Fills a SQL template's @n placeholders from a one-dimensional array. Each placeholder is written
 * according to the character before its '@': a quote gives quoted text, '#' gives a date, and
 * anything else gives a number. A value that does not suit its kind raises type mismatch. An
 * out-of-range n raises subscript out of range.
 */
#include "utilitylib/data/SqlTemplate.h"

#include "platform/text/Text.h"

#include "automation/RuntimeError.h"
#include "utilitylib/basic/VbConversion.h"
#include "utilitylib/basic/VbDate.h"

namespace olvix {
namespace {

using automation::RaiseRuntimeError;
using automation::RuntimeErrorNumber;
using automation::Variant;
using automation::VarType;

// Leading decimal number of `text` (blanks before it skipped), as a placeholder number is read.
int32_t LeadingNumber(std::u16string_view text) {
  return plat::ParseLeadingInt(plat::Utf16ToUtf8(text));
}

// The array must have exactly one dimension, and n must lie within its declared bounds, which need
// not start at 0.
const Variant& Element(const automation::SafeArray& array, int32_t n) {
  if (array.dimensions() != 1 || n < array.LowerBound(0) || n > array.UpperBound(0))
    RaiseRuntimeError(RuntimeErrorNumber::kSubscriptOutOfRange);
  return array.At({n});
}

std::u16string QuotedText(const Variant& value) {
  std::u16string out;
  // Each quote is doubled, so O'Neil becomes O''Neil.
  for (char16_t c : ToText(value)) {
    out += c;
    if (c == u'\'')
      out += u'\'';
  }
  return out;
}

std::u16string DateText(const Variant& value) {
  const Variant plain = PlainValue(value);
  if (plain.type() == VarType::Date)
    return ToText(plain);
  // A string is accepted only if it parses as a date, and is then passed on unchanged rather than
  // reformatted.
  if (plain.type() == VarType::BStr && ParseDateText(plain.BStr()))
    return plain.BStr();
  RaiseRuntimeError(RuntimeErrorNumber::kTypeMismatch);
}

// Numeric variant types are formatted through ToText. Any other type, and any string that fails
// the checks, raises type mismatch.
std::u16string NumberText(const Variant& value) {
  const Variant plain = PlainValue(value);
  switch (plain.type()) {
    case VarType::I2:
    case VarType::I4:
    case VarType::I8:
    case VarType::R4:
    case VarType::R8:
    case VarType::Currency:
      return ToText(plain);
    case VarType::BStr:
      // Digits, one point and a sign only: separators or exponents would read differently in SQL.
      if (!plain.BStr().empty() &&
          plain.BStr().find_first_not_of(u"0123456789.-+ ") == std::u16string::npos &&
          ParseNumberText(plain.BStr()))
        return plain.BStr();
      break;
    default:
      break;
  }
  RaiseRuntimeError(RuntimeErrorNumber::kTypeMismatch);
}

}  // namespace

std::u16string FillSqlTemplate(const Variant& values, const std::u16string& sql) {
  const size_t at = sql.find(u'@');
  if (at == std::u16string::npos)
    return {};
  const Variant array = PlainValue(values);
  if (array.type() != VarType::Array)
    RaiseRuntimeError(RuntimeErrorNumber::kTypeMismatch);
  // The prefix loses the character before the first placeholder, unless the template's first
  // quote and first '#' both come after it.
  const size_t quote = sql.find(u'\'');
  const size_t hash = sql.find(u'#');
  const bool keepAll =
      quote != std::u16string::npos && quote > at && hash != std::u16string::npos && hash > at;
  const std::u16string prefix = sql.substr(0, keepAll ? at : (at == 0 ? 0 : at - 1));
  std::u16string rest = sql.substr(at == 0 ? 0 : at - 1);
  std::u16string pieces;
  while (rest.find(u'@') != std::u16string::npos) {
    // The head starts one character before the '@', so the number is read from its third character
    // onward, allowing at most three digits. For "'@12'," the number is 12.
    const std::u16string head = rest.substr(0, 5);
    const int32_t n =
        LeadingNumber(head.size() > 2 ? std::u16string_view(head).substr(2) : std::u16string_view());
    const Variant& value = Element(array.Array(), n);
    if (head[0] == u'\'')
      pieces += u",'" + QuotedText(value) + u"'";
    else if (head[0] == u'#')
      pieces += u",#" + DateText(value) + u"#";
    else
      pieces += u"," + NumberText(value);
    // The next placeholder starts after the next comma. Text between placeholders is not copied
    // into the result.
    const size_t comma = rest.find(u',');
    if (comma == std::u16string::npos)
      break;
    rest = rest.substr(comma + 1);
  }
  // substr(1) drops the comma in front of the first piece, and a closing parenthesis is always
  // appended.
  return prefix + u" " + pieces.substr(1) + u")";
}

}  // namespace olvix
