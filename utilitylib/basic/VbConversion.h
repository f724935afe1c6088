#pragma once
// Value conversions with the rules of the Basic run time that the library's callers know: text is
// read as a number with blanks around it and thousands separators inside it, whole numbers are
// rounded half to even, and failures end the member with run-time error 13 (type mismatch) or
// 6 (overflow). A database field or another object stands for its default value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "automation/Variant.h"

namespace olvix {

using automation::Currency;
using automation::Variant;

// The value itself: a by-reference argument followed, an object asked for its default member.
Variant PlainValue(const Variant& value);

// Null, or a text (after the value above) that is empty once trimmed; never a byte array.
bool IsBlankValue(const Variant& value);

// A number written as text ("1,234.5", " -2 ", "1e3"); nullopt when the text is no number.
std::optional<double> ParseNumberText(std::u16string_view text);

double ToDouble(const Variant& value);      // CDbl
int32_t ToLong(const Variant& value);       // CLng
int16_t ToInteger(const Variant& value);    // CInt
Currency ToCurrency(const Variant& value);  // CCur

// The text of a value as concatenation makes it: Empty and Null give "".
std::u16string ToText(const Variant& value);

// Decimal text of a currency amount without trailing zeros ("12.5").
std::u16string CurrencyText(Currency value);

}  // namespace olvix
