#pragma once
// What both result windows (the standard CVioDlg_2 and the older CVioDlg) are alike in: the inputs the
// caller sets before DoModal, the update check (button 1097 and the status line, UpdateCheckMachine)
// with its timers and posted messages, and the end sequence: however the window ends (button 1 or 2,
// Escape, the close box, destruction) it ends once, and the update check's workers and claim end
// with it. Each window builds its own controls (it sets m_btnUpdate and m_status) and reason session.
//
// User-interface thread only.
#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "check/hosts/ReasonPrompt.h"
#include "check/hosts/ResultWindowHost.h"
#include "check/records/CheckResults.h"
#include "platform/threads/TimerSet.h"
#include "platform/threads/UiPost.h"
#include "platform/time/Clock.h"
#include "results/rules/ReasonSession.h"
#include "results/rules/ResultWindowFlavour.h"
#include "results/updatecheck/UpdateCheckMachine.h"
#include "results/window/ResultWindowLayout.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace results {

// What a result window uses besides its inputs; tests put their own in.
struct ResultWindowServices {
  plat::TimerSet* timers = nullptr;       // 10001 and 10002 (and the window's own); null: the window's own
  UpdateWorker* updateWorker = nullptr;   // null: a pop-up worker of the window's own
  check::ReasonPrompt* prompt = nullptr;  // null: the installed prompt
  const plat::Clock* clock = nullptr;     // null: the system clock
  std::string localDbPath;                // empty: from the settings
  std::string refDbPath;                  // empty: from the settings
  std::u16string supportTel;              // empty: [Option] SupportTel
};

class ResultWindow : public QDialog, public UpdateCheckView {
  Q_OBJECT
 public:
  // DoModal's results.
  static constexpr int IDOK = 1;
  static constexpr int IDCANCEL = 2;

  ~ResultWindow() override;

  // --- Inputs (set before DoModal) --------------------------------------------------------------
  check::C점검결과모음* m_pRequestResults = nullptr;  // not owned; null counts as no findings
  int32_t m_nPrscClass = 0;
  std::u16string m_strJuminNo;
  std::u16string m_strLicenceNo;
  bool m_bNoReasons = false;
  bool m_bConfirmOnly = false;
  bool m_bHideCancel = false;
  bool m_bPregnant = false;
  std::u16string m_strRequestKind;  // "M" or "P"

  // The inputs from the check's request. The cancel button always shows: no request asks to hide it.
  void SetInputs(const check::ResultWindowRequest& request);

  // The frame a window manager usually puts around a window of this style: its title bar and a
  // sub-window's border.
  static QMargins UsualFrame(const QWidget& window);

  // Opens the window (OnInitDialog) unless opened already and runs it: IDOK or IDCANCEL.
  int DoModal();
  virtual bool OnInitDialog() = 0;

  UpdateCheckMachine* UpdateCheck() { return m_machine.get(); }
  // A control by its resource id.
  QWidget* Control(int id) const;
  // The support line painted near the bottom: the help desk's telephone number after its label, or
  // nothing when [Option] SupportTel is empty.
  std::u16string SupportText() const;

  // The update check's timers and the messages posted to the window.
  virtual void OnTimer(unsigned id) = 0;
  virtual plat::LParam WindowProc(unsigned id, plat::WParam wParam, plat::LParam lParam) = 0;

  // UpdateCheckView
  void SetStatusText(const std::u16string& text) override;
  void EnableUpdateButton(bool enable) override;
  bool HasResults() const override;

 protected:
  ResultWindow(int templateId, ResultWindowFlavour flavour, const ResultWindowServices& services);

  // What the caller set, as the reason rules take it, and what they use besides.
  ReasonSessionInputs SessionInputs() const;
  ReasonSession::Services SessionServices() const;
  // The window's reason rules, once opened.
  virtual const ReasonSession* Rules() const = 0;

  // Button 1 and the three reason boxes as the rules left them.
  void ApplyReasonControls();

  // Where the window goes with a client area of `wanted` on its screen (PlaceOnScreen): the screen's
  // available area, the window manager's frame once it has framed the window, and the usual frame.
  ScreenPlace PlaceOnItsScreen(QSize wanted) const;
  // Whether the window with its frame (as far as the window manager has told it) lies inside its
  // screen's available area.
  bool FitsItsScreen() const;

  // Ends the window once: OnEnding, the update check's workers and claim, OnEnded.
  void EndWindow();
  // The window's own parts that end before the update check, and after it.
  virtual void OnEnding() {}
  virtual void OnEnded() {}
  void done(int result) override;
  void closeEvent(QCloseEvent* event) override;

  // The members the two windows had each, under their names.
  std::unique_ptr<plat::TimerSet> m_ownTimers;
  plat::TimerSet* m_timers;
  std::unique_ptr<plat::UiWindow> m_target;
  std::unique_ptr<UpdateWorker> m_ownWorker;
  std::unique_ptr<UpdateCheckMachine> m_machine;
  check::ReasonPrompt* m_prompt;
  const plat::Clock* m_clock;
  std::string m_localDb;
  std::string m_refDb;
  std::u16string m_strSupportTel;
  // The controls both windows have, made by each window.
  QPushButton* m_btnOk = nullptr;
  QPushButton* m_btnCancel = nullptr;
  QPushButton* m_btnUpdate = nullptr;
  QLabel* m_status = nullptr;
  QCheckBox* m_chkBatch = nullptr;
  QCheckBox* m_chkCodeR = nullptr;
  QCheckBox* m_chkPrevious = nullptr;
  bool m_bSendRefused = false;  // a grade "C" finding: button 1 stays disabled
  bool m_bInitialised = false;
  bool m_bEnded = false;
};

}  // namespace results
