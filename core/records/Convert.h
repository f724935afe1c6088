#pragma once
// Small conversions and checks shared by the records and the automation objects: numbers to the
// wire's text forms (always with the C locale, so a ',' decimal point never reaches the wire), tests
// of texts before they are sent. No state; any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// "%ld" of the number.
std::u16string LongToString(int32_t value);
// At least two digits, zero-padded; a negative number keeps its sign inside the width (-5 -> "-5").
std::u16string LongToStringPad2(int32_t value);
// The value widened to double and formatted with `format`, a printf format with exactly one floating
// conversion (%f, %e, %g, %a and their capitals, with flags, width and precision) and any literal text
// or "%%". Any other format gives an empty text rather than reading an argument that is not there, and
// so does a width above kMaxFloatWidth or a precision above kMaxFloatPrecision (no field holds more).
inline constexpr int kMaxFloatWidth = 64;
inline constexpr int kMaxFloatPrecision = 32;
std::u16string FloatToString(float value, std::string_view format);

// Every character is an ASCII digit '0'-'9'; true for an empty text.
bool IsAllDigits(std::u16string_view text);
// Every character is an ASCII letter or digit (so the text is the same in every code page); true for
// an empty text.
bool IsAsciiAlnum(std::u16string_view text);
// Exactly eight ASCII digits yyyymmdd forming a real calendar date with a year from 100 to 9999.
bool IsValidYmd(std::u16string_view text);

// atof and atol of a narrow text in the C locale, whatever the process locale says: leading white
// space is skipped, the longest number at the start is read, and a text without one gives 0. AtolC
// keeps the result inside the 32-bit range (a longer number gives the nearest limit).
double AtofC(std::string_view text);
int32_t AtolC(std::string_view text);

}  // namespace core
