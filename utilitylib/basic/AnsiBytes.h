#pragma once
// Text counted in bytes of the ANSI code page (fixed CP949 here, where a Hangul syllable takes two
// bytes): length, left, right and middle parts. A cut inside a double-byte character drops that
// half, so a part never holds half a character. Counts below 0 take nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace olvix {

int32_t AnsiLength(std::u16string_view text);
std::u16string AnsiLeft(std::u16string_view text, int32_t bytes);
std::u16string AnsiRight(std::u16string_view text, int32_t bytes);
// From byte `start` (from 1), `bytes` of them or, without a count, all the rest.
std::u16string AnsiMid(std::u16string_view text, int32_t start, std::optional<int32_t> bytes);

}  // namespace olvix
