/*
 * Whitespace tests and trims over UTF-16 and narrow text that use a fixed set of characters
 * instead of the locale. Each trim skips that set from the front, then from the back, and returns
 * a copy of what lies between.
 */
#include "core/text/WhiteSpace.h"

namespace core {

bool IsWideSpace(char16_t c) {
  // The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
  return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u3000';
}

bool IsNarrowSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::u16string TrimWide(std::u16string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsWideSpace(text[begin]))
    ++begin;
  // On an all-blank text the first loop already meets end, so this loop does not run and the
  // result is empty.
  while (end > begin && IsWideSpace(text[end - 1]))
    --end;
  return std::u16string(text.substr(begin, end - begin));
}

std::string TrimNarrow(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsNarrowSpace(text[begin]))
    ++begin;
  while (end > begin && IsNarrowSpace(text[end - 1]))
    --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace core
