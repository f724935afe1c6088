#pragma once
// Small helpers over string arrays used by the settings store.
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Element `index` of the array, or an empty text when index is negative or past the last element.
std::u16string GetStringAt(const std::vector<std::u16string>& array, int index);

// Empties `words` and appends the blank-separated words of `text`; runs of blanks give no empty words.
void SplitBySpace(std::string_view text, std::vector<std::string>& words);

}  // namespace core
