#pragma once
// The standard result window (CVioDlg_2, dialog 361 "점검 결과"): the modal window in which the user
// reviews the findings of one check, gives a reason for each finding that needs one and confirms with
// button 1, or cancels. It works on copies of the caller's findings (its ReasonSession) and replaces
// the caller's findings with them only when the user confirms (IDOK).
//
// The window holds the result grid (1135) and the detail grid (1136), the three check boxes of the
// batch reason (1120), reason code R (1138) and previous reasons (1137), the update check (button 1097
// and status line 1140, as every ResultWindow) and the reason library (1098). It stays on top, centred
// on the screen. The reason rules are the session's; the window hands the user's actions to it and
// shows what it leaves in its controls, cells and events.
//
// Use: construct, set the m_ members, DoModal (IDOK 1 or IDCANCEL 2). User-interface thread only.
#include <QPointer>

#include <memory>
#include <string>

#include "results/rules/StdReasonSession.h"
#include "results/standard/ReasonLibraryHost.h"
#include "results/standard/StdPopupOwner.h"
#include "results/window/ResultWindow.h"
#include "results/window/ResultWindowLayout.h"

class QCheckBox;
class QPushButton;

namespace results {

class CStdPopupBottomGrid;
class CStdPopupTopGrid;
class ServiceOpener;

class CVioDlg_2 : public ResultWindow, public StdPopupOwner, public ReasonListOwner {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 361;
  // Controls, by resource id.
  static constexpr int kOkId = 1;
  static constexpr int kCancelId = 2;
  static constexpr int kUpdateId = 1097;
  static constexpr int kReasonManageId = 1098;
  static constexpr int kBatchId = 1120;
  static constexpr int kPreviousId = 1137;
  static constexpr int kCodeRId = 1138;
  static constexpr int kStatusId = 1140;
  // The window's own timer (its update check has 10001 and 10002).
  static constexpr unsigned TIMER_CLEAR_REASON = 10003;
  static constexpr unsigned kClearReasonMs = 10;
  static constexpr unsigned kClearPauseMs = 100;

  // timers: 10001-10003.
  struct Services : ResultWindowServices {
    plat::TimerSet* gridTimers = nullptr;  // the result grid's blink; null: the grid's own
    ServiceOpener* services = nullptr;     // the detail grid's services; null: the program's
    int ledOnOff = -1;                     // -1: [Option] LEDONOFF
  };

  CVioDlg_2();
  explicit CVioDlg_2(Services services);
  ~CVioDlg_2() override;

  // Places the window and starts its opening tick; DoModal calls it.
  bool OnInitDialog() override;

  // --- Parts (for the host and tests) -------------------------------------------------------------
  StdReasonSession* Session() { return m_session.get(); }
  CStdPopupTopGrid* TopGrid() { return m_top; }
  CStdPopupBottomGrid* DetailGrid() { return m_detail; }
  // The control rectangles recorded at opening (client coordinates).
  const ResultWindowRects& OpeningRects() const { return m_opening; }
  bool Fitted() const { return m_bFitted; }
  // The size and place computed at opening (and after the fit).
  QRect PlacedRect() const { return m_placed; }

  // --- Handlers ------------------------------------------------------------------------------------
  // The window's message handling (what the grids send, what the workers post).
  plat::LParam WindowProc(unsigned id, plat::WParam wParam, plat::LParam lParam) override;
  void OnOK();
  void OnReasonManage();
  void OnTimer(unsigned id) override;

  // StdPopupOwner
  plat::LParam SendMessage(unsigned id, plat::WParam wParam, plat::LParam lParam) override;
  void DisableSendButton() override;
  bool NoReasons() const override { return m_bNoReasons; }
  bool CodeRChecked() const override;
  int FillDetailRecord(DetailRecord* record) override;
  void LeaveTopmost() override;
  // UpdateCheckView
  void SetStatusText(const std::u16string& text) override;
  void RunOpeningWork() override;
  // ReasonListOwner
  void ReloadReasonLists() override;

 protected:
  const ReasonSession* Rules() const override { return m_session.get(); }
  void OnEnding() override;
  void OnEnded() override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct DetailRows {
    std::u16string code;
    std::u16string text;
    bool highlighted = false;
  };

  void BuildControls();
  void PrepareWindow();
  void FitToScreen();
  // Before a rule: the detail grid's reason rows as the user left them; the snapshot to compare with.
  DetailRows ReadDetailIn();
  // After a rule: the events, the cells and the controls the session left.
  void ShowRuleOutcome(const DetailRows& before, bool redrawRows, bool showDetail = true);
  void ShowDetailRow(int row);
  void FillDrugPairs();

  void OnRowChanged(int row, plat::LParam listsReady);
  void OnRowSelected(int row);
  void OnReasonEdited(int row);
  void OnDetailChanged(int row, plat::LParam coded);
  void OnDetailReason(int row);
  void OnClearReason();
  void OnBatchReason(bool checked);
  void OnReasonCodeR(bool checked);
  void OnViewPreviousReasons(bool checked);

  Services m_services;
  std::unique_ptr<ServiceOpener> m_ownServices;
  std::unique_ptr<StdReasonSession> m_session;

  CStdPopupTopGrid* m_top = nullptr;
  CStdPopupBottomGrid* m_detail = nullptr;
  QPushButton* m_btnReasonManage = nullptr;

  ResultWindowRects m_opening;
  QRect m_placed;
  bool m_bFitted = false;
  int m_nClearPhase = 0;
};

// The open standard result window, or null.
extern CVioDlg_2* g_pCurVioDlg2;

}  // namespace results
