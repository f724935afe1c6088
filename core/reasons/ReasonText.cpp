#include "core/reasons/ReasonText.h"

#include <memory>
#include <string>

#include "core/store/CommonDb.h"
#include "core/store/CppSQLite3.h"
#include "platform/text/Text.h"

namespace core {

CDURChar::CDURChar(char16_t ch) : m_nClass(ClassOf(ch)), m_ch(ch) {}

int CDURChar::ClassOf(char16_t ch) {
  // Unsigned range tests on the 16-bit code unit.
  const auto in = [ch](unsigned lo, unsigned hi) {
    return ch >= lo && ch <= hi;
  };
  if (in(0x0030, 0x0039))
    return kDigit;
  if (in(0x0041, 0x005A))
    return kLatinCapital;
  if (in(0x0061, 0x007A))
    return kLatinSmall;
  if (in(0xAC00, 0xD79D))
    return kHangulSyllable;
  if (in(0x3131, 0x314E))
    return kJamoConsonant;
  if (in(0x314F, 0x3163))
    return kJamoVowel;
  return kOther;
}

void SplitReasonChars(std::u16string_view text, CDURCharList& list) {
  for (char16_t ch : text) {
    list.AddTail(std::make_unique<CDURChar>(ch));
  }
}

namespace {

bool IsLatin(int cls) {
  return cls == CDURChar::kLatinCapital || cls == CDURChar::kLatinSmall;
}
bool IsJamo(int cls) {
  return cls == CDURChar::kJamoConsonant || cls == CDURChar::kJamoVowel;
}

// The verdict of the character rules alone; kReasonTextOk means the text goes on to the database.
int JudgeCharacters(const CDURCharList& chars) {
  const int n = chars.GetCount();
  if (n == 0)
    return kReasonTextEmpty;

  int digits = 0, latin = 0, others = 0, jamo = 0;
  bool allSameLatin = true;
  const CDURChar* first = chars.GetHead();
  auto pos = chars.GetHeadPosition();
  while (pos) {
    const CDURChar* c = chars.GetNext(pos);
    if (c->m_nClass == CDURChar::kDigit)
      ++digits;
    if (IsLatin(c->m_nClass))
      ++latin;
    if (c->m_nClass == CDURChar::kOther)
      ++others;
    if (IsJamo(c->m_nClass))
      ++jamo;
    if (!IsLatin(c->m_nClass) || c->m_ch != first->m_ch)
      allSameLatin = false;
  }

  if (digits == n)
    return kReasonTextDigitsOnly;
  if (n == 1 && latin == 1)
    return kReasonTextSingleLetter;
  if (others == n)
    return kReasonTextOthersOnly;
  if (latin == 1 && others == n - 1)
    return kReasonTextOneLetterAndOthers;
  if (jamo + others == n)
    return kReasonTextJamoAndOthersOnly;
  if (allSameLatin)
    return kReasonTextSameLetterRepeated;
  if (jamo > 0)
    return kReasonTextHasJamo;
  return kReasonTextOk;
}

// Texts listed as meaningless: an 'NS' entry whose message equals the text (cnd_cd '1') or is contained
// in it (cnd_cd '0'). The text is bound once as a value, so quotes in it are just characters, and the
// containment uses instr() rather than LIKE so that '%' and '_' in a listed message are literal. Both
// sides go through lower() to keep the ASCII case-insensitivity that a LIKE containment test has; an
// empty or NULL message never matches.
constexpr char kListedMeaninglessSql[] =
    "SELECT 1 FROM TBDUD230 WHERE EXM_KND_CD='NS' AND OFFR_MSG<>'' AND "
    "((CND_CD='1' AND OFFR_MSG=?1) OR (CND_CD='0' AND instr(lower(?1), lower(OFFR_MSG))>0)) LIMIT 1";

int LookUpListedMeaningless(std::u16string_view text) {
  core::CCommonDb db;
  try {
    db.OpenReference();
  } catch (const core::CppSQLite3Exception&) {
    return kReasonTextDbOpenFailed;
  }
  core::CppSQLite3Query query;
  try {
    // A broken surrogate becomes U+FFFD rather than emptying the whole text, so the rest of it is
    // still looked up.
    query = db.execQuery(kListedMeaninglessSql, {plat::Utf16ToUtf8(text)});
  } catch (const core::CppSQLite3Exception&) {
    return kReasonTextDbStatementFailed;
  }
  try {
    return query.eof() ? kReasonTextOk : kReasonTextListedMeaningless;
  } catch (const core::CppSQLite3Exception&) {
    return kReasonTextDbRowTestFailed;
  }
}

}  // namespace

int ValidateReasonText(std::u16string_view text) {
  int verdict;
  {
    CDURCharList chars;
    SplitReasonChars(text, chars);
    verdict = JudgeCharacters(chars);
  }
  if (verdict != kReasonTextOk)
    return verdict;
  return LookUpListedMeaningless(text);
}

}  // namespace core
