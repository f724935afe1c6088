#pragma once
// The reason rules of the older result window (CVioDlg): a list whose current row has one reason-code
// combo (items "code:text", then "Text입력") and one reason edit. The row clicked last is the one
// code R is applied to; a typed text is applied when the user leaves the row or confirms (Enter, a
// picked suggestion or button 1).
//
// Runs on the user-interface thread, as ReasonSession.
#include <string>
#include <vector>

#include "results/rules/ReasonSession.h"

namespace results {

// AcceptReason's outcomes.
enum AcceptOutcome : int {
  kAcceptCorrect = 1,     // row change: the user corrects the text of the row being left
  kAcceptNotApplied = 2,  // nothing applied
  kAcceptMissing = 3,     // applied, but a grade-"B" finding still lacks a reason
  kAcceptApplied = 4,     // row change: applied and nothing is missing
  kAcceptConfirmed = 5,   // confirming: the caller's findings were replaced (IDOK)
  kAcceptRefused = 6,     // confirming: applied, but a grade-"C" finding forbids confirmation
};

enum class AcceptMode {
  kRowChange,
  kConfirming
};

class OlderReasonSession : public ReasonSession {
 public:
  OlderReasonSession(ReasonSessionInputs inputs, Services services);

  // After the opening (Open), once the window shows the rows: row 0 becomes the clicked row and is made
  // current (a forbidden finding's box then stands over the rows it refuses).
  void SelectFirstRow();

  // A click on a row of the list: the row becomes the clicked row (the one code R is applied to) and
  // is made current.
  void ClickResult(int row);
  // Makes a row current.
  void SelectResult(int row);
  // The reason edit's text as the user left it (the window reads it back before every rule).
  void SetEditText(std::u16string text);
  // An item of the code combo was picked (-1: none).
  void ReasonCodeChanged(int index);
  AcceptOutcome AcceptReason(AcceptMode mode);
  int ApplyReason() override;

  ConfirmResult Confirm() override;
  void BatchReasonClicked(bool checked) override;
  void UpdateBatchAvailability() override;
  void ReasonCodeRClicked(bool checked) override;
  void ApplyReasonCodeR();
  void ClearPreviousReason() override;

 private:
  std::u16string CodeCell(const Row& row) const override;
  std::u16string TextCell(const Row& row) const override;
  bool ShowsReason(const Row& row) const override;
  std::string ClearedCode() const override { return {}; }
  bool TakePendingInput() override;
  void ShowMissingReason(int row) override;
  void ApplyBatchReason(bool on) override;
  void TakeBackPreviousReason() override;
  bool ApplyStoredReason(const std::u16string& code, const std::u16string& text) override;

  void ShowDetailReason(check::C점검결과* result, bool reselected);
  // The combo and edit open for the row, and its previous reason looked up.
  void LoadRowKey(check::C점검결과* result);
  std::u16string ComboCode() const;

  int m_nClickedRow = 0;
  std::u16string m_strRowText;
  std::vector<std::u16string> m_codes;
  std::vector<std::u16string> m_texts;
};

}  // namespace results
