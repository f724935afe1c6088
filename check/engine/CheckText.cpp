#include "check/engine/CheckText.h"

#include "core/records/Convert.h"
#include "platform/text/Text.h"

namespace check {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Position after the leading blanks and the sign.
size_t SkipBlanksAndSign(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    ++i;
  return i;
}

// Codes, dates and numbers are plain ASCII, the same bytes in both encodings: they are taken as they
// are, which spares the rules most of their conversions.
bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

}  // namespace

bool HasWholeNumber(std::string_view text) {
  const size_t i = SkipBlanksAndSign(text);
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

float ParseSingle(std::string_view text) {
  return static_cast<float>(core::AtofC(text));
}

std::string FirstCharacter(std::string_view utf8) {
  if (utf8.empty())
    return {};
  const auto lead = static_cast<unsigned char>(utf8[0]);
  size_t length = 1;
  if (lead >= 0xF0)
    length = 4;
  else if (lead >= 0xE0)
    length = 3;
  else if (lead >= 0xC0)
    length = 2;
  // A broken sequence gives its lead byte only.
  size_t i = 1;
  while (i < length && i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
    ++i;
  return std::string(utf8.substr(0, i == length ? length : 1));
}

std::string CleanNotice(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '"' && c != '\n')
      out += c;
  }
  return out;
}

std::string ToWire(std::string_view utf8) {
  return IsAscii(utf8) ? std::string(utf8) : plat::Utf8ToCp949(utf8);
}

std::string FromWire(std::string_view cp949) {
  return IsAscii(cp949) ? std::string(cp949) : plat::Cp949ToUtf8(cp949);
}

}  // namespace check
