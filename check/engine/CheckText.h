#pragma once
// How the local checks read numbers and texts beyond core's AtolC and AtofC: the rule rows' UTF-8 texts
// turned into the wire's CP949 for a finding, and the cleaning of a notice text. No state; any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace check {

// True when the text starts (after blanks and a sign) with at least one decimal digit, so that atol
// reads a number from it rather than giving 0 for want of one.
bool HasWholeNumber(std::string_view text);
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
