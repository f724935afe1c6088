// The batch reason and the inpatient reason code R of both result windows.
#include <mutex>
#include <set>

#include "core/ReasonCodes.h"
#include "core/ReasonText.h"
#include "core/WhiteSpace.h"
#include "results/ReasonSession.h"
#include "results/ReasonSessionText.h"
#include "results/ResultListLock.h"
#include "ui/messages/MessageSink.h"

namespace results {

using check::C점검결과;

namespace {

// The batch box is enabled only when more than this many distinct grade B or D messages are
// listed. With ten or fewer, both flavours keep it disabled.
constexpr size_t kBatchMessageLimit = 10;
// There must also be more than this many open rows (standard) or distinct typed texts (older). For
// example, 11 enable the box and 10 do not.
constexpr size_t kBatchRowLimit = 10;

// Shown in an OK/Cancel box before a batch reason is spread. Cancel unchecks the box.
constexpr char16_t kBatchNotice[] =
    u"일괄 사유는 처방/조제에 따른 유사한 예외 사유일 경우 점검결과를 \n\r각각 선택하여 사유를 넣는 불편함을 "
    u"해소하기 위한 기능입니다.\n\r반드시 동일 및 유사한 사유를 입력할 시에만 사용하시기 바라며\n\r해당 "
    u"책임은 사유 작성자에게 있습니다.";
// Told when the box is checked while the reason text is empty, and the box is unchecked again.
constexpr char16_t kBatchEmptyText[] = u"사유내용 입력 후 다시 체크하시기 바랍니다.";
// Appended to the quoted text when the text judged meaningless is the one checked for batch use.
constexpr char16_t kBatchMeaningless[] = u"\n\r무의미한 사유입력시 일괄 사유 사용이 제한됩니다.";
// Asked in the standard window when code R is clicked while previous reasons are applied. OK
// clears them and then applies R.
constexpr char16_t kPreviousFirstStandard[] =
    u"'기존DUR점검결과에 따른 사유보기' 데이타를 삭제합니다. \n\r 삭제 후 사유코드 R 적용을 합니다.";
// The older window's wording of the same question.
constexpr char16_t kPreviousFirstOlder[] =
    u"'기존DUR점검결과에 따른 사유보기' 데이타를 삭제합니다. \n\r 삭제 후 사유코드 R 적용을 다시해주세요.";

}  // namespace

// --- Batch reason ------------------------------------------------------------------------------

void ReasonSession::UpdateBatchAvailability() {
  if (Standard())
    UpdateBatchAvailabilityStandard();
  else
    UpdateBatchAvailabilityOlder();
}

void ReasonSession::UpdateBatchAvailabilityStandard() {
  std::lock_guard lock(g_csResultList);
  std::set<std::u16string> messages;
  // A test check leaves the set empty, so the box stays disabled.
  if (!m_in.noReasons) {
    for (const Row& row : m_rows) {
      const C점검결과& result = *row.row.result;
      // A set counts each message text once, so many findings with one text add a single message.
      if (IsGrade(result, "B", "D") && !result.check.EXM_RST_TXT.empty())
        messages.insert(Wide(result.check.EXM_RST_TXT));
    }
  }
  if (messages.size() <= kBatchMessageLimit || m_rows.empty()) {
    m_controls.batch.enabled = false;
    return;
  }
  // The rows that still lack a typed reason.
  size_t open = 0;
  for (const Row& row : m_rows) {
    // A row is open unless its code begins with T and its text holds more than white space. So "T"
    // with blanks is open, a listed code is open, and "T" with a text is not.
    if (!BeginsWithT(CodeCell(row)) || core::TrimWide(TextCell(row)).empty())
      ++open;
  }
  m_controls.batch.enabled = open > kBatchRowLimit;
}

void ReasonSession::UpdateBatchAvailabilityOlder() {
  std::lock_guard lock(g_csResultList);
  std::set<std::u16string> messages;
  if (!m_in.noReasons) {
    for (const Row& row : m_rows) {
      const C점검결과& result = *row.row.result;
      if (IsGrade(result, "B", "D") && !result.check.EXM_RST_TXT.empty())
        messages.insert(Wide(result.check.EXM_RST_TXT));
    }
  }
  if (messages.size() <= kBatchMessageLimit) {
    m_controls.batch.enabled = false;
    return;
  }
  // The older window counts distinct non-empty texts under an exact code "T" instead of open rows.
  std::set<std::u16string> typed;
  for (const Row& row : m_rows) {
    if (core::TrimWide(CodeCell(row)) == u"T") {
      std::u16string text = core::TrimWide(TextCell(row));
      if (!text.empty())
        typed.insert(std::move(text));
    }
  }
  m_controls.batch.enabled = typed.size() > kBatchRowLimit;
}

void ReasonSession::BatchReasonClicked(bool checked) {
  m_controls.batch.checked = checked;
  if (checked) {
    // The text comes from the current row's text cell in the standard window, or from the reason
    // edit in the older one.
    std::u16string t = Standard() ? Cell(m_nCurRow, kTextColumn) : m_controls.editText;
    if (t.empty()) {
      ui::ShowCommonMessage(kBatchEmptyText);
      m_controls.batch.checked = false;
      return;
    }
    // MakeSendable cuts the text to the service limit. It refuses the text, having told the user,
    // when CP949 cannot carry it.
    if (!MakeSendable(t)) {
      m_controls.batch.checked = false;
      return;
    }
    // ApplyBatchReason writes m_strReasonText. Unchecking later matches m_strBatchText to take the
    // text back. Both are set before the meaning check, so a refused text still remains in
    // m_strBatchText.
    m_strReasonText = t;
    m_strBatchText = t;
    if (IsMeaninglessVerdict(core::ValidateReasonText(t))) {
      if (!Standard())
        m_events.hideSuggestions = true;
      ui::ShowCommonMessage(QuotedReasonText(m_strReasonText) + kBatchMeaningless);
      m_controls.batch.checked = false;
      if (!Standard())
        m_events.focusEdit = true;
      return;
    }
    // Only OK spreads the text. Cancel in the older window also empties the edit.
    if (ui::ShowMessageBox(kBatchNotice, ui::MB_OKCANCEL) == ui::IDOK) {
      ApplyBatchReason(true);
    } else {
      m_controls.batch.checked = false;
      if (!Standard()) {
        m_controls.editText.clear();
        m_events.focusEdit = true;
      }
    }
  } else {
    ApplyBatchReason(false);
    if (!Standard()) {
      m_controls.editText.clear();
      m_events.focusEdit = true;
    }
  }
  // Reached only when no early return happened, so a refused check leaves the standard grid's
  // cells as they were.
  if (Standard()) {
    for (int row = 0; row < RowCount(); ++row)
      RedrawReasonCells(row);
  }
}

void ReasonSession::ApplyBatchReason(bool on) {
  std::lock_guard lock(g_csResultList);
  // The code is read once for all rows. In the standard window it is the first character of the
  // current row's code cell; in the older one it comes from the combo.
  const std::string code = Narrow(Standard() ? FirstCharacter(Cell(m_nCurRow, kCodeColumn)) : ComboCode());
  const std::string text = Narrow(m_strReasonText);
  // Turning the batch off in the standard window also empties the detail grid's text row.
  if (!on && Standard())
    m_controls.detailText.clear();
  for (Row& row : m_rows) {
    C점검결과& result = *row.row.result;
    const std::u16string codeCell = core::TrimWide(CodeCell(row));
    const std::u16string textCell = core::TrimWide(TextCell(row));
    if (on) {
      // Only findings that need a typed reason and have none yet.
      const bool open = Standard() ? CodeCell(row) == u"T" && textCell.empty() : codeCell.empty();
      if (!IsGrade(result, "B", "D") || !open)
        continue;
      result.check.RS_CD = code;
      result.check.RS_TXT = text;
      if (Standard()) {
        row.cells[kCodeColumn] = Wide(code);
        row.cells[kTextColumn] = m_strReasonText;
      }
    } else {
      // A row is taken back only while its text still equals the batch text, so a row edited since
      // keeps its reason. Standard accepts any code beginning with T; older accepts only "T".
      const bool batchText =
          (Standard() ? BeginsWithT(codeCell) : codeCell == u"T") && textCell == m_strBatchText;
      if (!batchText)
        continue;
      // Standard rows return to code "T" with no text; older rows return to no code at all.
      result.check.RS_CD = Standard() ? "T" : "";
      result.check.RS_TXT.clear();
      if (Standard()) {
        row.cells[kCodeColumn] = u"T";
        row.cells[kTextColumn].clear();
      }
    }
  }
}

// --- Reason code R -------------------------------------------------------------------------------

bool ReasonSession::LoadCodeR(ReasonCodeItem& item) const {
  std::vector<std::u16string> codes, texts;
  // The R query reads the reason codes from m_refDb, and only the first item returned is used.
  core::LoadReasonCodes(core::kReasonCodeQueryR, codes, texts, m_refDb);
  if (codes.empty())
    return false;
  item = {codes.front(), texts.front()};
  return true;
}

void ReasonSession::ApplyReasonCodeR() {
  // Only classes 1 and 12 take code R; for other classes a click changes nothing here.
  if (!IsInpatient(m_in.prscClass))
    return;
  // The standard window applies R to the current row, the older window to the last clicked row.
  const int row = Standard() ? m_nCurRow : m_nClickedRow;
  C점검결과* r = FindResult(row);
  // Grades A, B and D only; a grade C finding or a missing row is left alone.
  if (r == nullptr || !(IsGrade(*r, "A", "B") || r->check.EXM_RST_GRD == "D"))
    return;
  if (!Standard())
    m_strReasonText = m_controls.editText;

  if (m_controls.codeR.checked) {
    if (!Standard()) {
      m_controls.comboItems.clear();
      m_controls.comboSelection = -1;
    }
    // The marker is set before the lookup, so it stays 1 even when no R code is found and RS_CD
    // keeps its old value.
    r->m_nReasonCodeR = 1;
    ReasonCodeItem item;
    if (!LoadCodeR(item))
      return;
    r->check.RS_CD = Narrow(item.code);
    r->check.RS_TXT = Narrow(item.text);
    if (Standard()) {
      SetCell(row, kTextColumn, item.text);
      return;
    }
    // The older combo ends with the R item selected and "Text입력" after it. Both controls are
    // disabled while R holds.
    m_controls.comboItems.push_back(item.code + u":" + item.text);
    m_controls.editText = item.text;
    m_controls.comboSelection = static_cast<int>(m_controls.comboItems.size()) - 1;
    m_controls.editEnabled = false;
    m_controls.comboEnabled = false;
    if (m_controls.comboItems.back() != kTextEntryItem)
      m_controls.comboItems.push_back(kTextEntryItem);
  } else {
    // Unchecking clears the finding's reason. The standard window then selects the row so its
    // stored reason is applied anew.
    r->m_nReasonCodeR = 0;
    r->check.RS_CD.clear();
    r->check.RS_TXT.clear();
    if (Standard()) {
      RowSelected(row);
      RedrawReasonCells(row);
      return;
    }
    // Selects the combo's last item, or -1 when the combo is empty.
    m_controls.comboSelection = static_cast<int>(m_controls.comboItems.size()) - 1;
    m_controls.editText.clear();
    SelectResult(m_nClickedRow);
  }
  // Reached only by the older window, after R was loaded or removed; the clicked row becomes
  // current.
  if (!Standard())
    m_nCurRow = m_nClickedRow;
}

void ReasonSession::ReasonCodeRClicked(bool checked) {
  m_controls.codeR.checked = checked;
  // Previous reasons must be cleared before R applies. Cancel leaves R unchecked and nothing else
  // changed.
  if (m_controls.previous.checked) {
    // Code R replaces an applied previous reason: the user is asked first.
    if (ui::ShowMessageBox(Standard() ? kPreviousFirstStandard : kPreviousFirstOlder, ui::MB_OKCANCEL) !=
        ui::IDOK) {
      m_controls.codeR.checked = false;
      return;
    }
    ClearPreviousReason();
    if (Standard()) {
      // The standard window restores the row's reason from its offered codes and re-checks R if
      // clearing unchecked it.
      RestoreRowReason();
      m_controls.previous.checked = false;
      if (!m_controls.codeR.checked && checked)
        m_controls.codeR.checked = true;
    }
  }
  ApplyReasonCodeR();

  const int current = Standard() ? m_nCurRow : m_nClickedRow;
  C점검결과* r = FindResult(current);
  if (r == nullptr)
    return;
  // Like findings share this row's kind text, message text and grade; each one found gets the same
  // R state.
  const std::u16string kind = Cell(current, kKindColumn);
  const std::u16string message = Cell(current, kMessageColumn);
  const std::string grade = r->check.EXM_RST_GRD;
  const bool on = m_controls.codeR.checked;

  ReasonCodeItem item;
  // In the standard window the R item becomes each like row's only offered code. When TBDUD201 has
  // no R, that list holds one empty item.
  if (on && Standard())
    LoadCodeR(item);  // an empty item when TBDUD201 has no R
  std::vector<int> changed;
  {
    std::lock_guard lock(g_csResultList);
    for (size_t i = 0; i < m_rows.size(); ++i) {
      Row& row = m_rows[i];
      C점검결과& result = *row.row.result;
      if (KindText(result, m_in.prscClass) != kind || Wide(result.check.EXM_RST_TXT) != message ||
          result.check.EXM_RST_GRD != grade)
        continue;
      if (!Standard()) {
        // Turning R on in the older window skips rows that already carry a code. Turning it off
        // clears every like row.
        if (on && !core::TrimWide(CodeCell(row)).empty())
          continue;
        result.m_nReasonCodeR = on ? 1 : 0;
        result.check.RS_CD = on ? r->check.RS_CD : std::string();
        result.check.RS_TXT = on ? r->check.RS_TXT : std::string();
        continue;
      }
      if (on) {
        // The offered codes are kept aside so that unchecking can put them back.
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
      row.cells[kCodeColumn] = Wide(result.check.RS_CD);
      row.cells[kTextColumn] = Wide(result.check.RS_TXT);
      // Changed rows are gathered here and redrawn after the lock is released.
      changed.push_back(static_cast<int>(i));
    }
  }
  for (int row : changed)
    RedrawReasonCells(row);
}

}  // namespace results
