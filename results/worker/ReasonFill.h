#pragma once
// The reason codes that each row of the standard window's result grid offers, built by the pop-up
// worker from the reference table TBDUD201. The job works on a snapshot that the grid takes under the
// result-list lock (per row: exam kind, grade, EXM_TY, R-code flag; for the window: class number, the
// no-reasons flag, check box 1138 and the reference database's path); it reads no widget and no
// finding. Its outcome goes back into the rows and findings under the lock.
//
// Per row: a row without a finding keeps no codes (both reason flags 1). A finding that carries the
// inpatient code R (not a local one, class 1 or 12) offers code R first while box 1138 is checked, and
// loses its reason while it is not. Otherwise a grade "B" or "D" finding offers the codes of its exam
// kind ("07", "41", "42", "43", "08"); any other grade, or a window without reasons, needs no reason
// (flags 0). A row that needs a reason ends with the text-entry item "Text입력"; with no other code it
// offers that item alone and the finding's code becomes "T".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/rules/ResultRows.h"

namespace results {

struct ReasonFillRowInput {
  bool hasResult = false;  // false: the row lies beyond the window's findings
  std::string examKind;    // EXM_KND_CD
  std::string grade;       // EXM_RST_GRD
  std::string examType;    // EXM_TY: "L" local first-step check
  int32_t reasonCodeR = 0;
};

struct ReasonFillRequest {
  std::vector<ReasonFillRowInput> rows;
  int prscClass = 0;        // the window's m_nPrscClass
  bool noReasons = false;   // the window's m_bNoReasons
  bool applyCodeR = false;  // check box 1138 "사유코드 R 적용(입원코드)"
  std::string refDbPath;    // the reference database
};

struct ReasonFillRowOutput {
  std::vector<ReasonCodeItem> reasonCodes;
  int32_t needsReason = 1;  // both reason flags of the row
  int32_t reasonCodeR = 0;  // the finding's R-code flag afterwards
  // The finding's new RS_CD and RS_TXT, where the job changes them.
  std::optional<std::u16string> rsCd;
  std::optional<std::u16string> rsTxt;
};

struct ReasonFillResult {
  std::vector<ReasonFillRowOutput> rows;
};

// The snapshot of the grid's rows (under g_csResultList).
ReasonFillRequest MakeReasonFillRequest(const std::vector<ResultRow>& rows, int prscClass, bool noReasons,
                                        bool applyCodeR, std::string refDbPath);
// Builds every row's codes; reads only the request and the reference database.
ReasonFillResult BuildReasonCodes(const ReasonFillRequest& request);
// Puts the outcome into the rows and their findings (under g_csResultList); rows beyond either list
// stay as they are.
void ApplyReasonFill(const ReasonFillResult& result, std::vector<ResultRow>& rows);

}  // namespace results
