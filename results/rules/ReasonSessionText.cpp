/*
 * Text rules for reason entry. They test for blank reasons, measure and cut texts at the 200-byte
 * CP949 limit without splitting a character, and list the characters that CP949 cannot carry. They
 * also supply the fixed notices and column texts of a finding row. Texts are walked as UTF-16 code
 * units, and a well-formed surrogate pair counts as one character.
 */
#include "results/rules/ReasonSessionText.h"

#include "core/text/WhiteSpace.h"
#include "platform/text/Text.h"

namespace results {

std::u16string FirstCharacter(std::u16string_view text) {
  // An empty text gives an empty string. A surrogate pair gives only its first code unit.
  return std::u16string(text.substr(0, 1));
}

bool BeginsWithT(std::u16string_view text) {
  return !text.empty() && text.front() == u'T';
}

bool IsGrade(const check::C점검결과& result, std::string_view first, std::string_view second) {
  return result.check.EXM_RST_GRD == first || result.check.EXM_RST_GRD == second;
}

bool IsBlankReason(std::u16string_view text) {
  for (const char16_t c : text) {
    if (!core::IsWideSpace(c))
      return false;
  }
  return true;
}

bool IsBlankReason(std::string_view cp949Text) {
  // The CP949 text is converted first, so that it is judged by the same white-space rule as a
  // typed wide text.
  return IsBlankReason(plat::Cp949ToUtf16(cp949Text));
}

std::string ReasonTextOf(std::u16string_view typed) {
  return IsBlankReason(typed) ? std::string() : plat::Utf16ToCp949(typed);
}

namespace {

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The length in code units of the character that starts at `i`.
size_t CharacterLength(std::u16string_view text, size_t i) {
  // An unpaired surrogate counts as one unit, so every walk over a text advances by at least one
  // unit.
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

}  // namespace

size_t Cp949Length(std::u16string_view text) {
  return plat::Utf16ToCp949(text).size();
}

// Adds up the CP949 size of each character and stops before the first one that would pass 200
// bytes. For example, 100 Hangul syllables take 200 bytes; a 101st would make 202, so the result
// keeps 100. An ASCII letter after 199 bytes still fits.
std::u16string CutReasonText(std::u16string_view text) {
  size_t bytes = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = CharacterLength(text, i);
    // Each character is converted on its own, so its byte count does not depend on its neighbours.
    const size_t size = plat::Utf16ToCp949(text.substr(i, length)).size();
    if (bytes + size > kReasonTextBytes)
      break;
    bytes += size;
    i += length;
  }
  return std::u16string(text.substr(0, i));
}

std::u16string WithoutCp949Form(std::u16string_view text) {
  std::u16string found;
  for (size_t i = 0; i < text.size();) {
    const size_t length = CharacterLength(text, i);
    const std::u16string_view character = text.substr(i, length);
    i += length;
    // A character that survives the round trip through CP949 unchanged has a CP949 form and is
    // skipped.
    if (plat::Cp949ToUtf16(plat::Utf16ToCp949(character)) == character)
      continue;
    // The search keeps each unsendable character once, in the order it first appears.
    if (found.find(character) == std::u16string::npos)
      found += character;
  }
  return found;
}

std::u16string UnsendableTextNotice(std::u16string_view characters) {
  return u"사유에 전송할 수 없는 문자가 있습니다: " + std::u16string(characters) +
         u"\n이 문자를 빼고 입력해 주십시오.";
}

std::u16string ReasonLengthNotice() {
  return u"사유는 200바이트(한글 100자)까지 입력할 수 있습니다. 그 뒤는 입력되지 않았습니다.";
}

bool IsInpatient(int prscClass) {
  return prscClass == 1 || prscClass == 12;
}

std::u16string KindText(const check::C점검결과& result, int prscClass) {
  const std::string& type = result.check.EXM_TY;
  // Types M and P map to fixed labels. Type L depends on whether the prescription class is 4. Any
  // other type is shown as its raw text.
  if (type == "M")
    return u"처방비교";
  if (type == "P")
    return u"조제비교";
  if (type == "L")
    return prscClass == 4 ? u"판매약품" : u"처방전내";
  return plat::Cp949ToUtf16(type);
}

std::u16string RefusedDrugText(const check::C점검결과& result) {
  // Marker K gives the recall text; any other marker, including an empty one, gives the suspension
  // text.
  return result.m_strLocalInfo3 == "K" ? u"회수·폐기 의약품으로 처방ㆍ조제할 수 없음"
                                       : u"사용(급여)중지 의약품으로 처방ㆍ조제할 수 없음";
}

}  // namespace results
