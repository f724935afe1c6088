#pragma once
// Text conversions between the program's three encodings: UTF-16 (wide text), UTF-8 (narrow text
// everywhere but the wire) and CP949 (the wire, the text logs and the INI files). None of them throws:
// malformed input is replaced character by character, and a character without a CP949 form becomes '?'.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToCp949(std::u16string_view text);
std::u16string Cp949ToUtf16(std::string_view text);
std::string Utf8ToCp949(std::string_view text);
std::string Cp949ToUtf8(std::string_view text);
// Whether `text` is well-formed UTF-8 throughout (no stray or cut sequence, no overlong form, no
// surrogate, nothing past U+10FFFF).
bool IsUtf8(std::string_view text);
// Whether `text` is well-formed CP949 throughout: ASCII and characters of the code page's two bytes,
// none undefined or cut.
bool IsCp949(std::string_view text);

// Length in bytes of the longest prefix of `text` (at most `maxBytes`) that does not end inside a
// CP949 double-byte character.
size_t Cp949PrefixLength(std::string_view text, size_t maxBytes);

// printf-style formatting that always uses the C locale ('.' as decimal point).
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ASCII-only helpers (locale independent). AsciiFold is the one case rule of every name that is
// compared without regard to case (INI sections and keys, registry names, member names, file names).
constexpr char AsciiFold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char16_t AsciiFold(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}
std::u16string AsciiLower16(std::u16string_view text);
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool AsciiIEquals(std::string_view a, std::string_view b);
std::string_view TrimBlanks(std::string_view text);  // blanks, tabs, CR, LF on both sides
std::u16string TrimBlanks16(std::u16string_view text);

// The leading decimal number of a text, as the profile functions and atoi read it: blanks, an optional
// sign and the digits up to the first other character ("12abc" -> 12, "abc" -> 0, "" -> 0). Saturates
// at the limits of long instead of overflowing.
long ParseLeadingLong(std::string_view text);
// The same as an int (saturated at the limits of int).
int ParseLeadingInt(std::string_view text);
// A text that is wholly one decimal number within the int range: optional blanks around it, an optional
// sign and at least one digit, nothing else. Nothing otherwise ("4294967297", "12x", "").
std::optional<int> ParseWholeInt(std::string_view text);

}  // namespace plat
