/*
 * Reads and writes connection texts. The parser is lenient: a piece without '=' is skipped, an
 * empty key is dropped, and a quoted value is unquoted with each doubled quote read as one. Keys
 * are compared with ASCII case ignored, through UTF-8. WithoutPasswords parses the text and
 * rebuilds it through ConnectionValue, so its output comes out normalised: keys trimmed, every
 * pair ended by ';', and a value quoted only where it has to be.
 */
#include "utilitylib/data/ConnectionText.h"

#include "platform/text/Text.h"
#include "utilitylib/data/DataSource.h"

namespace olvix {
namespace {

bool KeyIs(const std::u16string& key, const char* name) {
  return plat::AsciiIEquals(plat::Utf16ToUtf8(key), name);
}

bool IsPasswordKey(const std::u16string& key) {
  return KeyIs(key, "Password") || KeyIs(key, "PWD") || KeyIs(key, "Jet OLEDB:Database Password");
}

}  // namespace

std::u16string ConnectionValue(const std::u16string& value) {
  // The parser trims an unquoted value, so a value with a blank or tab at either edge must be
  // quoted to survive. For example, " x" is written as "\" x\"".
  const bool edgeBlank = !value.empty() && (value.front() == u' ' || value.back() == u' ' ||
                                            value.front() == u'\t' || value.back() == u'\t');
  if (value.find_first_of(u";\"'") == std::u16string::npos && !edgeBlank)
    return value;
  return QuotedName(value);  // the same form: in double quotes, a quote inside doubled
}

ConnectionPairs ParseConnectionText(const std::u16string& text) {
  ConnectionPairs pairs;
  size_t i = 0;
  while (i < text.size()) {
    const size_t equals = text.find(u'=', i);
    const size_t semicolon = text.find(u';', i);
    // Example: in "abc;Key=v" the ';' at index 3 comes before the '=', so "abc" is skipped.
    if (equals == std::u16string::npos || (semicolon != std::u16string::npos && semicolon < equals)) {
      // No '=' and no ';' remain, so the rest of the text is ignored.
      if (semicolon == std::u16string::npos)
        break;
      i = semicolon + 1;  // a piece without '=' carries nothing
      continue;
    }
    const std::u16string key = plat::TrimBlanks16(std::u16string_view(text).substr(i, equals - i));
    size_t j = equals + 1;
    // Only spaces are skipped before the quote test; a tab before the quote leaves the value
    // unquoted.
    while (j < text.size() && text[j] == u' ')
      ++j;
    std::u16string value;
    if (j < text.size() && (text[j] == u'"' || text[j] == u'\'')) {
      const char16_t quote = text[j++];
      for (; j < text.size(); ++j) {
        if (text[j] == quote) {
          // A doubled quote stands for one quote: 'it''s' gives it's.
          if (j + 1 < text.size() && text[j + 1] == quote) {
            value += quote;
            ++j;
            continue;
          }
          ++j;
          break;
        }
        value += text[j];
      }
      // Whatever follows the closing quote, up to the next ';', is dropped: "a"xyz; gives a.
      const size_t end = text.find(u';', j);
      i = end == std::u16string::npos ? text.size() : end + 1;
    } else {
      const size_t end = text.find(u';', j);
      value = plat::TrimBlanks16(
          std::u16string_view(text).substr(j, end == std::u16string::npos ? std::u16string::npos : end - j));
      i = end == std::u16string::npos ? text.size() : end + 1;
    }
    // Duplicate keys are all kept in their order; ConnectionKey returns the first one.
    if (!key.empty())
      pairs.emplace_back(key, value);
  }
  return pairs;
}

std::u16string ConnectionKey(const ConnectionPairs& pairs, const std::u16string& key) {
  for (const auto& [name, value] : pairs) {
    if (plat::AsciiIEquals(plat::Utf16ToUtf8(name), plat::Utf16ToUtf8(key)))
      return value;
  }
  return {};
}

void SetConnectionKey(ConnectionPairs& pairs, const std::u16string& key, const std::u16string& value) {
  // Every spelling of the key is removed and the new pair is appended, so the key moves to the end
  // in the caller's spelling.
  std::erase_if(pairs, [&key](const auto& pair) {
    return plat::AsciiIEquals(plat::Utf16ToUtf8(pair.first), plat::Utf16ToUtf8(key));
  });
  pairs.emplace_back(key, value);
}

std::u16string WithoutPasswords(const std::u16string& text) {
  std::u16string out;
  for (const auto& [key, value] : ParseConnectionText(text)) {
    if (IsPasswordKey(key))
      continue;
    out += key + u"=" + ConnectionValue(value) + u";";
  }
  return out;
}

}  // namespace olvix
