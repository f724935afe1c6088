#pragma once
// Extra request headers of a navigation, given as one text of "Name: value" lines separated by
// CR LF (or LF), split into pairs. Lines without a colon or with an empty name are skipped; names and
// values lose their surrounding blanks. Results are UTF-8.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

std::vector<std::pair<std::string, std::string>> ParseRequestHeaders(std::u16string_view headers);

}  // namespace ui
