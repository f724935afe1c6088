#pragma once
// The program-update check of a result window: button 1097 "Update check", the status line, the tick
// timer 10002 and the time-out timer 10001, as one state machine shared by the standard window
// (CVioDlg_2, status line 1140) and the older one (CVioDlg, status line 1143). The work runs on the
// window's pop-up worker and the sync thread it starts; they report with window messages that the
// window hands to OnMessage. Everything here runs on the user-interface thread.
//
// States (m_nUpdateState):
//   0 opened; the first tick stops the tick, goes to 1, runs the standard window's opening work (which
//     may wait in a box) and shows the last sync of the program
//   1 idle; a tick stops the tick timer and enables 1097
//   2 check requested          3 the sync server answered, download running
//   4 timed out (-> 1)         5 the sync thread finished; each tick shows its result (-> 6 or 7)
//   6 finished (-> 1)          7 a new version was installed; 1097 stays disabled
//
// A check holds the process-wide sync claim from its start on the worker until it ends: by
// completion, by failure reported by the worker, by its time-out, or by the end of the window. Every
// end of the window runs Shutdown, which leaves no worker, no claim and no message of the check behind.
#include <string>

#include "platform/threads/TimerSet.h"
#include "platform/threads/UiPost.h"
#include "results/rules/ResultWindowFlavour.h"

namespace results {

// What the check shows on its window and reads from it.
class UpdateCheckView {
 public:
  virtual ~UpdateCheckView() = default;
  // The status line (1140 or 1143).
  virtual void SetStatusText(const std::u16string& text) = 0;
  // Button 1097.
  virtual void EnableUpdateButton(bool enable) = 0;
  // True when the window holds results (the check needs the institution of a check).
  virtual bool HasResults() const = 0;
  // The standard window's opening work, run once at its first tick before the last sync result is shown;
  // the tick is stopped while it runs, so a box it shows may wait for the user.
  virtual void RunOpeningWork() {}
};

// The workers of one update check (the pop-up worker and the sync thread it starts).
class UpdateWorker {
 public:
  virtual ~UpdateWorker() = default;
  // Creates the pop-up worker, starts it and gives it the update job, whose completion reaches the
  // window as WM_DB_COMPLETE with `callback`. False when the worker could not be started; nothing is
  // left running then.
  virtual bool Start(plat::CompletionFn callback) = 0;
  // Ends the check: the workers are stopped and joined with the bounded wait, the check's sync claim
  // is released and nothing the check posted reaches the window any more. Nothing when none runs.
  virtual void Stop() = 0;
  // True from a successful Start until Stop.
  virtual bool IsRunning() const = 0;
  // The code with which the worker's start of the sync ended (0 started, 12007 another sync runs,
  // ...); 0 before the worker has tried.
  virtual int StartCode() const = 0;
};

class UpdateCheckMachine {
 public:
  static constexpr unsigned TIMER_TIMEOUT_UPDATE = 10001;
  static constexpr unsigned TIMER_UPDATE_TICK = 10002;
  static constexpr unsigned kTimeoutMs = 100000;
  static constexpr unsigned kCheckTickMs = 1000;

  enum UpdateState {
    kOpened = 0,
    kIdle = 1,
    kRequested = 2,
    kDownloading = 3,
    kTimedOut = 4,
    kFinished = 5,
    kDone = 6,
    kInstalled = 7
  };

  // The window's timers, view and worker outlive the machine.
  UpdateCheckMachine(ResultWindowFlavour flavour, plat::TimerSet& timers, UpdateCheckView& view,
                     UpdateWorker& worker);
  ~UpdateCheckMachine();
  UpdateCheckMachine(const UpdateCheckMachine&) = delete;
  UpdateCheckMachine& operator=(const UpdateCheckMachine&) = delete;

  // The window opens: state 0 and the tick timer (100 ms standard, 50 ms older); this becomes the open
  // window of its flavour, whose completion callback the check's sync thread names.
  void Open();
  // Every end of the window (buttons 1 and 2, Escape, the close box): both timers killed, the check's
  // workers stopped and its claim released; the window is no longer the open one. Safe to repeat.
  void Shutdown();

  // Button 1097.
  void OnUpdateCheck();
  // A timer of the window fired; false when the id is not one of the two.
  bool OnTimer(unsigned id);
  // The check's window messages (WM_DB_ALIVE, WM_DB_PROGRESS, WM_DB_COMPLETE, WM_POPUP_WORKDONE with
  // wParam 1); false for any other message.
  bool OnMessage(unsigned id, plat::WParam wParam, plat::LParam lParam);

  void OnDbAlive();
  void OnDbProgress();
  void OnDbComplete(plat::WParam callback, plat::LParam result);
  void OnWorkDone(plat::WParam wParam, plat::LParam lParam);
  // The completion callback's work on the open window (the result code is not used).
  void OnUpdateFinished(int result);
  // The last sync of the program at opening: the status text; 7 when a new version waits for a
  // restart, else 8.
  int ShowLastUpdateResult();
  // The check's result (state 5): the status text and state 6 or 7, or state 5 again while the
  // offered version is not known yet.
  void ShowUpdateResult();

  int State() const { return m_nUpdateState; }
  ResultWindowFlavour Flavour() const { return m_flavour; }

  // The completion callback that a check of a window of `flavour` gives its sync thread: it runs
  // OnUpdateFinished on the open window of that flavour, if any.
  static plat::CompletionFn UpdateFinishedCallback(ResultWindowFlavour flavour);

 private:
  void SetTickTimer(unsigned ms);
  void OnUpdateTick();
  void OnUpdateTimeout();
  void SetStatusText(const std::u16string& text) { m_view.SetStatusText(text); }
  // Current and new version of the program's last sync outcome, trimmed as the window flavour does.
  struct ProgramOutcome {
    int status;
    std::u16string current;
    std::u16string offered;
  };
  ProgramOutcome ReadOutcome() const;

  const ResultWindowFlavour m_flavour;
  plat::TimerSet& m_timers;
  UpdateCheckView& m_view;
  UpdateWorker& m_worker;
  int m_nUpdateState = kOpened;
  unsigned m_nTickMs = 0;  // the tick timer's period
};

}  // namespace results
