#pragma once
// The manual sync run of the sync-history window, without the window: the chosen components one after
// another, each a step on a worker of its own with an inactivity time-out, each step's record appended
// to the sync history; a step that cannot connect stops the run with a message. The window lists the
// history and chooses the components; its host interface arms the step's timer and learns when a
// step's record is in.
//
// Everything runs on the user-interface thread. The run holds the process-wide sync-running flag from
// the start of each step to its end, and nothing a step that has ended posts reaches it.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/logs/LogFile.h"
#include "net/updates/DbThread.h"
#include "net/updates/SyncClaim.h"

namespace shell {

// One component step's worker, as the run drives it.
class HistorySyncStep {
 public:
  virtual ~HistorySyncStep() = default;
  // Makes the worker, starts it with `start` and the tag "STDDLG" and connects it within
  // `connectTimeout`: 0 when connected, core::rc::kThreadCreateFailed (not made), kThreadResumeFailed
  // (not resumed) or kConnectFailed.
  virtual int Start(const net::SStartDll& start, const std::string& reason,
                    std::chrono::milliseconds connectTimeout) = 0;
  // Asks the connected worker for the component's version (and what follows).
  virtual void CheckVersion(int index) = 0;
  virtual bool IsRunning() const = 0;
  // The worker's history record.
  virtual core::SLogOne Record() const = 0;
  // Tells the worker to quit and forgets it; nothing it posts reaches the window any more.
  virtual void Quit() = 0;
};

// The real step on net::CDbThread.
std::unique_ptr<HistorySyncStep> MakeDbThreadStep();

struct CSyncTask {
  std::u16string name;
  int index = 8;
  int done = 0;
  int spare = 0;
};

// What the run asks of the window that shows it.
class ManualSyncHost {
 public:
  virtual ~ManualSyncHost() = default;
  // (Re)arms the running step's inactivity time-out, or stops it.
  virtual void ArmStepTimer(int ms) = 0;
  virtual void StopStepTimer() = 0;
  // A step has ended and its record is in the history.
  virtual void StepRecorded() = 0;
  // The window is going: no further step starts.
  virtual bool Going() const = 0;
};

class ManualSyncRun {
 public:
  static constexpr int kStepTimeoutMs = 10000;
  static constexpr char kStartReason[] = "기준DB이력조회화면";

  // `history`: the sync history; `owner`: receives the steps' WM_DB_COMPLETE and WM_DB_PROGRESS.
  ManualSyncRun(core::CLogFile& history, std::unique_ptr<HistorySyncStep> step, plat::MessageTarget& owner,
                ManualSyncHost& host);
  ~ManualSyncRun();
  ManualSyncRun(const ManualSyncRun&) = delete;
  ManualSyncRun& operator=(const ManualSyncRun&) = delete;

  // Tasks for the names that are components 0-5, in the given order.
  void BuildTasks(const std::vector<std::u16string>& names);
  // Starts the first task, if any.
  void Start();
  // Starts one task's step: 0 when its version check is under way, else its failure (the task is done).
  int StartSyncFile(const std::string& reason, const CSyncTask& task);
  // The owner window's step messages (WM_DB_COMPLETE, WM_DB_PROGRESS).
  void OnStepMessage(unsigned id, plat::LParam lParam);
  void OnSyncFileComplete(int result);
  // The host's step timer fired.
  void OnStepTimeout();

  const std::vector<CSyncTask>& Tasks() const { return m_tasks; }
  void ClearTasks() { m_tasks.clear(); }
  bool IsSyncing() const { return m_syncing; }
  // What the run brought that needs the program started again.
  bool ProgramUpdated() const { return m_programUpdated; }
  bool ServiceUpdated() const { return m_serviceUpdated; }
  bool LibraryUpdated() const { return m_libraryUpdated; }

 private:
  void FinishStep(const core::SLogOne& record);
  void MarkDone();
  void StartNextTask();
  void EndSyncing();

  core::CLogFile& m_history;
  std::unique_ptr<HistorySyncStep> m_step;
  plat::MessageTarget& m_owner;
  ManualSyncHost& m_host;
  std::vector<CSyncTask> m_tasks;
  net::SyncClaim m_claim;
  bool m_syncing = false;
  int m_index = 0;
  std::u16string m_key;
  std::u16string m_version;
  bool m_programUpdated = false;
  bool m_serviceUpdated = false;
  bool m_libraryUpdated = false;
};

}  // namespace shell
