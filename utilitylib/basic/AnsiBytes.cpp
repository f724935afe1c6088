/*
 * Measures and cuts text by the bytes of its CP949 form. Each function converts the UTF-16 text to
 * CP949, picks a byte range that holds only whole characters, and decodes that range back through
 * Part.
 */
#include "utilitylib/basic/AnsiBytes.h"

#include <algorithm>

#include "platform/text/Text.h"

namespace olvix {
namespace {

// The first character boundary at or after byte `at`.
size_t BoundaryFrom(const std::string& bytes, size_t at) {
  // The walk starts from the first byte so each step lands on a character start; a byte that is
  // not a whole character by itself takes two. For "a가" (3 bytes), a cut at 2 moves to 3.
  size_t i = 0;
  while (i < at && i < bytes.size())
    i += plat::Cp949PrefixLength(std::string_view(bytes).substr(i), 1) == 1 ? 1 : 2;  // 0: a lead byte
  return std::min(i, bytes.size());
}

std::u16string Part(const std::string& bytes, size_t begin, size_t end) {
  if (end <= begin)
    return {};
  return plat::Cp949ToUtf16(std::string_view(bytes).substr(begin, end - begin));
}

}  // namespace

int32_t AnsiLength(std::u16string_view text) {
  return static_cast<int32_t>(plat::Utf16ToCp949(text).size());
}

std::u16string AnsiLeft(std::u16string_view text, int32_t bytes) {
  const std::string ansi = plat::Utf16ToCp949(text);
  return Part(ansi, 0, plat::Cp949PrefixLength(ansi, static_cast<size_t>(std::max(bytes, 0))));
}

std::u16string AnsiRight(std::u16string_view text, int32_t bytes) {
  const std::string ansi = plat::Utf16ToCp949(text);
  // For "a가" with a count of 1, the start byte 2 moves to 3, so the result is empty.
  const size_t count = std::min(static_cast<size_t>(std::max(bytes, 0)), ansi.size());
  return Part(ansi, BoundaryFrom(ansi, ansi.size() - count), ansi.size());
}

std::u16string AnsiMid(std::u16string_view text, int32_t start, std::optional<int32_t> bytes) {
  const std::string ansi = plat::Utf16ToCp949(text);
  const size_t from = static_cast<size_t>(std::max(start, 1) - 1);
  if (from >= ansi.size())
    return {};
  const size_t begin = BoundaryFrom(ansi, from);
  size_t end = ansi.size();
  if (bytes)
    end = std::min(ansi.size(), from + static_cast<size_t>(std::max(*bytes, 0)));
  if (end <= begin)
    return {};
  return Part(ansi, begin,
              begin + plat::Cp949PrefixLength(std::string_view(ansi).substr(begin), end - begin));
}

}  // namespace olvix
