/*
 * Runs the reason-entry logic behind both result windows. Open copies the request's findings into
 * the session's own list and builds one display row and one exclusion entry per finding at the
 * same index; row data is touched under g_csResultList. A reason is applied through the flavour's
 * path: the code and text are checked, a meaningless text may be kept under code U, the text is
 * remembered, and it is copied to like rows. UI reactions are gathered as events for TakeEvents.
 * Confirm checks for grade C and missing reasons, then writes the normalised findings back to the
 * request and stores exclusions.
 */
#include "results/ReasonSession.h"

#include <memory>
#include <mutex>

#include "core/DurCfg.h"
#include "core/ReasonCodes.h"
#include "core/ReasonStores.h"
#include "core/ReasonText.h"
#include "core/WhiteSpace.h"
#include "platform/Text.h"
#include "results/ReasonSessionText.h"
#include "results/ResultListLock.h"
#include "ui/messages/MessageSink.h"

namespace results {

using check::C점검결과;

namespace {

// A quoted reason shows at most this many characters; a 12-character text shows its first 10
// followed by "...".
constexpr size_t kQuotedLength = 10;

}  // namespace

std::u16string QuotedReasonText(std::u16string_view text) {
  std::u16string shown(text.substr(0, kQuotedLength));
  if (text.size() > kQuotedLength)
    shown += u"...";
  return u"'" + shown + u"'를 입력하셨습니다.";
}

// True for every verdict from kReasonTextDigitsOnly through kReasonTextHasJamo inclusive, and for
// kReasonTextListedMeaningless.
bool IsMeaninglessVerdict(int verdict) {
  return (verdict >= core::kReasonTextDigitsOnly && verdict <= core::kReasonTextHasJamo) ||
         verdict == core::kReasonTextListedMeaningless;
}

// An empty database path falls back to the global configuration's path, and a null clock falls
// back to SystemClock().
ReasonSession::ReasonSession(ResultWindowFlavour flavour, ReasonSessionInputs inputs, Services services)
    : m_flavour(flavour),
      m_in(std::move(inputs)),
      m_prompt(services.prompt),
      m_localDb(services.localDbPath.empty() ? core::g_cfgDur->m_strLocalDbPathUtf8 : services.localDbPath),
      m_refDb(services.refDbPath.empty() ? core::g_cfgDur->m_strRefDbPathUtf8 : services.refDbPath),
      m_clock(services.clock != nullptr ? *services.clock : plat::SystemClock()) {
  // The older flavour starts with its code combo and text edit disabled.
  if (!Standard()) {
    m_controls.comboEnabled = false;
    m_controls.editEnabled = false;
  }
}

// Rows are cleared before the results they point into.
ReasonSession::~ReasonSession() {
  std::lock_guard lock(g_csResultList);
  m_rows.clear();
  m_results.RemoveAll();
}

// Must run before the other calls: it rebuilds rows, entries and the result copy from scratch, so
// calling it again discards anything applied so far.
void ReasonSession::Open() {
  {
    std::lock_guard lock(g_csResultList);
    m_rows.clear();
    m_entries.clear();
    m_results.RemoveAll();
    // Each finding is copy-constructed, so edits stay in the session until NormaliseAndReplace
    // writes them back. With no request the session has no rows.
    if (m_in.requestResults != nullptr) {
      const check::CVioList& source = m_in.requestResults->list;
      for (auto pos = source.GetHeadPosition(); pos;)
        m_results.AddTail(std::make_unique<C점검결과>(*source.GetNext(pos)));
    }
    int index = 0;
    for (auto pos = m_results.GetHeadPosition(); pos; ++index) {
      C점검결과* result = m_results.GetNext(pos);
      Row row;
      row.row = MakeResultRow(index, result);
      row.cells[kKindColumn] = KindText(*result, m_in.prscClass);
      row.cells[kMessageColumn] = Wide(result->check.EXM_RST_TXT);
      row.cells[kTextColumn] = Wide(result->check.RS_TXT);
      m_rows.push_back(std::move(row));
      // Entries start with state 0 (not excluded) and stay index-aligned with m_rows, which
      // SetExcluded and StoreExclusionsAndForgetPrevious depend on.
      m_entries.push_back({0, Wide(result->m_strLocalInfo3), Wide(result->dosage.MDS_CD)});
    }
  }
  // A request that takes no reasons hides sending and disables input in either flavour.
  if (m_in.noReasons) {
    m_controls.sendVisible = false;
    m_controls.comboEnabled = false;
    m_controls.editEnabled = false;
  }
  core::TrimReasonTables(m_localDb);
  // The older window has no grid selection of its own, so its first row is selected at once.
  if (!Standard() && RowCount() > 0) {
    m_nClickedRow = 0;
    SelectResult(0);
  }
}

// --- State -------------------------------------------------------------------------------------

int ReasonSession::RowCount() const {
  std::lock_guard lock(g_csResultList);
  return static_cast<int>(m_rows.size());
}

// Takes no lock; callers hold g_csResultList. Returns null for any row outside 0 to size-1,
// including -1.
ReasonSession::Row* ReasonSession::RowAt(int row) {
  return row >= 0 && row < static_cast<int>(m_rows.size()) ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

const ReasonSession::Row* ReasonSession::RowAt(int row) const {
  return row >= 0 && row < static_cast<int>(m_rows.size()) ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

// The pointer outlives the lock; it stays valid only until Open or the destructor clears
// m_results.
C점검결과* ReasonSession::FindResult(int row) {
  std::lock_guard lock(g_csResultList);
  const Row* r = RowAt(row);
  return r != nullptr ? r->row.result : nullptr;
}

// Hands over the events gathered since the last call and resets them, so each event is seen once.
ReasonSessionEvents ReasonSession::TakeEvents() {
  ReasonSessionEvents events = m_events;
  m_events = ReasonSessionEvents();
  return events;
}

// The standard grid keeps its own code cell, while the older list derives the code from the
// finding each time.
std::u16string ReasonSession::CodeCell(const Row& row) const {
  if (Standard())
    return row.cells[kCodeColumn];
  // The older list shows a code only beside a reason text; a text without a code reads "Text입력".
  const C점검결과& result = *row.row.result;
  if (result.check.RS_TXT.empty())
    return {};
  // RS_TXT "abc" with an empty RS_CD reads as kTextEntryItem, and an empty RS_TXT reads as empty
  // whatever the code.
  return result.check.RS_CD.empty() ? std::u16string(kTextEntryItem) : Wide(result.check.RS_CD);
}

std::u16string ReasonSession::TextCell(const Row& row) const {
  return Standard() ? row.cells[kTextColumn] : Wide(row.row.result->check.RS_TXT);
}

// Kind, message, code and text are read live from the finding. An out-of-range row yields an empty
// string.
std::u16string ReasonSession::Cell(int row, int column) const {
  std::lock_guard lock(g_csResultList);
  const Row* r = RowAt(row);
  if (r == nullptr)
    return {};
  switch (column) {
    case kKindColumn:
      return KindText(*r->row.result, m_in.prscClass);
    case kMessageColumn:
      return Wide(r->row.result->check.EXM_RST_TXT);
    case kCodeColumn:
      return CodeCell(*r);
    case kTextColumn:
      return TextCell(*r);
    default:
      // In the standard flavour the remaining columns 0-7 come from the cached cells. The older
      // flavour has none.
      return Standard() && column >= 0 && column < 8 ? r->cells[column] : std::u16string();
  }
}

// Rows out of range and columns outside 0-7 are ignored.
void ReasonSession::SetCell(int row, int column, std::u16string text) {
  std::lock_guard lock(g_csResultList);
  Row* r = RowAt(row);
  if (r != nullptr && column >= 0 && column < 8)
    r->cells[column] = std::move(text);
}

ResultRow ReasonSession::CopyRow(int row) const {
  std::lock_guard lock(g_csResultList);
  const Row* r = RowAt(row);
  return r != nullptr ? r->row : ResultRow();
}

void ReasonSession::StoreRow(int row, const ResultRow& value) {
  std::lock_guard lock(g_csResultList);
  if (Row* r = RowAt(row))
    r->row = value;
}

// Keeps the row's excluded flag and its entry's state in step; a state of 1 makes Confirm store
// the entry's drug code as excluded.
void ReasonSession::SetExcluded(int row, bool excluded) {
  std::lock_guard lock(g_csResultList);
  Row* r = RowAt(row);
  if (r == nullptr || static_cast<size_t>(row) >= m_entries.size())
    return;
  r->row.excluded = excluded ? 1 : 0;
  m_entries[static_cast<size_t>(row)].state = excluded ? 1 : 0;
}

// Standard flavour only. Refreshes the code and text cells from the finding. For a code that is
// not a typed one, it first overwrites RS_TXT with that code's listed text.
void ReasonSession::RedrawReasonCells(int row) {
  std::lock_guard lock(g_csResultList);
  Row* r = RowAt(row);
  if (r == nullptr || !Standard())
    return;
  C점검결과& result = *r->row.result;
  const std::vector<ReasonCodeItem>& codes = r->row.reasonCodes;
  r->cells[kCodeColumn] = codes.empty() ? std::u16string() : Wide(result.check.RS_CD);
  // Typed means grade B or D with a code starting with T. For example, RS_CD "3" listed as {"3",
  // text} replaces RS_TXT with that text, while "T" keeps what was typed.
  const bool typed = IsGrade(result, "B", "D") && BeginsWithT(Wide(result.check.RS_CD));
  if (!typed) {
    // A coded reason reads as its code's own text.
    const std::u16string code = Wide(result.check.RS_CD);
    for (const ReasonCodeItem& item : codes) {
      if (item.code == code) {
        result.check.RS_TXT = Narrow(item.text);
        break;
      }
    }
  }
  r->cells[kTextColumn] = Wide(result.check.RS_TXT);
}

// --- Shared rules --------------------------------------------------------------------------------

int ReasonSession::AskAboutText(const std::u16string& text) {
  // Uses the session's prompt, else the global one; with neither, the answer is 0.
  check::ReasonPrompt* prompt = m_prompt != nullptr ? m_prompt : check::GetReasonPrompt();
  return prompt != nullptr ? prompt->Ask(QuotedReasonText(text)) : 0;
}

// The text is cut in place even when the check fails. The caller's text therefore holds the cut
// form, and any characters with no CP949 form are shown in a notice.
bool ReasonSession::MakeSendable(std::u16string& text) {
  text = CutReasonText(text);
  const std::u16string unsendable = WithoutCp949Form(text);
  if (unsendable.empty())
    return true;
  ui::ShowCommonMessage(UnsendableTextNotice(unsendable));
  return false;
}

// One grade C finding anywhere is enough to keep the window from confirming.
bool ReasonSession::ResultsHaveGradeC() const {
  std::lock_guard lock(g_csResultList);
  for (const Row& row : m_rows) {
    if (row.row.result->check.EXM_RST_GRD == "C")
      return true;
  }
  return false;
}

// Compares a finding with the key saved in m_prevKey; withCode adds the reason code to the
// comparison.
bool ReasonSession::SameKey(const C점검결과& result, bool withCode) const {
  return Wide(result.check.EXM_KND_CD) == m_prevKey.examKind &&
         Wide(result.dosage.MDS_CD) == m_prevKey.drugA &&
         Wide(result.dosage.CMPT_CD) == m_prevKey.ingredientA &&
         Wide(result.dpDosage.MDS_CD) == m_prevKey.drugB &&
         Wide(result.dpDosage.CMPT_CD) == m_prevKey.ingredientB &&
         (!withCode || Wide(result.check.RS_CD) == m_prevKey.reasonCode);
}

// Copies a reason to every like row, the current one included. RedrawReasonCells takes the lock
// itself, so changed standard rows are collected first and redrawn after the lock scope ends.
void ReasonSession::SetReasonOnLikeRows(int current, const std::string& code, const std::string& text) {
  std::vector<int> changed;
  {
    std::lock_guard lock(g_csResultList);
    const Row* cur = RowAt(current);
    if (cur == nullptr)
      return;
    // Once a previous reason was matched or applied, like rows are those with the same saved key
    // and code. Otherwise they are blank rows with the same kind, message and grade.
    const bool byKey = m_bPrevMatched || m_bPrevApplied;
    const std::u16string kind = KindText(*cur->row.result, m_in.prscClass);
    const std::string message = cur->row.result->check.EXM_RST_TXT;
    const std::string grade = cur->row.result->check.EXM_RST_GRD;
    for (size_t i = 0; i < m_rows.size(); ++i) {
      Row& row = m_rows[i];
      C점검결과& result = *row.row.result;
      bool like = false;
      if (byKey) {
        like = SameKey(result, true);
      } else {
        // A like row has the same kind, message and grade and no reason yet: the standard grid reads
        // that from its text column, the older list from its code column (shown only beside a text).
        const std::u16string empty = Standard() ? TextCell(row) : CodeCell(row);
        like = KindText(result, m_in.prscClass) == kind && result.check.EXM_RST_TXT == message &&
               result.check.EXM_RST_GRD == grade && core::TrimWide(empty).empty();
      }
      if (!like)
        continue;
      result.check.RS_CD = code;
      result.check.RS_TXT = text;
      if (Standard()) {
        row.cells[kCodeColumn] = Wide(code);
        changed.push_back(static_cast<int>(i));
      }
    }
  }
  for (int row : changed)
    RedrawReasonCells(row);
}

// A failed store shows "DB ERR" but does not stop the reason being applied.
void ReasonSession::RememberText(const std::u16string& text) {
  if (core::SaveRecentReason(text, m_localDb, true, m_clock) == core::kReasonStoreFailed)
    ui::ShowMessageBox(u"DB ERR", ui::MB_OK);
}

int ReasonSession::ApplyReason() {
  return Standard() ? ApplyReasonStandard() : ApplyReasonOlder();
}

// A grade B finding lacks a reason when it has no code, or only code "T", and no text. RS_CD "3"
// with no text is not missing.
bool ReasonSession::HasMissingReason() const {
  std::lock_guard lock(g_csResultList);
  for (const Row& row : m_rows) {
    const auto& check = row.row.result->check;
    if (check.EXM_RST_GRD == "B" && (check.RS_CD.empty() || check.RS_CD == "T") && check.RS_TXT.empty())
      return true;
  }
  return false;
}

// Turns the text-entry item into code "T" and settles grade D findings. D with no code and no text
// becomes A, and D with either becomes B. The request list is then replaced with copies of the
// session's findings.
void ReasonSession::NormaliseAndReplace() {
  std::lock_guard lock(g_csResultList);
  const std::string textEntry = Narrow(kTextEntryItem);
  for (Row& row : m_rows) {
    auto& check = row.row.result->check;
    if (check.RS_CD == textEntry)
      check.RS_CD = "T";
    if (check.EXM_RST_GRD != "D")
      continue;
    // The text entry without a text is no reason: the windows offer it on every row that may take
    // one, so an untouched finding carries it.
    if (check.RS_CD == "T" && check.RS_TXT.empty())
      check.RS_CD.clear();
    check.EXM_RST_GRD = check.RS_CD.empty() && check.RS_TXT.empty() ? "A" : "B";
  }
  if (m_in.requestResults == nullptr)
    return;
  check::CVioList& target = m_in.requestResults->list;
  target.RemoveAll();
  for (const Row& row : m_rows)
    target.AddTail(std::make_unique<C점검결과>(*row.row.result));
}

// Runs after NormaliseAndReplace in Confirm. Previous reasons stored for the patient are deleted
// only when some were loaded.
void ReasonSession::StoreExclusionsAndForgetPrevious() {
  // Each store logs its own failure; the window goes on.
  for (const core::ReasonEntry& entry : m_entries) {
    if (entry.state == 1)
      core::InsertExpMds(Narrow(entry.drugCode), m_localDb, m_clock);
  }
  if (!m_prevReasons.IsEmpty())
    core::DeleteRstReasonByPatient(m_localDb, m_in.juminNo);
}

// Returns kStay whenever the user must act first: grade C, a refused text, or a missing reason.
ConfirmResult ReasonSession::Confirm() {
  if (!Standard())
    m_events.hideSuggestions = true;
  // A request without reasons is cancelled before any check or write-back.
  if (m_in.noReasons)
    return ConfirmResult::kCancelled;
  // A finding that forbids the prescription can only be cancelled.
  if (ResultsHaveGradeC()) {
    m_controls.sendEnabled = false;
    return ConfirmResult::kStay;
  }
  // Pending input is applied first; a text the user corrects, or one that cannot be sent, keeps the
  // window open.
  const auto refused = [](int result) {
    return result == kCorrectText || result == kUnsendableText;
  };
  // The standard window applies its detail text first, then the current grid row's text and code.
  // Either can refuse and keep the window open.
  if (Standard()) {
    m_strReasonText = m_controls.detailText;
    if (!m_strReasonText.empty() && refused(ApplyReason()))
      return ConfirmResult::kStay;
    m_strReasonText = Cell(m_nCurRow, kTextColumn);
    m_strReasonCode = Cell(m_nCurRow, kCodeColumn);
    if (!m_strReasonText.empty() && refused(ApplyReason()))
      return ConfirmResult::kStay;
  } else if (!m_controls.editText.empty() && refused(ApplyReason())) {
    return ConfirmResult::kStay;
  }

  // Only the first missing row is reported. Both flavours move to it, and the older one also
  // selects it so its combo and edit reload.
  int missing = -1;
  {
    std::lock_guard lock(g_csResultList);
    for (size_t i = 0; i < m_rows.size() && missing < 0; ++i) {
      const auto& check = m_rows[i].row.result->check;
      if (check.EXM_RST_GRD == "B" && check.RS_TXT.empty() && (check.RS_CD.empty() || check.RS_CD == "T"))
        missing = static_cast<int>(i);
    }
  }
  if (missing >= 0) {
    ui::ShowCommonMessage(u"사유 입력이 안된 점검항목이 있습니다.");
    if (!Standard()) {
      m_nClickedRow = missing;
      SelectResult(missing);
    }
    m_events.moveToRow = missing;
    return ConfirmResult::kStay;
  }
  // Findings are written back before exclusions are stored, so the request holds the final reasons
  // even if a store fails.
  NormaliseAndReplace();
  StoreExclusionsAndForgetPrevious();
  return ConfirmResult::kConfirmed;
}

// --- Standard window ---------------------------------------------------------------------------

void ReasonSession::SetCurrentReason(std::u16string code, std::u16string text) {
  m_strReasonCode = std::move(code);
  m_strReasonText = std::move(text);
}

// Applies m_strReasonCode and m_strReasonText to the current row. Only the code's first character
// counts, and no current row counts as applied.
int ReasonSession::ApplyReasonStandard() {
  C점검결과* r = m_nCurRow < 0 ? nullptr : FindResult(m_nCurRow);
  if (r == nullptr)
    return kApplied;
  std::u16string code = FirstCharacter(m_strReasonCode);
  if (!MakeSendable(m_strReasonText))
    return kUnsendableText;
  const std::string text = Narrow(m_strReasonText);
  int result = kApplied;
  // A typed reason needs text. A meaningless one already kept under U with the same text passes
  // unasked. Otherwise the user may edit it (kCorrectText), send it as U (kAppliedAsKeptText), or
  // leave it under T.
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
  // A kept text is added once as a "U" item, so the row's code list can show it.
  if (result == kAppliedAsKeptText) {
    std::lock_guard lock(g_csResultList);
    std::vector<ReasonCodeItem>& codes = RowAt(m_nCurRow)->row.reasonCodes;
    bool listed = false;
    for (const ReasonCodeItem& item : codes)
      listed = listed || item.code == u"U";
    if (!listed)
      codes.push_back({u"U", m_strReasonText});
  }
  r->check.RS_CD = Narrow(code);
  r->check.RS_TXT = text;
  // Coded reasons get their text from RedrawReasonCells instead.
  if (code == u"T" || code == u"U")
    SetCell(m_nCurRow, kTextColumn, m_strReasonText);  // the text as it stopped at the limit
  if (code == u"T")
    RememberText(m_strReasonText);
  // Only a text that passed reaches the like rows.
  SetReasonOnLikeRows(m_nCurRow, Narrow(code), text);
  return result;
}

// Re-applies a finding's own code and text through the flavour's apply path; a null finding counts
// as applied.
int ReasonSession::ApplyRowReason(C점검결과* result) {
  if (result == nullptr)
    return kApplied;
  SetCurrentReason(Wide(result->check.RS_CD), Wide(result->check.RS_TXT));
  return ApplyReason();
}

// Standard grid row change. Out-of-range rows are ignored, and the previous-reason match is reset
// for the new row.
void ReasonSession::RowChanged(int row, bool listsReady) {
  if (row < 0 || row >= RowCount())
    return;
  m_nCurRow = row;
  C점검결과* r = FindResult(row);
  if (r == nullptr)
    return;
  m_bPrevMatched = false;

  // Inpatient findings that are not of type L offer code R. A finding already marked R gets it
  // re-applied, with a text-entry item added, and returns before the batch, send and detail
  // updates below.
  if (r->check.EXM_TY != "L" && IsInpatient(m_in.prscClass)) {
    m_controls.codeR.visible = true;
    if (r->m_nReasonCodeR == 1) {
      m_controls.codeR.checked = true;
      ApplyReasonCodeR();
      {
        std::lock_guard lock(g_csResultList);
        std::vector<ReasonCodeItem>& codes = RowAt(row)->row.reasonCodes;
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
  // Grade B or D looks up a previous reason. Grade C disables sending and batch entry, and shows
  // its refusal message unless the lists are still being filled.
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
  if (refused && !listsReady)
    ui::ShowCommonMessage(RefusedDrugText(*r));
}

// Applies the row's current code with the given text. A refused text is cleared from the finding
// now and from the grid later, through ClearRefusedText.
int ReasonSession::ApplyShownRowReason(int row, std::u16string text) {
  C점검결과* r = FindResult(row);
  if (r == nullptr)
    return kApplied;
  SetCurrentReason(Wide(r->check.RS_CD), text);
  const int result = ApplyReason();
  if (result == kCorrectText || result == kUnsendableText)
    RefuseRowText(row, text);
  return result;
}

// The grid cannot be cleared from inside its own edit, so the row and shown text are kept and
// clearTextSoon asks the window to call ClearRefusedText.
void ReasonSession::RefuseRowText(int row, const std::u16string& shown) {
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
std::u16string ReasonSession::ShownText(int row) const {
  std::lock_guard lock(g_csResultList);
  const Row* r = RowAt(row);
  if (r == nullptr)
    return {};
  const std::u16string& shown = r->cells[kTextColumn];
  // When the cell narrows to exactly the finding's text, the cell is returned. Otherwise the
  // finding's text, widened, is returned.
  return Narrow(shown) == r->row.result->check.RS_TXT ? shown : Wide(r->row.result->check.RS_TXT);
}

// Makes the row current and re-applies what it shows, so a typed text is checked when the row is
// selected.
void ReasonSession::RowSelected(int row) {
  if (row < 0 || row >= RowCount())
    return;
  m_nCurRow = row;
  ApplyShownRowReason(row, ShownText(row));
  m_events.detailRow = row;
}

void ReasonSession::ReasonEdited(int row) {
  if (FindResult(row) == nullptr)
    return;
  const int result = ApplyShownRowReason(row, ShownText(row));
  const bool refused = result == kCorrectText || result == kUnsendableText;
  // The detail box mirrors the finding's text, or is emptied when the text was refused.
  m_controls.detailText = refused ? std::u16string() : Wide(FindResult(row)->check.RS_TXT);
}

// The reason is applied to the current row; row only picks which cell shows the result, and a
// negative row means the current one.
void ReasonSession::DetailReasonEdited(int row, const std::u16string& text) {
  m_controls.detailText = text;
  C점검결과* r = FindResult(m_nCurRow);
  if (r == nullptr)
    return;
  const int result = ApplyShownRowReason(m_nCurRow, text);
  const bool refused = result == kCorrectText || result == kUnsendableText;
  const std::u16string t = refused ? std::u16string() : Wide(r->check.RS_TXT);
  if (refused)
    m_controls.detailText.clear();
  SetCell(row >= 0 ? row : m_nCurRow, kTextColumn, t);
}

// One-shot: the pending row is reset before any check. Returns the row cleared, or -1 when none
// was pending or it is gone.
int ReasonSession::ClearRefusedText() {
  const int row = m_nClearRow;
  m_nClearRow = -1;
  const std::u16string refused = std::move(m_strClearText);
  // A moved-from string is valid but unspecified, so it is cleared to be empty for the next
  // refusal.
  m_strClearText.clear();
  if (row < 0)
    return -1;
  {
    std::lock_guard lock(g_csResultList);
    Row* r = RowAt(row);
    if (r == nullptr)
      return -1;
    // Only the refused text goes: what the user typed since stays.
    if (r->row.result->check.RS_TXT == Narrow(refused))
      r->row.result->check.RS_TXT.clear();
    if (r->cells[kTextColumn] == refused)
      r->cells[kTextColumn].clear();
  }
  if (row == m_nCurRow && m_controls.detailText == refused)
    m_controls.detailText.clear();
  return row;
}

void ReasonSession::SetDetailRows(std::u16string code, std::u16string text, bool highlighted) {
  m_controls.detailCode = std::move(code);
  m_controls.detailText = std::move(text);
  m_controls.detailHighlighted = highlighted;
}

void ReasonSession::SetBatchEnabled(bool enabled) {
  m_controls.batch.enabled = enabled;
}

// --- Older window --------------------------------------------------------------------------------

void ReasonSession::SetEditText(std::u16string text) {
  m_controls.editText = std::move(text);
}

// The code is the first character of the selected combo item, or empty when nothing valid is
// selected.
std::u16string ReasonSession::ComboCode() const {
  const int selection = m_controls.comboSelection;
  if (selection < 0 || selection >= static_cast<int>(m_controls.comboItems.size()))
    return {};
  return FirstCharacter(m_controls.comboItems[static_cast<size_t>(selection)]);
}

void ReasonSession::ClickResult(int row) {
  m_nClickedRow = row;
  SelectResult(row);
}

// Older window row selection. The edit's text is captured first, because it belongs to the row
// being left.
void ReasonSession::SelectResult(int row) {
  m_strReasonText = m_controls.editText;
  C점검결과* r = FindResult(row);
  if (r == nullptr)
    return;
  m_bPrevMatched = false;

  if (r->check.EXM_TY != "L" && IsInpatient(m_in.prscClass)) {
    m_controls.codeR.visible = true;
    if (r->m_nReasonCodeR != 0) {
      m_controls.codeR.checked = true;
      ApplyReasonCodeR();
      // Code R rows get the text-entry item appended once; this path returns before the combo is
      // rebuilt below.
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
  // When the user chooses to correct the text, selection stays on the row being left (m_nCurRow is
  // still that row) and moveToRow puts the list back on it.
  if (!m_strReasonText.empty() && AcceptReason(AcceptMode::kRowChange) == kAcceptCorrect) {
    row = m_nCurRow;
    r = FindResult(row);
    reselected = true;
    m_events.moveToRow = row;
  }
  if (r == nullptr || row < 0 || row >= RowCount())
    return;

  // The saved key, previous-reason controls and combo are reset so nothing of the row being left
  // remains.
  m_prevKey = PrevKey();
  m_controls.previous.enabled = false;
  m_controls.previous.checked = false;
  m_controls.comboItems.clear();
  m_controls.comboSelection = -1;
  m_codes.clear();
  m_texts.clear();

  if (IsGrade(*r, "B", "D") && !m_in.noReasons) {
    // With no query for this class and kind the combo holds only the text-entry item. m_codes and
    // m_texts match the combo items by index.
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
  ShowDetailReason(r, reselected);
  // m_nCurRow changes last, so the AcceptReason above applied to the row being left.
  m_nCurRow = row;
}

// A one-character code matching the first character of a loaded code selects that item and shows
// its text read-only. For example, RS_CD "3" with codes {"1","3"} selects index 1. Anything else
// selects the last item, the text entry, and shows the finding's own text.
void ReasonSession::ShowDetailReason(C점검결과* result, bool reselected) {
  m_strRowText.clear();
  const std::u16string code = Wide(result->check.RS_CD);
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
  if (!m_controls.comboItems.empty())
    m_controls.comboSelection = static_cast<int>(m_controls.comboItems.size()) - 1;
  m_strRowText = Wide(result->check.RS_TXT);
  // On reselection after a refused text the edit is emptied and focused, not refilled.
  if (reselected) {
    m_controls.editText.clear();
    m_events.focusEdit = true;
  } else {
    m_controls.editText = m_strRowText;
  }
  m_strReasonText = m_controls.editText;
}

// A listed code shows its own text read-only and disables batch entry. "T" restores the row's own
// text and enables typing.
void ReasonSession::ReasonCodeChanged(int index) {
  m_controls.comboSelection = index;
  const std::u16string code = ComboCode();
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
  // Only an enabled combo writes the choice into the finding and its like rows.
  if (!m_controls.comboEnabled)
    return;
  C점검결과* r = FindResult(m_nCurRow);
  if (r == nullptr)
    return;
  r->check.RS_CD = Narrow(code);
  r->check.RS_TXT = Narrow(m_strReasonText);
  SetReasonOnLikeRows(m_nCurRow, r->check.RS_CD, r->check.RS_TXT);
}

// Applies the edit text and combo code to the current row. No current row counts as applied,
// checked before the combo: a missing selection gives kNoCodeSelected even when the finding is
// gone.
int ReasonSession::ApplyReasonOlder() {
  m_strReasonText = m_controls.editText;
  if (m_nCurRow < 0)
    return kApplied;
  C점검결과* r = FindResult(m_nCurRow);
  if (m_controls.comboSelection < 0)
    return kNoCodeSelected;
  if (r == nullptr)
    return kApplied;
  if (!MakeSendable(m_strReasonText)) {
    m_events.focusEdit = true;
    return kUnsendableText;
  }
  // The edit shows the text as it stopped at the limit.
  m_controls.editText = m_strReasonText;
  const std::string text = Narrow(m_strReasonText);
  std::u16string code = ComboCode();
  if (code == u"T") {
    if (text.empty())
      return kTextMissing;
    // Same rule as the standard window, but an edit answer also empties the edit and focuses it.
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
  r->check.RS_CD = Narrow(code);
  r->check.RS_TXT = text;
  if (code == u"T")
    RememberText(m_strReasonText);  // a kept "U" text is not remembered
  SetReasonOnLikeRows(m_nCurRow, Narrow(code), text);
  return kApplied;
}

// Maps the apply result to an outcome. On a row change a refused text means stay and correct;
// otherwise it means not applied.
AcceptOutcome ReasonSession::AcceptReason(AcceptMode mode) {
  m_events.hideSuggestions = true;
  const int applied = ApplyReason();
  if (applied == kCorrectText || applied == kUnsendableText)
    return mode == AcceptMode::kRowChange ? kAcceptCorrect : kAcceptNotApplied;
  if (applied == kNoCodeSelected || applied == kTextMissing)
    return kAcceptNotApplied;
  if (HasMissingReason())
    return kAcceptMissing;
  // A row change stops here. Only Enter or a picked suggestion goes on to check grade C and write
  // back.
  if (mode == AcceptMode::kRowChange)
    return kAcceptApplied;
  if (ResultsHaveGradeC()) {
    m_controls.sendEnabled = false;
    return kAcceptRefused;
  }
  // Confirming by Enter or a picked suggestion neither excludes drugs nor forgets previous reasons.
  NormaliseAndReplace();
  return kAcceptConfirmed;
}

}  // namespace results
