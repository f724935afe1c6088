/*
 * Implements the part of a result window's reason rules that both windows share. Open copies the
 * caller's findings into m_results and builds one Row and one exclusion entry for each finding.
 * The accessors then read and write rows under g_csResultList, and the reason helpers judge a
 * typed text, cut it for sending and spread it to like rows. Confirm ends the path: it refuses
 * while a grade-"C" finding exists, applies pending input through the flavour's TakePendingInput,
 * looks for a missing grade-"B" reason, then normalises codes and grades, replaces the caller's
 * list and stores the exclusions. Before Open, RowCount is 0 and every row accessor finds nothing.
 */
#include "results/rules/ReasonSession.h"

#include <memory>
#include <mutex>

#include "core/reasons/ReasonStores.h"
#include "core/reasons/ReasonText.h"
#include "core/settings/DurCfg.h"
#include "core/text/WhiteSpace.h"
#include "platform/text/Text.h"
#include "results/rules/ReasonSessionText.h"
#include "results/rules/ResultListLock.h"
#include "ui/messages/MessageSink.h"

namespace results {

using check::C점검결과;

namespace {

// How many characters of a typed text are quoted back to the user; a longer text is cut and
// marked.
constexpr size_t kQuotedLength = 10;

}  // namespace

// Worked example: a 12-character text shows its first 10 characters followed by "...", while a
// text of exactly 10 characters shows whole with no marker.
std::u16string QuotedReasonText(std::u16string_view text) {
  std::u16string shown(text.substr(0, kQuotedLength));
  if (text.size() > kQuotedLength)
    shown += u"...";
  return u"'" + shown + u"'를 입력하셨습니다.";
}

// Both bounds of the range count as meaningless, and so does the one listed verdict outside it.
bool IsMeaninglessVerdict(int verdict) {
  return (verdict >= core::kReasonTextDigitsOnly && verdict <= core::kReasonTextHasJamo) ||
         verdict == core::kReasonTextListedMeaningless;
}

// Each empty or null service falls back: the database paths to the settings in core::g_cfgDur, and
// the clock to the system clock. m_recent is built from m_localDb and m_clock, so those members
// must be initialised before it.
ReasonSession::ReasonSession(ReasonSessionInputs inputs, Services services)
    : m_in(std::move(inputs)),
      m_prompt(services.prompt),
      m_localDb(services.localDbPath.empty() ? core::g_cfgDur->m_strLocalDbPathUtf8 : services.localDbPath),
      m_refDb(services.refDbPath.empty() ? core::g_cfgDur->m_strRefDbPathUtf8 : services.refDbPath),
      m_clock(services.clock != nullptr ? *services.clock : plat::SystemClock()),
      m_recent(m_localDb, true, m_clock) {}

// Each row points at a finding owned by m_results, so both are emptied together under the lock
// that readers of the rows take.
ReasonSession::~ReasonSession() {
  std::lock_guard lock(g_csResultList);
  m_rows.clear();
  m_results.RemoveAll();
}

void ReasonSession::Open() {
  {
    // The rows, entries and copied findings are rebuilt in one hold of the lock; the store trim
    // below runs after it is released.
    std::lock_guard lock(g_csResultList);
    m_rows.clear();
    m_entries.clear();
    m_results.RemoveAll();
    // A null requestResults leaves the window with no rows; otherwise every finding is copied, so
    // edits stay in the window until NormaliseAndReplace writes them back.
    if (m_in.requestResults != nullptr) {
      const check::CVioList& source = m_in.requestResults->list;
      for (auto pos = source.GetHeadPosition(); pos;)
        m_results.AddTail(std::make_unique<C점검결과>(*source.GetNext(pos)));
    }
    // index advances with pos, so row i, entry i and the i-th finding line up; SetExcluded and
    // StoreExclusionsAndForgetPrevious rely on this.
    int index = 0;
    for (auto pos = m_results.GetHeadPosition(); pos; ++index) {
      C점검결과* result = m_results.GetNext(pos);
      Row row;
      row.row = MakeResultRow(index, result);
      row.cells[kKindColumn] = KindText(*result, m_in.prscClass);
      row.cells[kMessageColumn] = plat::Cp949ToUtf16(result->check.EXM_RST_TXT);
      row.cells[kTextColumn] = plat::Cp949ToUtf16(result->check.RS_TXT);
      m_rows.push_back(std::move(row));
      // Each entry starts at state 0 (not excluded) with the finding's m_strLocalInfo3 and MDS_CD;
      // only entries at state 1 are stored on confirmation.
      m_entries.push_back(
          {0, plat::Cp949ToUtf16(result->m_strLocalInfo3), plat::Cp949ToUtf16(result->dosage.MDS_CD)});
    }
  }
  // A test check hides button 1 and locks the combo and edit, so no reason can be typed, and
  // Confirm cancels.
  if (m_in.noReasons) {
    m_controls.sendVisible = false;
    m_controls.comboEnabled = false;
    m_controls.editEnabled = false;
  }
  core::TrimReasonTables(m_localDb);
}

// --- State -------------------------------------------------------------------------------------

int ReasonSession::RowCount() const {
  std::lock_guard lock(g_csResultList);
  return static_cast<int>(m_rows.size());
}

// Any index below 0 or at or past the row count gives null; this takes no lock, so callers hold
// g_csResultList.
ReasonSession::Row* ReasonSession::RowAt(int row) {
  return row >= 0 && row < static_cast<int>(m_rows.size()) ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

const ReasonSession::Row* ReasonSession::RowAt(int row) const {
  return row >= 0 && row < static_cast<int>(m_rows.size()) ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

C점검결과* ReasonSession::FindResult(int row) {
  std::lock_guard lock(g_csResultList);
  const Row* r = RowAt(row);
  return r != nullptr ? r->row.result : nullptr;
}

// Hands back the gathered requests and resets them to their defaults (moveToRow -1 and so on), so
// each request reaches the window once.
ReasonSessionEvents ReasonSession::TakeEvents() {
  ReasonSessionEvents events = m_events;
  m_events = ReasonSessionEvents();
  return events;
}

// Kind and message are rebuilt from the finding on each call, code and text come from the flavour,
// and any other column goes to OtherCell, which yields an empty text here.
std::u16string ReasonSession::Cell(int row, int column) const {
  std::lock_guard lock(g_csResultList);
  const Row* r = RowAt(row);
  if (r == nullptr)
    return {};
  switch (column) {
    case kKindColumn:
      return KindText(*r->row.result, m_in.prscClass);
    case kMessageColumn:
      return plat::Cp949ToUtf16(r->row.result->check.EXM_RST_TXT);
    case kCodeColumn:
      return CodeCell(*r);
    case kTextColumn:
      return TextCell(*r);
    default:
      return OtherCell(*r, column);
  }
}

std::u16string ReasonSession::OtherCell(const Row&, int) const {
  return {};
}

// An index out of range yields a default ResultRow instead of failing; StoreRow drops such a
// store.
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

void ReasonSession::SetExcluded(int row, bool excluded) {
  std::lock_guard lock(g_csResultList);
  Row* r = RowAt(row);
  // The size check on m_entries keeps the row flag and the entry state moving together or not at
  // all.
  if (r == nullptr || static_cast<size_t>(row) >= m_entries.size())
    return;
  r->row.excluded = excluded ? 1 : 0;
  m_entries[static_cast<size_t>(row)].state = excluded ? 1 : 0;
}

// The base writes only the finding's RS_CD and RS_TXT and leaves the row's cached cells as they
// are.
void ReasonSession::WriteReason(Row& row, const std::string& code, const std::string& text) {
  row.row.result->check.RS_CD = code;
  row.row.result->check.RS_TXT = text;
}

// --- Reasons -------------------------------------------------------------------------------------

int ReasonSession::AskAboutText(const std::u16string& text) {
  // A prompt given in the services wins over the installed one; with neither, the answer is 0.
  check::ReasonPrompt* prompt = m_prompt != nullptr ? m_prompt : check::GetReasonPrompt();
  return prompt != nullptr ? prompt->Ask(QuotedReasonText(text)) : 0;
}

// The text is cut first, so the CP949 check sees only what would be sent; on false the text stays
// cut and the user has been shown the characters that do not convert.
bool ReasonSession::MakeSendable(std::u16string& text) {
  text = CutReasonText(text);
  const std::u16string unsendable = WithoutCp949Form(text);
  if (unsendable.empty())
    return true;
  ui::ShowCommonMessage(UnsendableTextNotice(unsendable));
  return false;
}

// All fields compare as wide text; with withCode false a match needs only the exam kind and both
// drug and ingredient codes.
bool ReasonSession::SameKey(const C점검결과& result, bool withCode) const {
  return plat::Cp949ToUtf16(result.check.EXM_KND_CD) == m_prevKey.examKind &&
         plat::Cp949ToUtf16(result.dosage.MDS_CD) == m_prevKey.drugA &&
         plat::Cp949ToUtf16(result.dosage.CMPT_CD) == m_prevKey.ingredientA &&
         plat::Cp949ToUtf16(result.dpDosage.MDS_CD) == m_prevKey.drugB &&
         plat::Cp949ToUtf16(result.dpDosage.CMPT_CD) == m_prevKey.ingredientB &&
         (!withCode || plat::Cp949ToUtf16(result.check.RS_CD) == m_prevKey.reasonCode);
}

std::vector<int> ReasonSession::SetReasonOnLikeRows(int current, const std::string& code,
                                                    const std::string& text) {
  std::vector<int> changed;
  std::lock_guard lock(g_csResultList);
  const Row* cur = RowAt(current);
  if (cur == nullptr)
    return changed;
  // Once a previous reason has matched or been applied, rows are chosen by the stored key
  // including its reason code, and such rows change even when they already show a reason.
  const bool byKey = m_bPrevMatched || m_bPrevApplied;
  const std::u16string kind = KindText(*cur->row.result, m_in.prscClass);
  const std::string message = cur->row.result->check.EXM_RST_TXT;
  const std::string grade = cur->row.result->check.EXM_RST_GRD;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    Row& row = m_rows[i];
    const C점검결과& result = *row.row.result;
    // A like row has the same kind, message and grade and no reason yet.
    const bool like = byKey
                          ? SameKey(result, true)
                          : KindText(result, m_in.prscClass) == kind && result.check.EXM_RST_TXT == message &&
                                result.check.EXM_RST_GRD == grade && !ShowsReason(row);
    // In the kind, message and grade case, the current row is among the changed rows only while it
    // shows no reason yet.
    if (!like)
      continue;
    WriteReason(row, code, text);
    changed.push_back(static_cast<int>(i));
  }
  return changed;
}

void ReasonSession::RememberText(const std::u16string& text) {
  // A text the store does not take now stays in the finding all the same, and is stored later.
  if (m_recent.Remember(text) == core::kReasonStoreFailed)
    ui::ShowMessageBox(u"DB ERR", ui::MB_OK);
  // Once per window: the store did not answer, here or in a search while the user typed.
  if (m_recent.TakeUnansweredNotice())
    ui::ShowCommonMessage(core::kRecentReasonsUnansweredNotice);
}

// --- Confirmation --------------------------------------------------------------------------------

bool ReasonSession::ResultsHaveGradeC() const {
  // One grade-"C" finding is enough to block confirmation.
  std::lock_guard lock(g_csResultList);
  for (const Row& row : m_rows) {
    if (row.row.result->check.EXM_RST_GRD == "C")
      return true;
  }
  return false;
}

// Worked example: a grade-"B" finding with blank text and code "T" or no code counts as missing,
// while one with blank text and code "R" does not; findings of other grades are never counted.
int ReasonSession::FirstMissingReason() const {
  std::lock_guard lock(g_csResultList);
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const auto& check = m_rows[i].row.result->check;
    if (check.EXM_RST_GRD == "B" && IsBlankReason(check.RS_TXT) &&
        (check.RS_CD.empty() || check.RS_CD == "T"))
      return static_cast<int>(i);
  }
  return -1;
}

bool ReasonSession::HasMissingReason() const {
  return FirstMissingReason() >= 0;
}

void ReasonSession::NormaliseAndReplace() {
  std::lock_guard lock(g_csResultList);
  // A code stored as the "Text입력" combo item is recognised by its CP949 form and mapped to "T".
  const std::string textEntry = plat::Utf16ToCp949(kTextEntryItem);
  for (Row& row : m_rows) {
    auto& check = row.row.result->check;
    if (check.RS_CD == textEntry)
      check.RS_CD = "T";
    // A text of only blanks is no reason and is not sent as one.
    if (IsBlankReason(check.RS_TXT))
      check.RS_TXT.clear();
    // Only grade-"D" findings are regraded, to "A" when they end with neither code nor text and to
    // "B" otherwise.
    if (check.EXM_RST_GRD != "D")
      continue;
    // The text entry without a text is no reason: the windows offer it on every row that may take
    // one, so an untouched finding carries it.
    if (check.RS_CD == "T" && check.RS_TXT.empty())
      check.RS_CD.clear();
    // Worked example: a "D" finding left with code "T" and an empty text loses the code and
    // becomes "A"; one with code "R" becomes "B".
    check.EXM_RST_GRD = check.RS_CD.empty() && check.RS_TXT.empty() ? "A" : "B";
  }
  // Without a caller's collection, the normalised findings stay in the window only.
  if (m_in.requestResults == nullptr)
    return;
  check::CVioList& target = m_in.requestResults->list;
  // The caller's list is replaced whole with copies in row order.
  target.RemoveAll();
  for (const Row& row : m_rows)
    target.AddTail(std::make_unique<C점검결과>(*row.row.result));
}

void ReasonSession::StoreExclusionsAndForgetPrevious() {
  // Each store logs its own failure; the window goes on.
  for (const core::ReasonEntry& entry : m_entries) {
    if (entry.state == 1)
      core::InsertExpMds(plat::Utf16ToCp949(entry.drugCode), m_localDb, m_clock);
  }
  // The patient's stored previous reasons are deleted whenever the loaded list is not empty,
  // whether or not one was applied.
  if (!m_prevReasons.IsEmpty())
    core::DeleteRstReasonByPatient(m_localDb, m_in.juminNo);
}

// The base leaves the row as it is; Confirm has already told the user and asks the window to move
// to the row.
void ReasonSession::ShowMissingReason(int) {}

// The order matters: a test check cancels at once, grade "C" is checked before anything is
// applied, and the missing-reason check follows the pending input so that a just-typed reason
// counts.
ConfirmResult ReasonSession::Confirm() {
  if (m_in.noReasons)
    return ConfirmResult::kCancelled;
  // A finding that forbids the prescription can only be cancelled.
  if (ResultsHaveGradeC()) {
    // Button 1 is disabled, so cancelling is the only way out.
    m_controls.sendEnabled = false;
    return ConfirmResult::kStay;
  }
  // Pending input is applied first; a text the user corrects, or one that cannot be sent, keeps the
  // window open.
  if (!TakePendingInput())
    return ConfirmResult::kStay;
  const int missing = FirstMissingReason();
  if (missing >= 0) {
    ui::ShowCommonMessage(u"사유 입력이 안된 점검항목이 있습니다.");
    ShowMissingReason(missing);
    m_events.moveToRow = missing;
    return ConfirmResult::kStay;
  }
  NormaliseAndReplace();
  StoreExclusionsAndForgetPrevious();
  return ConfirmResult::kConfirmed;
}

}  // namespace results
