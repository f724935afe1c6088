/*
 * Spells a whole currency amount in Korean words. The amount divided by its scale of 10000 is
 * turned into decimal digits, and each non-zero digit writes its digit word and place word. Each
 * four-digit group ends with its group word.
 */
#include "utilitylib/basic/KoreanAmount.h"

#include "automation/RuntimeError.h"

namespace olvix {

std::u16string KoreanAmountInWords(automation::Currency amount) {
  if (amount.scaled < 0 || amount.scaled % 10000 != 0)
    automation::RaiseRuntimeError(automation::RuntimeErrorNumber::kTypeMismatch);
  if (amount.scaled == 0)
    return {};
  static const char16_t* const kDigits[] = {u"",   u"일", u"이", u"삼", u"사",
                                            u"오", u"육", u"칠", u"팔", u"구"};
  static const char16_t* const kPlaces[] = {u"", u"십", u"백", u"천"};
  static const char16_t* const kGroups[] = {u"", u"만", u"억", u"조"};
  const std::string digits = std::to_string(amount.scaled / 10000);
  std::u16string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    const int digit = digits[i] - '0';
    const size_t p = digits.size() - 1 - i;  // position from the right, 0 for the ones
    if (digit == 0)
      continue;
    out += kDigits[digit];
    out += kPlaces[p % 4];
    // The group word follows the group's last non-zero digit.
    bool restOfGroupZero = true;
    // This checks the digits of the same group below p, so the group word follows the group's
    // lowest non-zero digit. For 1,100,000 the result is "일백일십만원정".
    for (size_t q = p; q-- > 4 * (p / 4);)
      restOfGroupZero = restOfGroupZero && digits[digits.size() - 1 - q] == '0';
    if (p >= 4 && restOfGroupZero && p / 4 < 4)
      out += kGroups[p / 4];
  }
  return out + u"원정";
}

}  // namespace olvix
