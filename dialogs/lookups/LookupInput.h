#pragma once
// The input checks of the two forms that take a patient by hand: the infectious-disease look-up and
// the personal medication-history input. Each form reads the institution code, the resident number and
// the doctor's licence number; a failed check is a system message box and the form stays as it is.
// The two forms word two of their boxes differently (with their own typos).
#include <string>
#include <string_view>

namespace dialogs {

struct LookupInputTexts {
  const char16_t* institutionEmpty;
  const char16_t* institutionLength;
  const char16_t* licenceLength;
};

// "요양기관코드 ..." and "의사 면호번호 ..." (the infectious-disease look-up).
extern const LookupInputTexts kDiseaseInputTexts;
// "처방기관코드 ..." and "의사면호번호 ..." (the medication-history input).
extern const LookupInputTexts kHistoryInputTexts;

// Trims the three texts, removes every '-' of the resident number and checks, in this order: an
// institution code that is empty or not 8 characters long, a resident number that is empty or not 13
// characters long once the hyphens are gone, a licence number that is empty or longer than 6. The
// first failure is shown (OK box) and gives false. No digit checks here.
bool CheckLookupInput(std::u16string& institution, std::u16string& resident, std::u16string& licence,
                      const LookupInputTexts& texts);

// A licence number shorter than 6 characters with '0's in front; a longer one unchanged.
std::u16string PadLicence(std::u16string_view licence);

}  // namespace dialogs
