#pragma once
// How the local checks read numbers and texts: whole numbers and decimals parsed the C library's way
// in the C locale (whatever locale the process runs in), the rule rows' UTF-8 texts turned into the
// wire's CP949 for a finding, and the cleaning of a notice text. No state; any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace check {

// atol: leading blanks, an optional sign, then decimal digits; 0 when there are none. Saturates at the
// 64-bit range instead of overflowing.
int64_t ParseWhole(std::string_view text);
// The same cut to the 32-bit range (the integer working fields of a finding).
int32_t ParseWhole32(std::string_view text);
// True when the text starts (after blanks and a sign) with at least one decimal digit.
bool HasWholeNumber(std::string_view text);
// atof in the C locale: the longest decimal prefix, 0 when there is none.
double ParseDecimal(std::string_view text);
// atof rounded to single precision, as doses and administrations per day are held.
float ParseSingle(std::string_view text);

// The first character of a UTF-8 text (one whole UTF-8 sequence), empty for an empty text.
std::string FirstCharacter(std::string_view utf8);
// A notice as a finding keeps it: every double quote and every line feed removed, nothing else.
std::string CleanNotice(std::string_view text);
// UTF-8 (reference database) to CP949 (wire record).
std::string ToWire(std::string_view utf8);
// CP949 (wire record) to UTF-8 (a value bound into a rule statement).
std::string FromWire(std::string_view cp949);

}  // namespace check
