/*
 * Splits a block of header lines into name and value pairs, in input order, and converts each to
 * UTF-8. The loop takes one line from the front of the text on each turn.
 */
#include "ui/controls/WebRequestHeaders.h"

#include "platform/text/Text.h"

namespace ui {

std::vector<std::pair<std::string, std::string>> ParseRequestHeaders(std::u16string_view headers) {
  std::vector<std::pair<std::string, std::string>> result;
  while (!headers.empty()) {
    const size_t end = headers.find_first_of(u"\r\n");
    const std::u16string_view line = headers.substr(0, end);
    // With CR LF the LF stays at the front of the rest, so the next turn reads an empty line,
    // which the colon test drops: "A: 1\r\nB: 2" gives "A: 1", then "", then "B: 2".
    headers = end == std::u16string_view::npos ? std::u16string_view() : headers.substr(end + 1);
    const size_t colon = line.find(u':');
    if (colon == std::u16string_view::npos)
      continue;
    std::u16string name = plat::TrimBlanks16(line.substr(0, colon));
    if (name.empty())
      continue;
    result.emplace_back(plat::Utf16ToUtf8(name),
                        plat::Utf16ToUtf8(plat::TrimBlanks16(line.substr(colon + 1))));
  }
  return result;
}

}  // namespace ui
