/*
 * Turns the result grid's rows into per-row reason-code lists in three steps.
 * MakeReasonFillRequest copies what each row needs under g_csResultList. BuildReasonCodes then
 * works on that copy without the lock, loading codes from the reference database through
 * core::LoadReasonCodes. ApplyReasonFill writes the outcome back under the lock. Outputs are
 * matched to rows by position, so the rows must keep their order between the snapshot and the
 * apply.
 */
#include "results/worker/ReasonFill.h"

#include <mutex>

#include "core/reasons/ReasonCodes.h"
#include "platform/text/Text.h"
#include "results/rules/ResultListLock.h"

namespace results {

namespace {

bool IsInpatient(int prscClass) {
  // Only classes 1 and 12 count as inpatient; every other class number takes the grade-based path.
  return prscClass == 1 || prscClass == 12;
}

void Load(const char* query, const std::string& refDbPath, std::vector<std::u16string>& codes,
          std::vector<std::u16string>& texts) {
  // A database that cannot be read offers what was read before it failed (logged by the loader).
  core::LoadReasonCodes(query, codes, texts, refDbPath);
}

// The list ends with the text-entry item; alone, it makes the finding's code "T".
void FinishList(ReasonFillRowOutput& out) {
  if (out.reasonCodes.empty()) {
    // With nothing loaded, the text-entry item is the whole list, and setting rsCd makes
    // ApplyReasonFill overwrite the finding's RS_CD.
    out.reasonCodes.push_back({kTextEntryItem, u""});
    out.rsCd = u"T";
  } else if (out.reasonCodes.back().code != kTextEntryItem) {
    // Appends only when the last loaded code is not already the text-entry item, so the list never
    // ends with it twice.
    out.reasonCodes.push_back({kTextEntryItem, u""});
  }
}

ReasonFillRowOutput BuildRow(const ReasonFillRowInput& in, const ReasonFillRequest& request) {
  ReasonFillRowOutput out;
  out.reasonCodeR = in.reasonCodeR;
  // Starts with both flags at 1 and rsCd/rsTxt unset, so a row without a finding returns with an
  // empty list and its finding texts untouched.
  out.needsReason = 1;
  if (!in.hasResult)
    return out;

  const bool inpatient = IsInpatient(request.prscClass);
  // The R-code path needs all three: not a local check, an inpatient window, and a finding already
  // flagged R. Grades other than A, B and D skip the inner block, so FinishList leaves them with
  // the text-entry item alone and code "T".
  if (in.examType != "L" && inpatient && in.reasonCodeR != 0) {
    if (in.grade == "A" || in.grade == "B" || in.grade == "D") {
      if (request.applyCodeR) {
        out.reasonCodeR = 1;
        std::vector<std::u16string> codes, texts;
        Load(core::kReasonCodeQueryR, request.refDbPath, codes, texts);
        // Only the first loaded row is used. RS_CD keeps just its first character: a code "R12"
        // gives "R".
        if (!codes.empty()) {
          out.reasonCodes.push_back({codes.front(), texts.front()});
          out.rsCd = codes.front().substr(0, 1);
          out.rsTxt = texts.front();
        }
      } else {
        // Empty strings are set, not left unset, so the apply does write them; FinishList then
        // runs on the empty list and sets rsCd to "T".
        out.reasonCodeR = 0;
        out.rsCd = u"";
        out.rsTxt = u"";
      }
    }
    FinishList(out);
    return out;
  }

  // Any grade other than "B" or "D", or a window without reasons, gets flags 0 and no list at all,
  // not even the text-entry item.
  if ((in.grade != "B" && in.grade != "D") || request.noReasons) {
    out.needsReason = 0;
    return out;
  }
  // A null query (no query for this class and exam kind) loads nothing, and FinishList then makes
  // the row text-entry only with code "T".
  if (const char* query = core::ReasonCodeQuery(request.prscClass, in.examKind)) {
    std::vector<std::u16string> codes, texts;
    Load(query, request.refDbPath, codes, texts);
    // codes[i] is paired with texts[i] to form each item, in the order the loader returned them.
    for (size_t i = 0; i < codes.size(); ++i)
      out.reasonCodes.push_back({codes[i], texts[i]});
  }
  FinishList(out);
  return out;
}

}  // namespace

// Only plain values are copied, so the build that follows needs neither the lock nor the findings.
ReasonFillRequest MakeReasonFillRequest(const std::vector<ResultRow>& rows, int prscClass, bool noReasons,
                                        bool applyCodeR, std::string refDbPath) {
  ReasonFillRequest request;
  request.prscClass = prscClass;
  request.noReasons = noReasons;
  request.applyCodeR = applyCodeR;
  request.refDbPath = std::move(refDbPath);
  std::lock_guard lock(g_csResultList);
  for (const ResultRow& row : rows) {
    ReasonFillRowInput in;
    // A row with a null finding keeps hasResult false and empty fields.
    if (const check::C점검결과* result = row.result) {
      in.hasResult = true;
      in.examKind = result->check.EXM_KND_CD;
      in.grade = result->check.EXM_RST_GRD;
      in.examType = result->check.EXM_TY;
      in.reasonCodeR = result->m_nReasonCodeR;
    }
    request.rows.push_back(std::move(in));
  }
  return request;
}

// Produces exactly one output per input, in the same order, which ApplyReasonFill matches back to
// rows by position.
ReasonFillResult BuildReasonCodes(const ReasonFillRequest& request) {
  ReasonFillResult result;
  for (const ReasonFillRowInput& in : request.rows)
    result.rows.push_back(BuildRow(in, request));
  return result;
}

void ApplyReasonFill(const ReasonFillResult& result, std::vector<ResultRow>& rows) {
  std::lock_guard lock(g_csResultList);
  // Uses the shorter length, so rows added after the snapshot and outputs for rows removed since
  // are both left alone.
  const size_t n = rows.size() < result.rows.size() ? rows.size() : result.rows.size();
  for (size_t i = 0; i < n; ++i) {
    const ReasonFillRowOutput& out = result.rows[i];
    ResultRow& row = rows[i];
    row.reasonCodes = out.reasonCodes;
    // Both the text and the selection flag take the same needsReason value.
    row.reasonTextEditable = row.reasonCodeSelectable = out.needsReason;
    if (check::C점검결과* finding = row.result) {
      finding->m_nReasonCodeR = out.reasonCodeR;
      // An unset optional leaves the finding's field as it was; a set one, even empty, replaces it
      // after conversion to CP949.
      if (out.rsCd)
        finding->check.RS_CD = plat::Utf16ToCp949(*out.rsCd);
      if (out.rsTxt)
        finding->check.RS_TXT = plat::Utf16ToCp949(*out.rsTxt);
    }
  }
}

}  // namespace results
