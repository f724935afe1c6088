/*
 * Two helpers over string vectors: an element lookup that gives an empty text for a bad index, and
 * a splitter on blanks only.
 */
#include "core/text/StringArray.h"

namespace core {

std::u16string GetStringAt(const std::vector<std::u16string>& array, int index) {
  if (index < 0 || static_cast<size_t>(index) >= array.size())
    return {};
  return array[static_cast<size_t>(index)];
}

void SplitBySpace(std::string_view text, std::vector<std::string>& words) {
  words.clear();
  size_t pos = 0;
  // Each pass skips a run of blanks, then takes one word. With "  a  bc " the result is "a" and
  // "bc"; the trailing blanks leave end equal to pos, so no empty word is added.
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ')
      ++pos;
    size_t end = pos;
    while (end < text.size() && text[end] != ' ')
      ++end;
    if (end > pos)
      words.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
}

}  // namespace core
