#pragma once
// The main frame's component sync: one run brings the reference database, the program, the help
// topics, the server certificate and, when installed, the companion service up to date, one step per
// component on a sync worker of its own in the frame's g_dbThread slot; the drug database runs alone on
// its own command. Each step's outcome goes into g_syncErrors and one record into the sync history
// (log/History.Sync); a run in which a component failed is started again ten minutes later.
//
// Everything here runs on the user-interface thread: the run's state (index, reason, the claim on the
// process-wide sync-running flag) belongs to it. A start asked for on another thread is queued to it.
// Each step's worker posts with a ticket of its own, and every way a step ends takes the worker out of
// the slot first, so a reply, completion or time-out of a step that has ended reaches nothing.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/logs/LogFile.h"
#include "core/settings/ServiceTimeouts.h"
#include "net/updates/SyncClaim.h"
#include "platform/threads/TimerSet.h"
#include "platform/threads/UiPost.h"
#include "shell/frame/FrameParts.h"
#include "shell/frame/WorkerSlot.h"

namespace shell {

class ComponentSync : public SyncDriver {
 public:
  // Component indexes of a run: 0 to 4 in order, or the drug database alone.
  static constexpr int kCompanionIndex = 4;
  static constexpr int kDrugDbIndex = 5;
  // A sync after a failed run.
  static constexpr unsigned kRetryMs = 600000;

  // `timers` are the frame's (TIMER_TIMEOUT_SYNC, TIMER_SCHEDULE_SYNC), `dbThread` its sync worker
  // slot. Made on the user-interface thread; the frame's window (g_hMainWnd) receives the workers'
  // messages.
  ComponentSync(plat::TimerSet& timers, WorkerSlot& dbThread);
  ~ComponentSync() override;
  ComponentSync(const ComponentSync&) = delete;
  ComponentSync& operator=(const ComponentSync&) = delete;

  // Starts a run with the requester's reason (UTF-8): the result of StartSync (16000 when the first
  // step started), 0 while a sync runs. From another thread the start is queued to the user-interface
  // thread: 16000 when queued, 0 while a sync runs, 12007 when there is no window to queue it to.
  int StartSyncUser(const std::string& reason) override;
  // Starts the step of the current index: 16000, 12005 a step still runs, 13001 no 8-character
  // institution code, 12007/12008 the worker cannot be created/resumed, else the connect's error
  // (the run then ends with a retry).
  int StartSync(const std::string& reason);
  // The step's completion callback (WM_DUR_COMPLETE, argument the result code).
  static void SyncStepCallback(plat::LParam result);
  void OnSyncComplete(int result);
  // Ends the run: arms TIMER_SCHEDULE_SYNC when a component 0 to 4 failed, releases the flag.
  void ScheduleRetry(int nError);
  // TIMER_TIMEOUT_SYNC fired.
  void OnSyncTimeout() override;
  // WM_DB_REPLY: the step is alive; its time-out starts over.
  void OnDbReply() override;
  // Every component's last sync outcome back to none (before a scheduled sync).
  void ResetSyncResults() override;
  // Tray command 32805 ("약품DB 동기화"): the drug database alone, or a message while a sync runs.
  void OnSyncDrugDb() override;

  // This driver holds the sync-running flag (a run is going).
  bool IsRunning() const { return m_claim.IsHeld(); }
  int SyncIndex() const { return m_nSyncIndex; }

 private:
  static void QueuedStartCallback(plat::LParam);
  void RunQueuedStarts();
  bool CompanionInstalled() const;

  plat::TimerSet& m_timers;
  WorkerSlot& m_dbThread;
  const std::thread::id m_uiThread;

  net::SyncClaim m_claim;  // g_bSyncRunning, held from the start of a run to its end
  int m_nSyncIndex = 0;
  std::string m_strSyncReason;
  int m_nRequestedSyncIndex = -1;
  bool m_bDrugDbRun = false;
  // The running step: its worker's history record as the connect left it (the worker writes its own
  // while it works, so a time-out never reads that one) and the version it started from.
  core::SLogOne m_stepRecord;
  std::u16string m_stepVersion;
  // The running step's time-outs, taken from the settings when it starts: its connect, and its answer
  // once connected and again at each sign of life.
  core::ServiceTimeouts m_stepTimeouts;

  std::mutex m_queueMutex;  // guards m_queued (any thread)
  std::vector<std::string> m_queued;
};

}  // namespace shell
