#pragma once
// Judging the reason a user types for keeping a prescription despite a finding. Texts that carry no
// meaning are refused: digits only, a lone letter, bare Hangul consonants and vowels, one letter
// repeated, and texts the reference database lists as meaningless.
#include <string>
#include <string_view>

#include "core/records/DurPtrList.h"

namespace core {

// One UTF-16 code unit with its character class, fixed at construction.
class CDURChar {
 public:
  enum Class : int {
    kDigit = 1,           // U+0030-U+0039
    kLatinCapital = 2,    // U+0041-U+005A
    kLatinSmall = 3,      // U+0061-U+007A
    kHangulSyllable = 4,  // U+AC00-U+D79D (the last six syllables U+D79E-U+D7A3 are kOther)
    kJamoConsonant = 5,   // Hangul compatibility consonants U+3131-U+314E
    kJamoVowel = 6,       // Hangul compatibility vowels U+314F-U+3163
    kOther = 7,           // blanks, punctuation, other scripts, surrogate halves
  };

  explicit CDURChar(char16_t ch);
  virtual ~CDURChar() = default;

  static int ClassOf(char16_t ch);

  int m_nClass;
  char16_t m_ch;
};

using CDURCharList = CDurPtrList<CDURChar>;

// Appends one new CDURChar per code unit of `text`, in order, to `list` (which owns them).
void SplitReasonChars(std::u16string_view text, CDURCharList& list);

// Verdicts of ValidateReasonText.
enum ReasonTextVerdict : int {
  kReasonTextOk = 0,
  kReasonTextEmpty = 12,
  kReasonTextDigitsOnly = 13,
  kReasonTextSingleLetter = 14,
  kReasonTextOthersOnly = 15,
  kReasonTextOneLetterAndOthers = 16,
  kReasonTextJamoAndOthersOnly = 17,
  kReasonTextSameLetterRepeated = 18,
  kReasonTextHasJamo = 19,
  kReasonTextDbOpenFailed = 21,
  kReasonTextDbStatementFailed = 22,
  kReasonTextDbRowTestFailed = 23,
  kReasonTextListedMeaningless = 24,
};

// 0 when `text` is acceptable as a reason, otherwise one of the verdicts above. Texts that pass the
// character rules are looked up in the reference database's list of meaningless texts (TBDUD230).
int ValidateReasonText(std::u16string_view text);

}  // namespace core
