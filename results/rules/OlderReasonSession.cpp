/*
 * Keeps the older result window's control state (combo items and selection, edit text, the batch,
 * code R and previous-reason boxes) as plain values in m_controls and turns user actions into
 * changes on the window's copies of the findings. SelectResult is the hub: it applies any pending
 * reason for the row being left, rebuilds the combo for grade B or D findings, and
 * ShowDetailReason matches the stored code to a combo entry. ApplyReason writes the chosen code
 * and text into the current finding and onto like rows, while AcceptReason and Confirm add the
 * outcome rules. The batch and code R handlers write across many rows under g_csResultList, and
 * m_events holds flags the window acts on afterwards.
 */
#include "results/rules/OlderReasonSession.h"

#include <mutex>
#include <set>

#include "core/reasons/ReasonCodes.h"
#include "core/reasons/ReasonText.h"
#include "core/text/WhiteSpace.h"
#include "platform/text/Text.h"
#include "results/rules/ReasonSessionText.h"
#include "results/rules/ResultListLock.h"
#include "ui/messages/MessageSink.h"

namespace results {

using check::C점검결과;

namespace {

// UpdateBatchAvailability enables the batch box only when the rows hold more than this many
// distinct trimmed "T" texts, so 11 distinct texts enable it and 10 do not.
constexpr size_t kBatchTextLimit = 10;

constexpr char16_t kPreviousFirst[] =
    u"'기존DUR점검결과에 따른 사유보기' 데이타를 삭제합니다. \n\r 삭제 후 사유코드 R 적용을 다시해주세요.";

}  // namespace

OlderReasonSession::OlderReasonSession(ReasonSessionInputs inputs, Services services)
    : ReasonSession(std::move(inputs), std::move(services)) {}

void OlderReasonSession::SelectFirstRow() {
  // With no rows, the clicked and current rows keep their old values.
  if (RowCount() > 0) {
    m_nClickedRow = 0;
    SelectResult(0);
  }
}

// --- Cells ---------------------------------------------------------------------------------------

std::u16string OlderReasonSession::CodeCell(const Row& row) const {
  // The older list shows a code only beside a reason text; a text without a code reads "Text입력".
  const C점검결과& result = *row.row.result;
  // A blank reason text gives an empty cell even when RS_CD holds a code, so ShowsReason reports
  // false for such a row.
  if (IsBlankReason(result.check.RS_TXT))
    return {};
  // For example, RS_TXT "abc" with an empty RS_CD reads kTextEntryItem, while RS_CD "T" reads "T".
  return result.check.RS_CD.empty() ? std::u16string(kTextEntryItem) : plat::Cp949ToUtf16(result.check.RS_CD);
}

std::u16string OlderReasonSession::TextCell(const Row& row) const {
  return plat::Cp949ToUtf16(row.row.result->check.RS_TXT);
}

bool OlderReasonSession::ShowsReason(const Row& row) const {
  // The cell is trimmed, so a code cell of only white space counts as no reason.
  return !core::TrimWide(CodeCell(row)).empty();
}

// --- Rows ----------------------------------------------------------------------------------------

void OlderReasonSession::SetEditText(std::u16string text) {
  m_controls.editText = std::move(text);
}

std::u16string OlderReasonSession::ComboCode() const {
  // The code is the first character of the selected item: an item "T:..." gives "T", and a
  // selection out of range, -1 included, gives an empty code.
  const int selection = m_controls.comboSelection;
  if (selection < 0 || selection >= static_cast<int>(m_controls.comboItems.size()))
    return {};
  return FirstCharacter(m_controls.comboItems[static_cast<size_t>(selection)]);
}

void OlderReasonSession::ClickResult(int row) {
  m_nClickedRow = row;
  SelectResult(row);
}

void OlderReasonSession::SelectResult(int row) {
  // The edit text is captured before anything below changes it, because the acceptance check
  // further down reads it.
  m_strReasonText = m_controls.editText;
  C점검결과* r = FindResult(row);
  if (r == nullptr)
    return;
  m_bPrevMatched = false;

  // A finding that offers code R and already carries it gets a combo of the code R item and the
  // text entry, and skips the pending-reason, code-query and detail steps; ApplyReasonCodeR acts
  // on m_nClickedRow and sets the current row from it.
  if (OffersCodeR(*r)) {
    m_controls.codeR.visible = true;
    if (r->m_nReasonCodeR != 0) {
      m_controls.codeR.checked = true;
      ApplyReasonCodeR();
      if (m_controls.comboItems.empty() || m_controls.comboItems.back() != kTextEntryItem)
        m_controls.comboItems.push_back(kTextEntryItem);
      LoadRowKey(r);
      return;
    }
    m_controls.codeR.checked = false;
  } else {
    m_controls.codeR.visible = false;
  }

  // The reason typed for the row being left is applied first; the user may keep that row to correct it.
  bool reselected = false;
  // kAcceptCorrect means the typed reason was refused on a row change: the session stays on
  // m_nCurRow, the row being left, asks the window to move the list back to it, and later shows it
  // with an emptied edit.
  if (!IsBlankReason(m_strReasonText) && AcceptReason(AcceptMode::kRowChange) == kAcceptCorrect) {
    row = m_nCurRow;
    r = FindResult(row);
    reselected = true;
    m_events.moveToRow = row;
  }
  if (r == nullptr || row < 0 || row >= RowCount())
    return;

  m_prevKey = PrevKey();
  // Each selection starts with the previous-reason box off and disabled and with no codes loaded;
  // only the grade B or D branch refills the combo.
  m_controls.previous.enabled = false;
  m_controls.previous.checked = false;
  m_controls.comboItems.clear();
  m_controls.comboSelection = -1;
  m_codes.clear();
  m_texts.clear();

  // m_codes and m_texts stay index-aligned with the first combo items, one "code:text" item per
  // loaded code, and the text entry comes last; ReasonCodeChanged and ShowDetailReason rely on
  // that alignment.
  if (IsGrade(*r, "B", "D") && !m_in.noReasons) {
    if (const char* query = core::ReasonCodeQuery(m_in.prscClass, r->check.EXM_KND_CD))
      core::LoadReasonCodes(query, m_codes, m_texts, m_refDb);
    for (size_t i = 0; i < m_codes.size(); ++i)
      m_controls.comboItems.push_back(m_codes[i] + u":" + m_texts[i]);
    if (m_controls.comboItems.empty() || m_controls.comboItems.back() != kTextEntryItem)
      m_controls.comboItems.push_back(kTextEntryItem);
    LoadRowKey(r);
    UpdateBatchAvailability();
  } else if (r->check.EXM_RST_GRD == "C" && !m_in.noReasons) {
    ui::ShowCommonMessage(RefusedDrugText(*r));
    m_controls.sendEnabled = false;
    m_controls.comboEnabled = false;
    m_controls.editEnabled = false;
    m_controls.batch.enabled = false;
  } else {
    m_controls.comboEnabled = false;
    m_controls.editEnabled = false;
    m_controls.batch.enabled = false;
  }
  // Also reached for grades other than B, C and D, where the combo is empty.
  ShowDetailReason(r, reselected);
  m_nCurRow = row;
}

void OlderReasonSession::ShowDetailReason(C점검결과* result, bool reselected) {
  m_strRowText.clear();
  const std::u16string code = plat::Cp949ToUtf16(result->check.RS_CD);
  // Only a one-character stored code is matched, by first character, and a match shows the code's
  // own text read-only; a stored "2" with m_codes {"1","2"} selects index 1.
  if (code.size() == 1) {
    for (size_t i = 0; i < m_codes.size(); ++i) {
      if (!m_codes[i].empty() && m_codes[i].front() == code.front()) {
        m_controls.comboSelection = static_cast<int>(i);
        m_controls.editText = m_texts[i];
        m_controls.editEnabled = false;
        m_controls.batch.enabled = false;
        m_strReasonText = m_controls.editText;
        return;
      }
    }
  }
  // Without a match the last item is selected and the stored text shown, or, after a refused
  // reason, an empty edit gets focus.
  if (!m_controls.comboItems.empty())
    m_controls.comboSelection = static_cast<int>(m_controls.comboItems.size()) - 1;
  m_strRowText = plat::Cp949ToUtf16(result->check.RS_TXT);
  if (reselected) {
    m_controls.editText.clear();
    m_events.focusEdit = true;
  } else {
    m_controls.editText = m_strRowText;
  }
  m_strReasonText = m_controls.editText;
}

void OlderReasonSession::LoadRowKey(C점검결과* result) {
  m_controls.comboEnabled = true;
  m_controls.editEnabled = true;
  LookUpPreviousReason(result);
}

// --- Reasons -------------------------------------------------------------------------------------

void OlderReasonSession::ReasonCodeChanged(int index) {
  m_controls.comboSelection = index;
  const std::u16string code = ComboCode();
  // Any code other than "T" locks the edit; an index past m_texts, such as the text entry's,
  // leaves the edit text as it was.
  if (code != u"T") {
    m_controls.editEnabled = false;
    if (index >= 0 && index < static_cast<int>(m_texts.size()))
      m_controls.editText = m_texts[static_cast<size_t>(index)];
    m_controls.batch.enabled = false;
  } else {
    m_controls.editText = m_strRowText;
    m_controls.editEnabled = true;
    UpdateBatchAvailability();
  }
  m_strReasonText = m_controls.editText;
  // With the combo disabled nothing is written into the finding.
  if (!m_controls.comboEnabled)
    return;
  C점검결과* r = FindResult(m_nCurRow);
  if (r == nullptr)
    return;
  // The change reaches the current finding and its like rows at once, before any confirmation.
  r->check.RS_CD = plat::Utf16ToCp949(code);
  r->check.RS_TXT = ReasonTextOf(m_strReasonText);
  SetReasonOnLikeRows(m_nCurRow, r->check.RS_CD, r->check.RS_TXT);
}

int OlderReasonSession::ApplyReason() {
  m_strReasonText = m_controls.editText;
  // No current row counts as applied, and a missing code selection is reported before a missing
  // finding.
  if (m_nCurRow < 0)
    return kApplied;
  C점검결과* r = FindResult(m_nCurRow);
  if (m_controls.comboSelection < 0)
    return kNoCodeSelected;
  if (r == nullptr)
    return kApplied;
  // MakeSendable may shorten the text in place; when it fails, the edit gets focus and nothing is
  // written.
  if (!MakeSendable(m_strReasonText)) {
    m_events.focusEdit = true;
    return kUnsendableText;
  }
  // The edit shows the text as it stopped at the limit.
  m_controls.editText = m_strReasonText;
  const std::string text = ReasonTextOf(m_strReasonText);
  std::u16string code = ComboCode();
  if (code == u"T") {
    if (text.empty())
      return kTextMissing;
    // A meaningless "T" text that the finding already holds under "U" is accepted silently;
    // otherwise the user is asked: kEdit clears the text and returns kCorrectText, kSend stores it
    // under "U", and any other answer keeps "T".
    if (IsMeaninglessVerdict(core::ValidateReasonText(m_strReasonText))) {
      if (r->check.RS_CD == "U" && r->check.RS_TXT == text)
        return kApplied;
      m_events.hideSuggestions = true;
      const int answer = AskAboutText(m_strReasonText);
      if (answer == check::ReasonPrompt::kEdit) {
        m_controls.editText.clear();
        m_strReasonText.clear();
        m_events.focusEdit = true;
        return kCorrectText;
      }
      if (answer == check::ReasonPrompt::kSend)
        code = u"U";
    }
  }
  r->check.RS_CD = plat::Utf16ToCp949(code);
  r->check.RS_TXT = text;
  if (code == u"T")
    RememberText(m_strReasonText);  // a kept "U" text is not remembered
  SetReasonOnLikeRows(m_nCurRow, plat::Utf16ToCp949(code), text);
  return kApplied;
}

AcceptOutcome OlderReasonSession::AcceptReason(AcceptMode mode) {
  m_events.hideSuggestions = true;
  const int applied = ApplyReason();
  // A refused text keeps the user on the row during a row change and otherwise reports not
  // applied.
  if (IsRefusedText(applied))
    return mode == AcceptMode::kRowChange ? kAcceptCorrect : kAcceptNotApplied;
  if (applied == kNoCodeSelected || applied == kTextMissing)
    return kAcceptNotApplied;
  // This check comes before the row-change return, so leaving a row while other findings still
  // lack reasons reports kAcceptMissing.
  if (HasMissingReason())
    return kAcceptMissing;
  if (mode == AcceptMode::kRowChange)
    return kAcceptApplied;
  // Any grade C result blocks confirmation and turns sending off.
  if (ResultsHaveGradeC()) {
    m_controls.sendEnabled = false;
    return kAcceptRefused;
  }
  // Confirming by Enter or a picked suggestion neither excludes drugs nor forgets previous reasons.
  NormaliseAndReplace();
  return kAcceptConfirmed;
}

// --- Confirmation --------------------------------------------------------------------------------

ConfirmResult OlderReasonSession::Confirm() {
  m_events.hideSuggestions = true;
  return ReasonSession::Confirm();
}

bool OlderReasonSession::TakePendingInput() {
  // Applying the typed reason is a side effect of this check; a blank edit counts as taken without
  // applying anything.
  return IsBlankReason(m_controls.editText) || !IsRefusedText(ApplyReason());
}

void OlderReasonSession::ShowMissingReason(int row) {
  m_nClickedRow = row;
  SelectResult(row);
}

// --- Batch reason ------------------------------------------------------------------------------

void OlderReasonSession::UpdateBatchAvailability() {
  if (!ManyReasonMessages()) {
    m_controls.batch.enabled = false;
    return;
  }
  // The lock is held while every row's cells are read.
  std::lock_guard lock(g_csResultList);
  std::set<std::u16string> typed;
  for (const Row& row : m_rows) {
    if (core::TrimWide(CodeCell(row)) == u"T") {
      std::u16string text = core::TrimWide(TextCell(row));
      if (!text.empty())
        typed.insert(std::move(text));
    }
  }
  m_controls.batch.enabled = typed.size() > kBatchTextLimit;
}

void OlderReasonSession::BatchReasonClicked(bool checked) {
  // A meaningless batch text keeps the edit for correction, while a declined or taken-back batch
  // empties it; both put focus on the edit.
  switch (ClickBatch(checked, m_controls.editText)) {
    case BatchOutcome::kMeaningless:
      m_events.hideSuggestions = true;
      m_events.focusEdit = true;
      break;
    case BatchOutcome::kDeclined:
    case BatchOutcome::kTakenBack:
      m_controls.editText.clear();
      m_events.focusEdit = true;
      break;
    case BatchOutcome::kRefused:
    case BatchOutcome::kApplied:
      break;
  }
}

void OlderReasonSession::ApplyBatchReason(bool on) {
  std::lock_guard lock(g_csResultList);
  const std::string code = plat::Utf16ToCp949(ComboCode());
  const std::string text = plat::Utf16ToCp949(m_strReasonText);
  for (Row& row : m_rows) {
    C점검결과& result = *row.row.result;
    const std::u16string codeCell = core::TrimWide(CodeCell(row));
    // Turning the batch on fills grade B or D rows showing no code; turning it off clears rows
    // whose "T" text equals m_strBatchText.
    if (on) {
      // Only findings that need a reason and show none yet.
      if (IsGrade(result, "B", "D") && codeCell.empty())
        WriteReason(row, code, text);
    } else if (codeCell == u"T" && core::TrimWide(TextCell(row)) == m_strBatchText) {
      WriteReason(row, ClearedCode(), std::string());
    }
  }
}

// --- Reason code R -------------------------------------------------------------------------------

void OlderReasonSession::ApplyReasonCodeR() {
  // Without a code R target, nothing changes, the current row included.
  C점검결과* r = CodeRTarget(m_nClickedRow);
  if (r == nullptr)
    return;
  m_strReasonText = m_controls.editText;

  if (m_controls.codeR.checked) {
    m_controls.comboItems.clear();
    m_controls.comboSelection = -1;
    r->m_nReasonCodeR = 1;
    ReasonCodeItem item;
    if (!LoadCodeR(item))
      return;
    r->check.RS_CD = plat::Utf16ToCp949(item.code);
    r->check.RS_TXT = plat::Utf16ToCp949(item.text);
    m_controls.comboItems.push_back(item.code + u":" + item.text);
    m_controls.editText = item.text;
    m_controls.comboSelection = static_cast<int>(m_controls.comboItems.size()) - 1;
    m_controls.editEnabled = false;
    m_controls.comboEnabled = false;
    // After this the combo holds exactly the code R item and the text entry.
    if (m_controls.comboItems.back() != kTextEntryItem)
      m_controls.comboItems.push_back(kTextEntryItem);
  } else {
    r->m_nReasonCodeR = 0;
    r->check.RS_CD.clear();
    r->check.RS_TXT.clear();
    m_controls.comboSelection = static_cast<int>(m_controls.comboItems.size()) - 1;
    m_controls.editText.clear();
    // m_nReasonCodeR is now 0, so SelectResult takes the ordinary path and rebuilds the controls
    // for the clicked row.
    SelectResult(m_nClickedRow);
  }
  m_nCurRow = m_nClickedRow;
}

void OlderReasonSession::ReasonCodeRClicked(bool checked) {
  m_controls.codeR.checked = checked;
  // While a previous reason is shown, DropPreviousForCodeR decides with kPreviousFirst; a false
  // return leaves the findings as they were, though codeR.checked already holds the new value.
  if (m_controls.previous.checked && !DropPreviousForCodeR(kPreviousFirst))
    return;
  ApplyReasonCodeR();

  const int current = m_nClickedRow;
  C점검결과* r = FindResult(current);
  if (r == nullptr)
    return;
  const bool on = m_controls.codeR.checked;
  const std::vector<int> rows = CodeRRows(current);
  std::lock_guard lock(g_csResultList);
  // Turning code R on copies the clicked finding's code and text only to listed rows showing no
  // reason, while turning it off clears every listed row.
  for (int i : rows) {
    Row& row = *RowAt(i);
    if (on && !core::TrimWide(CodeCell(row)).empty())
      continue;
    C점검결과& result = *row.row.result;
    result.m_nReasonCodeR = on ? 1 : 0;
    result.check.RS_CD = on ? r->check.RS_CD : std::string();
    result.check.RS_TXT = on ? r->check.RS_TXT : std::string();
  }
}

// --- Previous reasons ----------------------------------------------------------------------------

void OlderReasonSession::TakeBackPreviousReason() {
  // Clearing first leaves an empty edit on the last combo item, and ApplyReason then re-applies
  // from those cleared controls.
  ClearPreviousReason();
  ApplyReason();
  m_bPrevApplied = false;
}

bool OlderReasonSession::ApplyStoredReason(const std::u16string& code, const std::u16string& text) {
  m_controls.comboSelection = -1;
  for (size_t i = 0; i < m_controls.comboItems.size(); ++i) {
    // Items are matched by first character only; when none matches, false is returned with the
    // selection left at -1.
    if (!m_controls.comboItems[i].empty() && m_controls.comboItems[i].front() == code.front()) {
      m_controls.comboSelection = static_cast<int>(i);
      break;
    }
  }
  if (m_controls.comboSelection < 0)
    return false;
  m_controls.editText = text;
  // Only a "T" code leaves the edit open, and any code other than "R" unchecks code R.
  m_controls.editEnabled = code == u"T";
  if (code != u"R")
    m_controls.codeR.checked = false;
  m_strReasonText = m_controls.editText;
  return true;
}

void OlderReasonSession::ClearPreviousReason() {
  m_controls.editText.clear();
  m_controls.editEnabled = true;
  m_controls.comboEnabled = true;
  // The last item is selected, which is the text entry whenever a fill appended it.
  m_controls.comboSelection = static_cast<int>(m_controls.comboItems.size()) - 1;
  ReasonSession::ClearPreviousReason();
}

}  // namespace results
