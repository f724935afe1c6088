#pragma once
// The older result window (CVioDlg, dialog 315 "점검 결과"), shown instead of the standard window when
// [Option] OldVio is 1: a modal window in which the user reviews the findings of one check in a list,
// reads the selected finding in the detail pane, gives a reason for every finding that needs one with
// the reason-code combo (1026) and the reason edit (1027), and confirms with button 1 or cancels.
//
// The window works on copies of the caller's findings (its ReasonSession, older flavour) and replaces
// the caller's findings with them only when the user confirms (IDOK). It is the item-info provider of
// its list (CResListCtrl), which keeps no data; a click makes a row current, the arrow keys only move
// the selection. Typing in 1027 offers the recently used reasons that begin with the text (the
// composition of the input method included) in a suggestion pop-up of its own; Down and Up move through
// them, Enter or a pick applies the text and confirms when nothing is missing. The update check (button
// 1097, status line 1143), the inputs and the way every end (button 1 or 2, Escape, the close box)
// ends the update check's workers and releases its claim are those of every ResultWindow.
//
// Use: construct, set the m_ members, DoModal (IDOK 1 or IDCANCEL 2). User-interface thread only.
#include <QPointer>
#include <QRect>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "results/rules/OlderReasonSession.h"
#include "results/window/ResultWindow.h"
#include "ui/controls/QuickListItemInfo.h"

class QCheckBox;
class QComboBox;
class QTextEdit;

namespace ui {
class CAutoCompleteDlg;
class CResListCtrl;
}  // namespace ui

namespace results {

class CReasonEdit;

class CVioDlg : public ResultWindow {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 315;
  // Controls, by resource id (the detail fields are in OlderDetail.h).
  static constexpr int kOkId = 1;
  static constexpr int kCancelId = 2;
  static constexpr int kListId = 1070;
  static constexpr int kCodeComboId = 1026;
  static constexpr int kReasonEditId = 1027;
  static constexpr int kUpdateId = 1097;
  static constexpr int kBatchId = 1119;
  static constexpr int kCodeRId = 1120;
  static constexpr int kPreviousId = 1121;
  static constexpr int kStatusId = 1143;
  // What the window reads of the reason edit for the suggestions and button 1.
  static constexpr int kReasonReadLimit = 199;
  // The suggestion pop-up: at most this many rows high, each this many pixels.
  static constexpr int kShownSuggestions = 5;
  static constexpr int kSuggestionRowHeight = 13;

  using Services = ResultWindowServices;  // timers: 10001 and 10002

  CVioDlg();
  explicit CVioDlg(Services services);
  ~CVioDlg() override;

  // m_bPregnant and m_strRequestKind are not used by this window.
  // Opens the window: places it centred and on top, copies the findings, makes row 0 current and
  // starts the update check's opening tick. DoModal calls it.
  bool OnInitDialog() override;

  // The window's copy of the finding in `row`, or null.
  check::C점검결과* FindResult(int row);

  // --- Parts (for the host and tests) -------------------------------------------------------------
  OlderReasonSession* Session() { return m_session.get(); }
  ui::CResListCtrl* List() const { return m_list; }
  QComboBox* CodeCombo() const { return m_combo; }
  CReasonEdit* ReasonEdit() const { return m_edit; }
  ui::CAutoCompleteDlg* Suggestions() const { return m_pSuggest; }
  QTextEdit* DetailField(int id) const;
  // The row the detail pane shows, -1 before any.
  int DetailRow() const { return m_nDetailRow; }

  // --- Handlers ------------------------------------------------------------------------------------
  void OnOK();
  void OnListClick(int row);
  void OnListCellClick(const ui::QlClick& click);
  void OnItemInfo(ui::QuickListItemInfo& info);
  void OnReasonCodeChange(int index);
  void OnChangeReason();
  // Fills and places the suggestion pop-up from the reason edit's text: 0, or 2 for an empty text, or
  // 1 while a fill is already under way.
  int WriteOnLB();
  // Down (+1) or Up (-1) through the suggestions; the chosen text goes into the reason edit.
  void MoveSuggestion(int direction);
  // A suggestion was picked: its text goes into the reason edit and the window confirms.
  void PickSuggestion(int row);
  void OnBatchReason(bool checked);
  void OnReasonCodeR(bool checked);
  void OnViewPreviousReasons(bool checked);
  void OnTimer(unsigned id) override;
  plat::LParam WindowProc(unsigned id, plat::WParam wParam, plat::LParam lParam) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  const ReasonSession* Rules() const override { return m_session.get(); }
  void OnEnding() override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildControls();
  QTextEdit* MakeDetailField(int id, const char16_t* label, int labelLeft, int x, int y, int w, int h,
                             Qt::Alignment alignment, bool multiLine);
  // Before a rule: the reason edit as the user left it.
  void ReadReasonIn();
  // After a rule: the events, the list, the controls and the detail pane the session left.
  void ShowRuleOutcome();
  void ApplyControls();
  void ShowDetail(int row);
  void MoveListTo(int row);
  void SetReasonText(const std::u16string& text);
  void AcceptReason();
  void HideSuggestions();
  void PlaceSuggestions(int rows);
  // Enter outside the reason edit (the list included).
  void PressDefaultButton();
  // Fits the window to its screen (PlaceOnItsScreen) and centres it there: a screen too low for it
  // takes the height from the band of the support line (down to one line of its text) and then from the
  // result list (down to its heading and a row), everything below them moving up.
  void FitToScreen();
  void LayOutShorter(int cut);

  std::unique_ptr<OlderReasonSession> m_session;

  ui::CResListCtrl* m_list = nullptr;
  QComboBox* m_combo = nullptr;
  CReasonEdit* m_edit = nullptr;
  ui::CAutoCompleteDlg* m_pSuggest = nullptr;

  bool m_bFirstSelect = true;
  int m_nDetailRow = -1;

  // The controls where the template puts them, and what a low screen took from the list and the band.
  std::vector<std::pair<QPointer<QWidget>, QRect>> m_templateRects;
  int m_nListCut = 0;
  int m_nBandCut = 0;
  bool m_bFitted = false;

  // Suggestions.
  std::u16string m_strTypedText;
  int m_nOngoingWriteOnDlg = 0;
  int m_nSuggestSel = -1;
  bool m_bSettingText = false;
  int m_nSuggestCount = 0;
};

// The open older result window, or null.
extern CVioDlg* g_pCurVioDlg;

}  // namespace results
