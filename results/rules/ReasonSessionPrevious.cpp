// The previous reasons: what the claim software stored earlier for the same patient, drug pair and
// kind of check (DUR_RSTREASON), offered for the current row of either result window.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/text/Text.h"
#include "results/rules/ReasonSession.h"
#include "results/rules/ReasonSessionText.h"
#include "results/rules/ResultListLock.h"
#include "ui/messages/MessageSink.h"

namespace results {

using check::C점검결과;

namespace {

// Shown with OK and Cancel before the first lookup of a session; Cancel refuses the box, and after
// OK it is not shown again while m_bPrevNoticeShown stays set.
constexpr char16_t kPreviousNotice[] =
    u"해당 기능은 청구SW업체 및 자체개발요양기관에서 사유를 보냈을 때 \n\r 사유가 보이게 됩니다. 관련 부분을 "
    u"확인하시고 사용하시기 바랍니다.";
// Shown when the lookup returns no stored reason for this patient, drug pair and kind of check.
constexpr char16_t kNoPreviousReason[] = u"기존DUR사유정보 입력된 내용이 없습니다.";
// Shown when a reason was found but its code is missing or is not among the codes the current row
// offers.
constexpr char16_t kPreviousNotOffered[] = u"기존DUR사유정보에 해당하는 내용이 없습니다.";

}  // namespace

// Walks the reasons stored in this session and stops at the first whose six key fields all equal
// m_prevKey. A match ticks the previous box, sets both flags and remembers the record's position
// so that ClearPreviousReason can remove it later. With no match, the flags, the box and the
// remembered position keep their old values.
void ReasonSession::MatchPreviousReason() {
  for (auto pos = m_prevReasons.GetHeadPosition(); pos;) {
    // GetNext moves pos past the record it returns, so the record's own position is taken before
    // the call.
    const auto at = pos;
    const core::C사유정보* record = m_prevReasons.GetNext(pos);
    if (record->m_strExmKnd == m_prevKey.examKind && record->m_strMedCdA == m_prevKey.drugA &&
        record->m_strGnlCdA == m_prevKey.ingredientA && record->m_strMedCdB == m_prevKey.drugB &&
        record->m_strGnlCdB == m_prevKey.ingredientB && record->m_strRsCd == m_prevKey.reasonCode) {
      m_controls.previous.checked = true;
      m_bPrevMatched = true;
      m_bPrevApplied = true;
      m_posPrevReason = at;
      return;
    }
  }
}

namespace {

// Converts the six CP949 key fields of a finding to UTF-16: the kind of check, the reason code,
// and the drug and ingredient codes of its own dosage (A) and of the paired dosage (B).
void TakeKey(const C점검결과& result, std::u16string& examKind, std::u16string& reasonCode,
             std::u16string& drugA, std::u16string& ingredientA, std::u16string& drugB,
             std::u16string& ingredientB) {
  examKind = plat::Cp949ToUtf16(result.check.EXM_KND_CD);
  reasonCode = plat::Cp949ToUtf16(result.check.RS_CD);
  drugA = plat::Cp949ToUtf16(result.dosage.MDS_CD);
  ingredientA = plat::Cp949ToUtf16(result.dosage.CMPT_CD);
  drugB = plat::Cp949ToUtf16(result.dpDosage.MDS_CD);
  ingredientB = plat::Cp949ToUtf16(result.dpDosage.CMPT_CD);
}

}  // namespace

// The result is dereferenced and must not be null. The key is rebuilt before matching, so
// MatchPreviousReason and a later click both use the key of this finding.
void ReasonSession::LookUpPreviousReason(C점검결과* result) {
  m_controls.previous.enabled = true;
  TakeKey(*result, m_prevKey.examKind, m_prevKey.reasonCode, m_prevKey.drugA, m_prevKey.ingredientA,
          m_prevKey.drugB, m_prevKey.ingredientB);
  MatchPreviousReason();
}

void ReasonSession::PreviousReasonsClicked(bool checked) {
  m_controls.previous.checked = checked;
  if (!checked) {
    TakeBackPreviousReason();
    return;
  }

  // Unticks and disables the box, so the row offers no further try until a lookup enables the box
  // again.
  const auto refuse = [this] {
    m_controls.previous.enabled = false;
    m_controls.previous.checked = false;
  };
  if (!m_bPrevNoticeShown) {
    if (ui::ShowMessageBox(kPreviousNotice, ui::MB_OKCANCEL) != ui::IDOK) {
      refuse();
      return;
    }
    m_bPrevNoticeShown = true;
  }
  std::vector<std::u16string> texts, codes;
  // Looks the stored reasons up in m_localDb by patient, drug pair, kind of check and licence; the
  // reason texts and the codes come back in two separate lists.
  core::SelectRstReason(texts, m_in.juminNo, m_prevKey.drugA, m_prevKey.ingredientA, m_prevKey.drugB,
                        m_prevKey.ingredientB, m_prevKey.examKind, m_in.licenceNo, codes, m_localDb);
  if (texts.empty()) {
    ui::ShowMessageBox(kNoPreviousReason, ui::MB_OK | ui::MB_ICONINFORMATION);
    refuse();
    m_bPrevApplied = false;
    return;
  }
  // The last stored entry is taken. Its code is used only when both lists have the same length:
  // for example, 3 texts with 2 codes give an empty code and the not-offered notice.
  const std::u16string text = texts.back();
  const std::u16string code = codes.size() == texts.size() ? codes.back() : std::u16string();

  // The stored code must be one the row offers.
  if (code.empty() || !ApplyStoredReason(code, text)) {
    ui::ShowMessageBox(kPreviousNotOffered, ui::MB_OK | ui::MB_ICONINFORMATION);
    refuse();
    return;
  }
  // The reason is also kept in the session list, so that a later row with the same key is matched
  // by MatchPreviousReason without a lookup.
  m_bPrevMatched = true;
  m_bPrevApplied = true;
  auto record = std::make_unique<core::C사유정보>();
  record->m_strPatJumin = m_in.juminNo;
  record->m_strLicenseNo = m_in.licenceNo;
  record->m_strExmKnd = m_prevKey.examKind;
  record->m_strMedCdA = m_prevKey.drugA;
  record->m_strGnlCdA = m_prevKey.ingredientA;
  record->m_strMedCdB = m_prevKey.drugB;
  record->m_strGnlCdB = m_prevKey.ingredientB;
  record->m_strRsCd = code;
  const auto pos = m_prevReasons.AddTail(std::move(record));
  // The position is kept only for the first record added; for example, adding to an empty list
  // gives a count of 1 and remembers that record, while later additions leave m_posPrevReason as
  // it is.
  if (m_prevReasons.GetCount() == 1)
    m_posPrevReason = pos;
}

// Unticks code R. Then, under the lock, it writes the cleared code with an empty text to every row
// whose finding shares the current finding's kind of check and both drug and ingredient pairs.
// Last, it drops the remembered previous-reason record.
void ReasonSession::ClearPreviousReason() {
  m_controls.codeR.checked = false;

  if (C점검결과* current = FindResult(m_nCurRow)) {
    std::lock_guard lock(g_csResultList);
    // Only reason codes and texts change on the way, so the current finding's key stays put.
    const auto same = [current](const C점검결과& r) {
      return r.check.EXM_KND_CD == current->check.EXM_KND_CD && r.dosage.MDS_CD == current->dosage.MDS_CD &&
             r.dosage.CMPT_CD == current->dosage.CMPT_CD && r.dpDosage.MDS_CD == current->dpDosage.MDS_CD &&
             r.dpDosage.CMPT_CD == current->dpDosage.CMPT_CD;
    };
    // The cleared code is computed once, before the walk over the rows.
    const std::string cleared = ClearedCode();
    for (Row& row : m_rows) {
      if (same(*row.row.result))
        WriteReason(row, cleared, std::string());
    }
  }
  // A null position means no record is remembered, and then nothing is removed.
  if (m_posPrevReason) {
    m_prevReasons.RemoveAt(m_posPrevReason);
    m_posPrevReason = {};
  }
}

}  // namespace results
