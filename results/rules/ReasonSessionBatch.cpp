// The batch reason and the inpatient reason code R, as both result windows have them.
#include <mutex>
#include <set>

#include "core/reasons/ReasonCodes.h"
#include "core/reasons/ReasonText.h"
#include "platform/text/Text.h"
#include "results/rules/ReasonSession.h"
#include "results/rules/ReasonSessionText.h"
#include "results/rules/ResultListLock.h"
#include "ui/messages/MessageSink.h"

namespace results {

using check::C점검결과;

namespace {

// ManyReasonMessages is true only above this count: 11 distinct messages, not 10.
constexpr size_t kBatchMessageLimit = 10;

// Shown with OK and Cancel before a batch text goes out; any answer but OK unticks the box.
constexpr char16_t kBatchNotice[] =
    u"일괄 사유는 처방/조제에 따른 유사한 예외 사유일 경우 점검결과를 \n\r각각 선택하여 사유를 넣는 불편함을 "
    u"해소하기 위한 기능입니다.\n\r반드시 동일 및 유사한 사유를 입력할 시에만 사용하시기 바라며\n\r해당 "
    u"책임은 사유 작성자에게 있습니다.";
constexpr char16_t kBatchEmptyText[] = u"사유내용 입력 후 다시 체크하시기 바랍니다.";
constexpr char16_t kBatchMeaningless[] = u"\n\r무의미한 사유입력시 일괄 사유 사용이 제한됩니다.";

}  // namespace

// --- Batch reason ------------------------------------------------------------------------------

bool ReasonSession::ManyReasonMessages() const {
  std::lock_guard lock(g_csResultList);
  std::set<std::u16string> messages;
  // Only findings that pass IsGrade for "B" and "D" and have a non-empty message count, each
  // distinct message once; a test check counts none, so the answer is false.
  if (!m_in.noReasons) {
    for (const Row& row : m_rows) {
      const C점검결과& result = *row.row.result;
      if (IsGrade(result, "B", "D") && !result.check.EXM_RST_TXT.empty())
        messages.insert(plat::Cp949ToUtf16(result.check.EXM_RST_TXT));
    }
  }
  return messages.size() > kBatchMessageLimit;
}

ReasonSession::BatchOutcome ReasonSession::ClickBatch(bool checked, std::u16string text) {
  // The box takes the new state first and each refusal below unticks it again; the checks run from
  // blank text through unsendable and meaningless text to the user's OK.
  m_controls.batch.checked = checked;
  if (!checked) {
    ApplyBatchReason(false);
    return BatchOutcome::kTakenBack;
  }
  if (IsBlankReason(text)) {
    ui::ShowCommonMessage(kBatchEmptyText);
    m_controls.batch.checked = false;
    return BatchOutcome::kRefused;
  }
  if (!MakeSendable(text)) {
    m_controls.batch.checked = false;
    return BatchOutcome::kRefused;
  }
  // Both texts are kept before the meaning check, so a refused meaningless text still stays as the
  // current and batch text.
  m_strReasonText = text;
  m_strBatchText = text;
  if (IsMeaninglessVerdict(core::ValidateReasonText(text))) {
    ui::ShowCommonMessage(QuotedReasonText(m_strReasonText) + kBatchMeaningless);
    m_controls.batch.checked = false;
    return BatchOutcome::kMeaningless;
  }
  if (ui::ShowMessageBox(kBatchNotice, ui::MB_OKCANCEL) != ui::IDOK) {
    m_controls.batch.checked = false;
    return BatchOutcome::kDeclined;
  }
  ApplyBatchReason(true);
  return BatchOutcome::kApplied;
}

// --- Reason code R -------------------------------------------------------------------------------

bool ReasonSession::OffersCodeR(const C점검결과& result) const {
  // A finding of type "L" never offers code R, whatever the prescription class.
  return result.check.EXM_TY != "L" && IsInpatient(m_in.prscClass);
}

C점검결과* ReasonSession::CodeRTarget(int row) {
  if (!IsInpatient(m_in.prscClass))
    return nullptr;
  C점검결과* r = FindResult(row);
  // Grades "A" and "B" through IsGrade, or "D", are accepted; a grade-"C" finding never takes code
  // R.
  return r != nullptr && (IsGrade(*r, "A", "B") || r->check.EXM_RST_GRD == "D") ? r : nullptr;
}

// Only the first returned code and text are used; with none, item is left untouched and the result
// is false.
bool ReasonSession::LoadCodeR(ReasonCodeItem& item) const {
  std::vector<std::u16string> codes, texts;
  core::LoadReasonCodes(core::kReasonCodeQueryR, codes, texts, m_refDb);
  if (codes.empty())
    return false;
  item = {codes.front(), texts.front()};
  return true;
}

// Unlike SetReasonOnLikeRows, rows are taken whatever reason they show, and a valid current row
// always matches itself.
std::vector<int> ReasonSession::CodeRRows(int current) const {
  std::vector<int> rows;
  std::lock_guard lock(g_csResultList);
  const Row* cur = RowAt(current);
  if (cur == nullptr)
    return rows;
  const std::u16string kind = KindText(*cur->row.result, m_in.prscClass);
  const std::u16string message = plat::Cp949ToUtf16(cur->row.result->check.EXM_RST_TXT);
  const std::string grade = cur->row.result->check.EXM_RST_GRD;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const C점검결과& result = *m_rows[i].row.result;
    if (KindText(result, m_in.prscClass) == kind && plat::Cp949ToUtf16(result.check.EXM_RST_TXT) == message &&
        result.check.EXM_RST_GRD == grade)
      rows.push_back(static_cast<int>(i));
  }
  return rows;
}

bool ReasonSession::DropPreviousForCodeR(const char16_t* question) {
  // A declined question unticks the code R box and keeps the previous reason applied.
  if (ui::ShowMessageBox(question, ui::MB_OKCANCEL) != ui::IDOK) {
    m_controls.codeR.checked = false;
    return false;
  }
  ClearPreviousReason();
  return true;
}

}  // namespace results
