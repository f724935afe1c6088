#pragma once
// The reason rules of the standard result window (CVioDlg_2): a result grid whose rows each offer
// their reason codes (filled by the grid's worker) and show the reason in columns 6 and 7, and a
// detail grid whose reason rows (7 code, 8 text) repeat the current row's. A typed text is judged
// when the user leaves its cell; a refused one leaves the finding at once and its cell shortly
// (clearTextSoon, then ClearRefusedText).
//
// Runs on the user-interface thread, as ReasonSession.
#include <string>

#include "results/rules/ReasonSession.h"

namespace results {

class StdReasonSession : public ReasonSession {
 public:
  StdReasonSession(ReasonSessionInputs inputs, Services services);

  // The result grid's current row changed (listsReady: its reason-code lists have just been filled).
  void RowChanged(int row, bool listsReady);
  // A row's code was picked again: it becomes current and its stored reason is applied anew.
  void RowSelected(int row);
  void SetCurrentReason(std::u16string code, std::u16string text);
  int ApplyReason() override;
  int ApplyRowReason(check::C점검결과* result);
  // A reason text was typed in the result grid's row, or in the detail grid.
  void ReasonEdited(int row);
  void DetailReasonEdited(int row, const std::u16string& text);
  // After clearTextSoon: the refused text leaves the row it was typed in (whichever row is current
  // by then) and the detail grid when it still shows that row; a text typed there since stays. The
  // row cleared, or -1.
  int ClearRefusedText();
  // The detail grid's reason rows (7 code, 8 text) as the user left them; the window reads them back
  // before every rule, since the detail grid's own picks and edits change them too.
  void SetDetailRows(std::u16string code, std::u16string text, bool highlighted);
  // The grids disable the batch reason when a listed code is picked (and a message may enable it).
  void SetBatchEnabled(bool enabled);
  // Columns 6 and 7 of the row drawn again from its codes and finding (a coded row takes its code's
  // text as its reason text).
  void RedrawReasonCells(int row);
  void SetCell(int row, int column, std::u16string text);

  void BatchReasonClicked(bool checked) override;
  void UpdateBatchAvailability() override;
  void ReasonCodeRClicked(bool checked) override;
  void ApplyReasonCodeR();
  void ClearPreviousReason() override;
  // The current row's reason from its last offered code.
  void RestoreRowReason();

 private:
  std::u16string CodeCell(const Row& row) const override;
  std::u16string TextCell(const Row& row) const override;
  std::u16string OtherCell(const Row& row, int column) const override;
  bool ShowsReason(const Row& row) const override;
  void WriteReason(Row& row, const std::string& code, const std::string& text) override;
  std::string ClearedCode() const override { return "T"; }
  bool TakePendingInput() override;
  void ApplyBatchReason(bool on) override;
  void TakeBackPreviousReason() override;
  bool ApplyStoredReason(const std::u16string& code, const std::u16string& text) override;

  // Applies the reason the row shows (its code, the text of its text cell); a text refused
  // (corrected or unsendable) leaves the finding at once and the row's cell shortly.
  int ApplyShownRowReason(int row, std::u16string text);
  std::u16string ShownText(int row) const;
  void RefuseRowText(int row, const std::u16string& shown);
  void SetReasonOnLikeRowsAndRedraw(int current, const std::string& code, const std::string& text);

  std::u16string m_strReasonCode;
  // A refused text waiting to leave its row's cell (ClearRefusedText).
  int m_nClearRow = -1;
  std::u16string m_strClearText;
};

}  // namespace results
