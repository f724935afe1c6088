#pragma once
// Small text rules shared by the reason rules of both result windows.
#include <string>
#include <string_view>

#include "check/records/CheckResult.h"

namespace results {

// The first character, or nothing.
std::u16string FirstCharacter(std::u16string_view text);
bool BeginsWithT(std::u16string_view text);
bool IsGrade(const check::C점검결과& result, std::string_view first, std::string_view second);
// A reason text of nothing but white space (blanks, tabs, line ends, the ideographic space) is no
// reason: every rule that asks whether a finding or a box has a reason text asks these.
bool IsBlankReason(std::u16string_view text);
bool IsBlankReason(std::string_view cp949Text);  // a finding's RS_TXT
// The RS_TXT a typed text gives a finding: what the user typed, blanks and all, or nothing when it is
// only white space.
std::string ReasonTextOf(std::u16string_view typed);
// A reason text travels as CP949 and the service takes at most 200 bytes of it (a Hangul syllable is
// two). Both result windows hold every reason to that: an editor stops there, and a longer text from
// elsewhere keeps its first 200 bytes, never half of a character.
inline constexpr size_t kReasonTextBytes = 200;
// The bytes a text takes on the wire (a character without a CP949 form would take one, as '?').
size_t Cp949Length(std::u16string_view text);
std::u16string CutReasonText(std::u16string_view text);
// The characters of a text that CP949 cannot carry (each once, in order of appearance): sent, they
// would arrive as '?'.
std::u16string WithoutCp949Form(std::u16string_view text);
// What the user is told when a text holds such characters.
std::u16string UnsendableTextNotice(std::u16string_view characters);
// What the user is told when a text was stopped at the limit.
std::u16string ReasonLengthNotice();
// Class 1 and 12 are inpatient prescriptions, which may take the reason code R.
bool IsInpatient(int prscClass);

// Column 2 of a finding's row: where the finding comes from.
std::u16string KindText(const check::C점검결과& result, int prscClass);
// What a grade-"C" finding tells the user: a recalled drug (marker "K") or a suspended one.
std::u16string RefusedDrugText(const check::C점검결과& result);

}  // namespace results
