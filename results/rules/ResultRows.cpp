/*
 * Builds the rows of the result grid from findings, and the code-list text of the detail grid.
 */
#include "results/rules/ResultRows.h"

namespace results {

int32_t GradeIndex(std::string_view grade) {
  // Only the first letter counts: for example, "B2" gives 1, and an empty grade is read as '\0'
  // and gives 0.
  switch (grade.empty() ? '\0' : grade.front()) {
    case 'B':
      return 1;
    case 'C':
      return 2;
    case 'D':
      return 3;
    default:
      return 0;
  }
}

ResultRow MakeResultRow(int32_t index, check::C점검결과* result) {
  ResultRow row;
  row.result = result;
  row.rowIndex = index;
  // A null finding leaves the grade index and the exclusion offer at 0.
  if (result != nullptr) {
    row.gradeIndex = GradeIndex(result->check.EXM_RST_GRD);
    const std::string& marker = result->m_strLocalInfo3;
    row.exclusionOffered = marker == "I" || marker == "J" ? 1 : 0;
  }
  return row;
}

std::u16string CodeListText(const std::vector<ReasonCodeItem>& items) {
  std::u16string text;
  for (const ReasonCodeItem& item : items) {
    text += item.code;
    // An empty code also gets " :" and its text; for example, {"", "x"} adds the line " :x\n".
    if (item.code.empty() || item.code.front() != u'T')
      text += u" :" + item.text;
    text += u'\n';
  }
  return text;
}

}  // namespace results
