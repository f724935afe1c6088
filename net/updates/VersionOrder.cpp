#include "net/updates/VersionOrder.h"

#include <vector>

namespace net {

namespace {

// The digit groups of a version of digits and dots, or false when the text is anything else.
bool DigitGroups(std::u16string_view text, std::vector<std::u16string_view>& groups) {
  if (text.empty())
    return false;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'.') {
      if (i == start)
        return false;  // an empty group: "1..2", ".1", "1."
      groups.push_back(text.substr(start, i - start));
      start = i + 1;
    } else if (text[i] < u'0' || text[i] > u'9') {
      return false;
    }
  }
  return true;
}

// -1, 0 or 1 as the numbers written in two digit groups compare (any length).
int CompareNumbers(std::u16string_view a, std::u16string_view b) {
  while (a.size() > 1 && a.front() == u'0')
    a.remove_prefix(1);
  while (b.size() > 1 && b.front() == u'0')
    b.remove_prefix(1);
  if (a.size() != b.size())
    return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

bool VersionLess(std::u16string_view a, std::u16string_view b) {
  std::vector<std::u16string_view> ga, gb;
  if (DigitGroups(a, ga) && DigitGroups(b, gb)) {
    const size_t n = ga.size() < gb.size() ? ga.size() : gb.size();
    for (size_t i = 0; i < n; ++i) {
      if (const int c = CompareNumbers(ga[i], gb[i]))
        return c < 0;
    }
    if (ga.size() != gb.size())
      return ga.size() < gb.size();
  }
  return a < b;
}

}  // namespace net
