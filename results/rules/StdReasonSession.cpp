/*
 * Implements the standard result window's reason handling. It keeps each row's text cells (columns
 * 0 to 7) in step with its finding's RS_CD and RS_TXT as reasons come from the grid, the detail
 * grid, the batch box, code R and previous reasons. ApplyReason is the hub: row changes, edits,
 * pending input and taking back a previous reason first set m_strReasonCode and m_strReasonText,
 * then call it. ApplyReason writes the finding and passes the reason to like rows, which are then
 * redrawn. Control states go to m_controls, and requests for the window go to m_events.
 */
#include "results/rules/StdReasonSession.h"

#include <mutex>

#include "core/reasons/ReasonText.h"
#include "core/text/WhiteSpace.h"
#include "platform/text/Text.h"
#include "results/rules/ReasonSessionText.h"
#include "results/rules/ResultListLock.h"

namespace results {

using check::C점검결과;

namespace {

// The batch box is offered only when more rows than this lack a typed reason: 11 open rows enable
// it, while 10 do not.
constexpr size_t kBatchRowLimit = 10;

// Passed to DropPreviousForCodeR when code R is clicked while the previous-reason box is ticked.
constexpr char16_t kPreviousFirst[] =
    u"'기존DUR점검결과에 따른 사유보기' 데이타를 삭제합니다. \n\r 삭제 후 사유코드 R 적용을 합니다.";

}  // namespace

StdReasonSession::StdReasonSession(ReasonSessionInputs inputs, Services services)
    : ReasonSession(std::move(inputs), std::move(services)) {}

// --- Cells ---------------------------------------------------------------------------------------

std::u16string StdReasonSession::CodeCell(const Row& row) const {
  return row.cells[kCodeColumn];
}

std::u16string StdReasonSession::TextCell(const Row& row) const {
  return row.cells[kTextColumn];
}

std::u16string StdReasonSession::OtherCell(const Row& row, int column) const {
  // A column outside 0 to 7 gives an empty string instead of reading past the cells.
  return column >= 0 && column < 8 ? row.cells[column] : std::u16string();
}

bool StdReasonSession::ShowsReason(const Row& row) const {
  // The text is trimmed first, so a cell holding only blanks shows no reason.
  return !core::TrimWide(TextCell(row)).empty();
}

// After the base handling, both cells are set from the same CP949 code and text, so the grid shows
// what was just written.
void StdReasonSession::WriteReason(Row& row, const std::string& code, const std::string& text) {
  ReasonSession::WriteReason(row, code, text);
  row.cells[kCodeColumn] = plat::Cp949ToUtf16(code);
  row.cells[kTextColumn] = plat::Cp949ToUtf16(text);
}

// Takes the lock itself. A row or column out of range is ignored.
void StdReasonSession::SetCell(int row, int column, std::u16string text) {
  std::lock_guard lock(g_csResultList);
  Row* r = RowAt(row);
  if (r != nullptr && column >= 0 && column < 8)
    r->cells[column] = std::move(text);
}

// Rebuilds both reason cells of a row from its finding. The row must have a finding, because it is
// dereferenced. The code cell stays empty when the row offers no codes. For a coded reason, RS_TXT
// is replaced by the matching offered item's text; with no matching item, RS_TXT is kept as it is.
void StdReasonSession::RedrawReasonCells(int row) {
  std::lock_guard lock(g_csResultList);
  Row* r = RowAt(row);
  if (r == nullptr)
    return;
  C점검결과& result = *r->row.result;
  const std::vector<ReasonCodeItem>& codes = r->row.reasonCodes;
  r->cells[kCodeColumn] = codes.empty() ? std::u16string() : plat::Cp949ToUtf16(result.check.RS_CD);
  // For example, a grade-D finding with code T keeps its typed text, while a grade-B finding with
  // code 1 takes the text of the offered item 1.
  const bool typed = IsGrade(result, "B", "D") && BeginsWithT(plat::Cp949ToUtf16(result.check.RS_CD));
  if (!typed) {
    // A coded reason reads as its code's own text.
    const std::u16string code = plat::Cp949ToUtf16(result.check.RS_CD);
    for (const ReasonCodeItem& item : codes) {
      if (item.code == code) {
        result.check.RS_TXT = plat::Utf16ToCp949(item.text);
        break;
      }
    }
  }
  r->cells[kTextColumn] = plat::Cp949ToUtf16(result.check.RS_TXT);
}

void StdReasonSession::SetReasonOnLikeRowsAndRedraw(int current, const std::string& code,
                                                    const std::string& text) {
  // The like rows are redrawn one by one after they have been set, and each redraw takes the lock
  // on its own.
  for (int row : SetReasonOnLikeRows(current, code, text))
    RedrawReasonCells(row);
}

// --- Reasons -------------------------------------------------------------------------------------

void StdReasonSession::SetCurrentReason(std::u16string code, std::u16string text) {
  m_strReasonCode = std::move(code);
  m_strReasonText = std::move(text);
}

// With no current row, nothing happens and the result is kApplied. Only the first character of the
// code is used. A text that is only white space becomes empty before any check.
int StdReasonSession::ApplyReason() {
  C점검결과* r = m_nCurRow < 0 ? nullptr : FindResult(m_nCurRow);
  if (r == nullptr)
    return kApplied;
  std::u16string code = FirstCharacter(m_strReasonCode);
  if (!MakeSendable(m_strReasonText))
    return kUnsendableText;
  const std::string text = ReasonTextOf(m_strReasonText);
  int result = kApplied;
  // A T reason needs a text. When ValidateReasonText judges the text meaningless, a text already
  // kept as U is accepted again. Otherwise the user is asked: Edit returns kCorrectText with
  // nothing written, and Send turns the code into U. Any other answer keeps T.
  if (code == u"T") {
    if (text.empty())
      return kTextMissing;
    if (IsMeaninglessVerdict(core::ValidateReasonText(m_strReasonText))) {
      if (r->check.RS_CD == "U" && r->check.RS_TXT == text)
        return kApplied;  // kept before
      const int answer = AskAboutText(m_strReasonText);
      if (answer == check::ReasonPrompt::kEdit)
        return kCorrectText;
      if (answer == check::ReasonPrompt::kSend) {
        code = u"U";
        result = kAppliedAsKeptText;
      }
    }
  }
  // Code U is added to the row's offered codes only once, with the typed text as its item text, so
  // that RedrawReasonCells finds a text for it.
  if (result == kAppliedAsKeptText) {
    std::lock_guard lock(g_csResultList);
    std::vector<ReasonCodeItem>& codes = RowAt(m_nCurRow)->row.reasonCodes;
    bool listed = false;
    for (const ReasonCodeItem& item : codes)
      listed = listed || item.code == u"U";
    if (!listed)
      codes.push_back({u"U", m_strReasonText});
  }
  r->check.RS_CD = plat::Utf16ToCp949(code);
  r->check.RS_TXT = text;
  if (code == u"T" || code == u"U")
    SetCell(m_nCurRow, kTextColumn, m_strReasonText);  // the text as it stopped at the limit
  if (code == u"T")
    RememberText(m_strReasonText);
  // Only a text that passed reaches the like rows.
  SetReasonOnLikeRowsAndRedraw(m_nCurRow, plat::Utf16ToCp949(code), text);
  return result;
}

int StdReasonSession::ApplyRowReason(C점검결과* result) {
  // Applies the finding's own stored code and text again, through the same checks as typed input.
  if (result == nullptr)
    return kApplied;
  SetCurrentReason(plat::Cp949ToUtf16(result->check.RS_CD), plat::Cp949ToUtf16(result->check.RS_TXT));
  return ApplyReason();
}

// A row out of range, or one without a finding, changes nothing beyond the current row. A row that
// already carries code R takes R again and ends its code list with a text-entry item. It is then
// redrawn and looked up for a previous reason, and it skips the batch and detail-row updates
// below.
void StdReasonSession::RowChanged(int row, bool listsReady) {
  if (row < 0 || row >= RowCount())
    return;
  m_nCurRow = row;
  C점검결과* r = FindResult(row);
  if (r == nullptr)
    return;
  // Cleared here, so that only a match found for this row sets it again.
  m_bPrevMatched = false;

  if (OffersCodeR(*r)) {
    m_controls.codeR.visible = true;
    if (r->m_nReasonCodeR == 1) {
      m_controls.codeR.checked = true;
      ApplyReasonCodeR();
      {
        std::lock_guard lock(g_csResultList);
        std::vector<ReasonCodeItem>& codes = RowAt(row)->row.reasonCodes;
        // When the list already ends with a T item, no second text-entry item is added.
        if (codes.empty() || !BeginsWithT(codes.back().code))
          codes.push_back({kTextEntryItem, {}});
      }
      RedrawReasonCells(row);
      LookUpPreviousReason(r);
      return;
    }
    m_controls.codeR.checked = false;
  } else {
    m_controls.codeR.visible = false;
  }

  m_controls.previous.enabled = false;
  m_controls.previous.checked = false;
  bool refused = false;
  // Grades B and D can take a reason. Grade C refuses sending and the batch box. Any other grade,
  // or a window that takes no reasons, only disables the batch box.
  if (IsGrade(*r, "B", "D") && !m_in.noReasons) {
    LookUpPreviousReason(r);
    if (!m_controls.batch.checked)
      UpdateBatchAvailability();
  } else if (r->check.EXM_RST_GRD == "C" && !m_in.noReasons) {
    m_controls.sendEnabled = false;
    m_controls.batch.enabled = false;
    refused = true;
  } else {
    m_controls.batch.enabled = false;
  }
  m_events.detailRow = row;
  // The refusal text is posted only when the lists are not ready yet.
  if (refused && !listsReady)
    m_events.refusal = RefusedDrugText(*r);
}

// Keeps the finding's code and judges the given text; when the text is refused, clearing it is
// scheduled through RefuseRowText.
int StdReasonSession::ApplyShownRowReason(int row, std::u16string text) {
  C점검결과* r = FindResult(row);
  if (r == nullptr)
    return kApplied;
  SetCurrentReason(plat::Cp949ToUtf16(r->check.RS_CD), text);
  const int result = ApplyReason();
  if (IsRefusedText(result))
    RefuseRowText(row, text);
  return result;
}

// Clears the finding's text at once. It then leaves the row and the shown text for
// ClearRefusedText, which later clears the cell and the detail box only if they still hold that
// text.
void StdReasonSession::RefuseRowText(int row, const std::u16string& shown) {
  {
    std::lock_guard lock(g_csResultList);
    if (Row* r = RowAt(row))
      r->row.result->check.RS_TXT.clear();
  }
  m_nClearRow = row;
  m_strClearText = shown;
  m_events.clearTextSoon = true;
}

// The text a grid put into a finding, as the user saw it: the cell's own (wide) text when the finding
// holds its wire form, so that characters CP949 cannot carry are judged, not their '?'.
std::u16string StdReasonSession::ShownText(int row) const {
  std::lock_guard lock(g_csResultList);
  const Row* r = RowAt(row);
  if (r == nullptr)
    return {};
  const std::u16string& shown = r->cells[kTextColumn];
  // For example, when the cell holds a character without a CP949 form and RS_TXT holds its '?'
  // form, the two compare equal, so the cell's real character is judged.
  return plat::Utf16ToCp949(shown) == r->row.result->check.RS_TXT
             ? shown
             : plat::Cp949ToUtf16(r->row.result->check.RS_TXT);
}

void StdReasonSession::RowSelected(int row) {
  if (row < 0 || row >= RowCount())
    return;
  m_nCurRow = row;
  ApplyShownRowReason(row, ShownText(row));
  m_events.detailRow = row;
}

// After applying, the detail box shows the finding's stored text, or nothing when the text was
// refused.
void StdReasonSession::ReasonEdited(int row) {
  if (FindResult(row) == nullptr)
    return;
  const int result = ApplyShownRowReason(row, ShownText(row));
  m_controls.detailText =
      IsRefusedText(result) ? std::u16string() : plat::Cp949ToUtf16(FindResult(row)->check.RS_TXT);
}

// The text is always applied to the current row. The outcome is written into the text cell of the
// given row, or of the current row when row is negative.
void StdReasonSession::DetailReasonEdited(int row, const std::u16string& text) {
  m_controls.detailText = text;
  C점검결과* r = FindResult(m_nCurRow);
  if (r == nullptr)
    return;
  const bool refused = IsRefusedText(ApplyShownRowReason(m_nCurRow, text));
  const std::u16string t = refused ? std::u16string() : plat::Cp949ToUtf16(r->check.RS_TXT);
  if (refused)
    m_controls.detailText.clear();
  SetCell(row >= 0 ? row : m_nCurRow, kTextColumn, t);
}

// Runs once per request: the pending row and text are taken and reset first, so a second call
// returns -1. The result is the cleared row, or -1 when nothing was pending or the row is gone.
int StdReasonSession::ClearRefusedText() {
  const int row = m_nClearRow;
  m_nClearRow = -1;
  const std::u16string refused = std::move(m_strClearText);
  m_strClearText.clear();
  if (row < 0)
    return -1;
  {
    std::lock_guard lock(g_csResultList);
    Row* r = RowAt(row);
    if (r == nullptr)
      return -1;
    // Only the refused text goes: what the user typed since stays.
    if (r->row.result->check.RS_TXT == plat::Utf16ToCp949(refused))
      r->row.result->check.RS_TXT.clear();
    if (r->cells[kTextColumn] == refused)
      r->cells[kTextColumn].clear();
  }
  if (row == m_nCurRow && m_controls.detailText == refused)
    m_controls.detailText.clear();
  return row;
}

void StdReasonSession::SetDetailRows(std::u16string code, std::u16string text, bool highlighted) {
  m_controls.detailCode = std::move(code);
  m_controls.detailText = std::move(text);
  m_controls.detailHighlighted = highlighted;
}

void StdReasonSession::SetBatchEnabled(bool enabled) {
  m_controls.batch.enabled = enabled;
}

// --- Confirmation --------------------------------------------------------------------------------

bool StdReasonSession::TakePendingInput() {
  // What the detail grid holds, then what the current row shows.
  m_strReasonText = m_controls.detailText;
  // A non-blank detail text is applied first with the code already held. If it is refused, the
  // row's own cells are never applied.
  if (!IsBlankReason(m_strReasonText) && IsRefusedText(ApplyReason()))
    return false;
  m_strReasonText = Cell(m_nCurRow, kTextColumn);
  m_strReasonCode = Cell(m_nCurRow, kCodeColumn);
  // A blank row text counts as accepted without a further apply.
  return IsBlankReason(m_strReasonText) || !IsRefusedText(ApplyReason());
}

// --- Batch reason ------------------------------------------------------------------------------

void StdReasonSession::UpdateBatchAvailability() {
  // With no many-reasons setting, or an empty grid, the box stays disabled.
  if (!ManyReasonMessages() || RowCount() == 0) {
    m_controls.batch.enabled = false;
    return;
  }
  std::lock_guard lock(g_csResultList);
  // The rows that still lack a typed reason.
  size_t open = 0;
  for (const Row& row : m_rows) {
    // A row counts as open when its code does not begin with T, or when its text is blank, so
    // coded rows count too: for example, 12 rows coded 1 enable the box.
    if (!BeginsWithT(CodeCell(row)) || core::TrimWide(TextCell(row)).empty())
      ++open;
  }
  m_controls.batch.enabled = open > kBatchRowLimit;
}

void StdReasonSession::BatchReasonClicked(bool checked) {
  // The current row's text is offered to ClickBatch only when ticking. A refused or meaningless
  // outcome leaves the grid as it is; any other outcome redraws every row.
  const BatchOutcome outcome = ClickBatch(checked, checked ? Cell(m_nCurRow, kTextColumn) : std::u16string());
  if (outcome == BatchOutcome::kRefused || outcome == BatchOutcome::kMeaningless)
    return;
  for (int row = 0; row < RowCount(); ++row)
    RedrawReasonCells(row);
}

// The lock is held over the whole walk; it is recursive, so WriteReason may take it again. Ticked,
// the current code's first character and m_strReasonText go to every B or D row whose code cell is
// exactly T and whose text is blank. Unticked, T rows whose trimmed text equals m_strBatchText are
// cleared, and so is the detail box.
void StdReasonSession::ApplyBatchReason(bool on) {
  std::lock_guard lock(g_csResultList);
  const std::string code = plat::Utf16ToCp949(FirstCharacter(Cell(m_nCurRow, kCodeColumn)));
  const std::string text = plat::Utf16ToCp949(m_strReasonText);
  if (!on)
    m_controls.detailText.clear();
  for (Row& row : m_rows) {
    C점검결과& result = *row.row.result;
    const std::u16string textCell = core::TrimWide(TextCell(row));
    if (on) {
      // Only findings that need a typed reason and have none yet.
      if (!IsGrade(result, "B", "D") || CodeCell(row) != u"T" || !textCell.empty())
        continue;
      result.check.RS_CD = code;
      result.check.RS_TXT = text;
      row.cells[kCodeColumn] = plat::Cp949ToUtf16(code);
      row.cells[kTextColumn] = m_strReasonText;
    } else if (BeginsWithT(core::TrimWide(CodeCell(row))) && textCell == m_strBatchText) {
      WriteReason(row, ClearedCode(), std::string());
    }
  }
}

// --- Reason code R -------------------------------------------------------------------------------

void StdReasonSession::ApplyReasonCodeR() {
  // Ticked, the finding is marked R; if the R item loads, it also gets that code and text, and
  // otherwise it keeps its old reason. Unticked, the mark and the reason are cleared, the row's
  // shown text is applied again through RowSelected, and the row is redrawn.
  const int row = m_nCurRow;
  C점검결과* r = CodeRTarget(row);
  if (r == nullptr)
    return;
  if (m_controls.codeR.checked) {
    r->m_nReasonCodeR = 1;
    ReasonCodeItem item;
    if (!LoadCodeR(item))
      return;
    r->check.RS_CD = plat::Utf16ToCp949(item.code);
    r->check.RS_TXT = plat::Utf16ToCp949(item.text);
    SetCell(row, kTextColumn, item.text);
    return;
  }
  r->m_nReasonCodeR = 0;
  r->check.RS_CD.clear();
  r->check.RS_TXT.clear();
  RowSelected(row);
  RedrawReasonCells(row);
}

void StdReasonSession::ReasonCodeRClicked(bool checked) {
  m_controls.codeR.checked = checked;
  // A ticked previous reason is dropped before R applies. When DropPreviousForCodeR returns false,
  // the click stops here.
  if (m_controls.previous.checked) {
    if (!DropPreviousForCodeR(kPreviousFirst))
      return;
    RestoreRowReason();
    m_controls.previous.checked = false;
    // Ticks R again if dropping the previous reason unticked it during a tick.
    if (!m_controls.codeR.checked && checked)
      m_controls.codeR.checked = true;
  }
  ApplyReasonCodeR();

  const int current = m_nCurRow;
  C점검결과* r = FindResult(current);
  if (r == nullptr)
    return;
  const bool on = m_controls.codeR.checked;
  ReasonCodeItem item;
  if (on)
    LoadCodeR(item);  // an empty item when TBDUD201 has no R
  // Each like row takes the current finding's code and text, and its offered codes are saved and
  // replaced by the single R item. Unticking restores the saved list but clears RS_CD and RS_TXT
  // instead of bringing back the old reason.
  const std::vector<int> rows = CodeRRows(current);
  {
    std::lock_guard lock(g_csResultList);
    for (int i : rows) {
      Row& row = *RowAt(i);
      C점검결과& result = *row.row.result;
      if (on) {
        row.row.savedReasonCodes = row.row.reasonCodes;
        row.row.reasonCodes = {item};
        result.m_nReasonCodeR = 1;
        result.check.RS_CD = r->check.RS_CD;
        result.check.RS_TXT = r->check.RS_TXT;
      } else {
        row.row.reasonCodes = row.row.savedReasonCodes;
        row.row.savedReasonCodes.clear();
        result.m_nReasonCodeR = 0;
        result.check.RS_CD.clear();
        result.check.RS_TXT.clear();
      }
      row.cells[kCodeColumn] = plat::Cp949ToUtf16(result.check.RS_CD);
      row.cells[kTextColumn] = plat::Cp949ToUtf16(result.check.RS_TXT);
    }
  }
  // The rows are redrawn after the lock is released; each redraw locks again.
  for (int row : rows)
    RedrawReasonCells(row);
}

// --- Previous reasons ----------------------------------------------------------------------------

void StdReasonSession::TakeBackPreviousReason() {
  ClearPreviousReason();
  // What the row shows is applied now that the reason is gone; the reason just taken back would
  // otherwise fill the rows it has just emptied.
  SetCurrentReason(Cell(m_nCurRow, kCodeColumn), Cell(m_nCurRow, kTextColumn));
  // When the shown text must be corrected, the function stops: m_bPrevApplied stays set and the
  // row's listed reason is not restored.
  if (ApplyReason() == kCorrectText)
    return;
  m_bPrevApplied = false;
  RestoreRowReason();
}

bool StdReasonSession::ApplyStoredReason(const std::u16string& code, const std::u16string& text) {
  // A copy of the row is taken, so `offered` points into this copy and stays valid for the rest of
  // the call.
  const ResultRow shown = CopyRow(m_nCurRow);
  const ReasonCodeItem* offered = nullptr;
  for (const ReasonCodeItem& item : shown.reasonCodes) {
    // A prefix match: a stored T matches an offered T01, for example, and the first such item
    // wins. The code cell and the finding get only its first character, while the detail grid
    // shows the full code.
    if (item.code.compare(0, code.size(), code) == 0) {
      offered = &item;
      break;
    }
  }
  if (offered == nullptr)
    return false;
  const std::u16string first = FirstCharacter(offered->code);
  SetCell(m_nCurRow, kCodeColumn, first);
  m_controls.detailCode = offered->code;
  m_controls.detailText = text;
  m_controls.detailHighlighted = BeginsWithT(offered->code);
  m_strReasonText = text;
  m_strReasonCode = first;
  if (C점검결과* r = FindResult(m_nCurRow)) {
    r->check.RS_CD = plat::Utf16ToCp949(first);
    r->check.RS_TXT = plat::Utf16ToCp949(text);
  }
  RedrawReasonCells(m_nCurRow);
  // A stored reason of R unticks the code R box, since the row now holds it as a previous reason.
  if (code == u"R")
    m_controls.codeR.checked = false;
  return true;
}

void StdReasonSession::ClearPreviousReason() {
  ReasonSession::ClearPreviousReason();
  // Also asks the window to refresh the detail grid for the current row.
  m_events.detailRow = m_nCurRow;
}

// Takes the last offered code as the finding's reason. For example, a last item of kTextEntryItem
// gives RS_CD T, an empty RS_TXT and a highlighted detail grid with no text. An empty list clears
// only RS_CD and leaves RS_TXT as it was.
void StdReasonSession::RestoreRowReason() {
  C점검결과* r = FindResult(m_nCurRow);
  if (r == nullptr)
    return;
  const ResultRow row = CopyRow(m_nCurRow);
  if (row.reasonCodes.empty()) {
    r->check.RS_CD.clear();
    return;
  }
  const ReasonCodeItem& last = row.reasonCodes.back();
  r->check.RS_CD = plat::Utf16ToCp949(FirstCharacter(last.code));
  r->check.RS_TXT = plat::Utf16ToCp949(last.text);
  m_controls.detailCode = last.code;
  if (BeginsWithT(last.code)) {
    m_controls.detailText.clear();
    m_controls.detailHighlighted = true;
  } else {
    m_controls.detailText = last.text;
    m_controls.detailHighlighted = false;
  }
}

}  // namespace results
