#pragma once
// Small text rules shared by the reason rules of both result windows.
#include <string>
#include <string_view>

#include "check/CheckResult.h"

namespace results {

// Findings keep CP949 wire text; the rules compare and show wide text.
std::u16string Wide(std::string_view cp949);
std::string Narrow(std::u16string_view text);

// The first character, or nothing.
std::u16string FirstCharacter(std::u16string_view text);
bool BeginsWithT(std::u16string_view text);
bool IsGrade(const check::C점검결과& result, std::string_view first, std::string_view second);
// A typed reason keeps at most its first 200 characters (never half of a surrogate pair).
inline constexpr size_t kReasonTextLimit = 200;
std::u16string CutReasonText(std::u16string_view text);
// Class 1 and 12 are inpatient prescriptions, which may take the reason code R.
bool IsInpatient(int prscClass);

// Column 2 of a finding's row: where the finding comes from.
std::u16string KindText(const check::C점검결과& result, int prscClass);
// What a grade-"C" finding tells the user: a recalled drug (marker "K") or a suspended one.
std::u16string RefusedDrugText(const check::C점검결과& result);

}  // namespace results
