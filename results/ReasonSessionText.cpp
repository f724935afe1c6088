/*
 * Converts between the CP949 text that findings carry and the wide text the rules compare, and
 * holds the small shared tests. These cover grade matching, the leading T code, the inpatient
 * classes, cutting a typed reason to its limit, and the texts shown for a finding's kind and for a
 * refused drug.
 */
#include "results/ReasonSessionText.h"

#include "platform/Text.h"

namespace results {

std::u16string Wide(std::string_view cp949) {
  return plat::Cp949ToUtf16(cp949);
}

std::string Narrow(std::u16string_view text) {
  return plat::Utf16ToCp949(text);
}

std::u16string FirstCharacter(std::u16string_view text) {
  return std::u16string(text.substr(0, 1));
}

bool BeginsWithT(std::u16string_view text) {
  return !text.empty() && text.front() == u'T';
}

bool IsGrade(const check::C점검결과& result, std::string_view first, std::string_view second) {
  return result.check.EXM_RST_GRD == first || result.check.EXM_RST_GRD == second;
}

std::u16string CutReasonText(std::u16string_view text) {
  if (text.size() <= kReasonTextLimit)
    return std::u16string(text);
  size_t length = kReasonTextLimit;
  // A high surrogate at the cut would be left without its pair, so the cut moves back one. For
  // example, a 201-character text with a pair at indices 199 and 200 keeps 199 characters.
  const char16_t last = text[length - 1];
  if (last >= 0xD800 && last <= 0xDBFF)
    --length;
  return std::u16string(text.substr(0, length));
}

bool IsInpatient(int prscClass) {
  return prscClass == 1 || prscClass == 12;
}

std::u16string KindText(const check::C점검결과& result, int prscClass) {
  const std::string& type = result.check.EXM_TY;
  if (type == "M")
    return u"처방비교";
  if (type == "P")
    return u"조제비교";
  // Findings of type L read as sold drugs only for class 4; other types with no fixed text show
  // their own code.
  if (type == "L")
    return prscClass == 4 ? u"판매약품" : u"처방전내";
  return Wide(type);
}

std::u16string RefusedDrugText(const check::C점검결과& result) {
  return result.m_strLocalInfo3 == "K" ? u"회수·폐기 의약품으로 처방ㆍ조제할 수 없음"
                                       : u"사용(급여)중지 의약품으로 처방ㆍ조제할 수 없음";
}

}  // namespace results
