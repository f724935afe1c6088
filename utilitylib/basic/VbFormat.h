#pragma once
// The few display formats of the library's callers, with the Basic Format rules: a digit pattern
// ("###,###,##0", "0000-00-00") shows a number rounded half away from zero to a whole number, ','
// between placeholders groups the digits by three, '0' always shows a digit, '#' only a
// significant one (so "###" shows 0 as ""), and other characters stand as they are; "yyyy-MM-dd"
// shows a date.
#include <string>
#include <string_view>

#include "automation/Variant.h"

namespace olvix {

// A number, or a text that reads as one, through a digit pattern; another text comes back as it
// is, Null stays Null. Run-time error 13 for a value that has no number.
automation::Variant FormatDigits(const automation::Variant& value, std::u16string_view pattern);

// A date, a date text or a number (a day serial) as "yyyy-MM-dd"; another text comes back as it
// is, Null stays Null; run-time error 6 for a serial outside the Date range.
automation::Variant FormatDate(const automation::Variant& value);

}  // namespace olvix
