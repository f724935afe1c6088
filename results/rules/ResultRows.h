#pragma once
// The row records through which a result window, its grids and its worker share the findings of one
// check. A window works on its own copies of the findings (C점검결과, kept in a CVioList); a row points
// at its copy and does not own it. Texts here are wide (UTF-16); the finding's own texts stay CP949.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/records/CheckResult.h"

namespace results {

// The list item of a typed reason; its text is empty.
inline constexpr char16_t kTextEntryItem[] = u"Text입력";

// One reason code offered for a finding: CZ_ITEM_CD of TBDUD201 (or kTextEntryItem) and its TXT.
struct ReasonCodeItem {
  std::u16string code;
  std::u16string text;

  bool operator==(const ReasonCodeItem&) const = default;
};

// By the grade's letter: 0 for "A", 1 "B", 2 "C", 3 "D"; any other letter, or none, counts as 0.
int32_t GradeIndex(std::string_view grade);

// One row of the result grid.
struct ResultRow {
  std::vector<ReasonCodeItem> reasonCodes;       // offered in the row's code list; "Text입력" last when a
                                                 // reason is needed
  std::vector<ReasonCodeItem> savedReasonCodes;  // the row's codes while code R replaces them
  check::C점검결과* result = nullptr;            // not owned
  int32_t rowIndex = 0;
  int32_t exclusionOffered = 0;  // 1 when the exclusion marker is "I" or "J"
  int32_t excluded = 0;          // the row's exclusion check box
  int32_t gradeIndex = 0;
  int32_t reasonTextEditable = 0;
  int32_t reasonCodeSelectable = 0;
  char16_t lastCode = u' ';  // first character of the code last picked in the row's list
};

// A fresh row for `result` at `index`: grade index and exclusion offer from the finding, both reason
// flags 0, last code a blank.
ResultRow MakeResultRow(int32_t index, check::C점검결과* result);

// The one row the detail grid shows.
struct DetailRecord {
  int32_t row = 0;
  int32_t gradeIndex = 0;
  std::u16string code;                 // the finding's RS_CD
  std::u16string codeList;             // one "code :text\n" line per offered code ("code\n" for "T...")
  std::u16string reasonText;           // the finding's RS_TXT
  std::u16string registeredReasons;    // the registered-reason list text, where the row takes one
  check::C점검결과* result = nullptr;  // not owned
  char16_t lastCode = u' ';
};

// The code-list text of the detail grid: per item the code, " :" and the text, or the code alone for
// an item whose code begins with "T"; every line ends with "\n".
std::u16string CodeListText(const std::vector<ReasonCodeItem>& items);

}  // namespace results
