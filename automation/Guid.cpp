/*
 * Converts GUIDs between 16 bytes and hyphenated hex text, byte by byte in text order, with no
 * reordering of fields.
 */
#include "automation/Guid.h"

#include <stdexcept>

namespace automation {
namespace {

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  return -1;
}

}  // namespace

std::optional<Guid> Guid::Parse(std::u16string_view text) {
  // A 38-character input must be the braced form; stripping the braces leaves the 36 characters
  // checked below.
  if (text.size() == 38) {
    if (text.front() != u'{' || text.back() != u'}')
      return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36)
    return std::nullopt;
  Guid guid;
  size_t byte = 0;
  for (size_t i = 0; i < text.size();) {
    // Hyphens sit at positions 8, 13, 18 and 23 of the 36 characters. Every other step reads a
    // two-digit pair, so the 8-4-4-4-12 groups yield exactly 16 bytes.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != u'-')
        return std::nullopt;
      ++i;
      continue;
    }
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    // For example, "3F" gives 3 * 16 + 15 = 63.
    guid.bytes[byte++] = static_cast<uint8_t>(high * 16 + low);
    i += 2;
  }
  return guid;
}

Guid Guid::FromText(std::u16string_view text) {
  auto guid = Parse(text);
  if (!guid)
    throw std::invalid_argument("malformed GUID");
  return *guid;
}

std::u16string Guid::ToString() const {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string text = u"{";
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, which reproduces the 8-4-4-4-12 digit groups that
    // Parse reads.
    if (i == 4 || i == 6 || i == 8 || i == 10)
      text += u'-';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  text += u'}';
  return text;
}

}  // namespace automation
