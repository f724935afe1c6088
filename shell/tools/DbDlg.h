#pragma once
// The history window (dialog 316) in its two forms: "동기화 이력조회" (the records of History.Sync, with
// "동기화시작") and "자료전송 이력조회" (History.Resend). It lists the records of a period, newest first,
// and in the sync form starts a sync by hand: the chosen components one after another, each on a sync
// worker of its own with a 10-second inactivity time-out, the list queried again after each.
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "core/LogFile.h"
#include "net/DbThread.h"
#include "net/SyncClaim.h"
#include "platform/UiPost.h"
#include "ui/controls/DeleteWhenIdle.h"

class QCheckBox;
class QDateEdit;
class QPushButton;

namespace ui {
class CExListCtrl;
}  // namespace ui

namespace shell {

class CSyncDlg;

// One component step's worker, as the window drives it.
class HistorySyncStep {
 public:
  virtual ~HistorySyncStep() = default;
  // Makes the worker, prepares it with `start` and the tag "STDDLG", resumes and connects it: 0 when
  // connected, 12007 (not made), 12008 (not resumed) or 12001 (connection failed).
  virtual int Start(const net::SStartDll& start, const std::string& reason, int connectTimeoutMs) = 0;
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

class CDbDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 316;
  static constexpr unsigned kStepTimer = 100001;
  static constexpr int kStepTimeoutMs = 10000;
  static constexpr char kStartReason[] = "기준DB이력조회화면";

  // `ppOwner`: the opener's pointer, cleared when the window goes. `history`: the history file.
  CDbDlg(CDbDlg** ppOwner, core::CLogFile& history, bool syncForm,
         std::unique_ptr<HistorySyncStep> step = MakeDbThreadStep());
  ~CDbDlg() override;

  bool OnInitDialog();
  // WM_DESTROY: the window goes without asking (the program ends); an open chooser is cancelled, and
  // the window is deleted once its own handlers have returned (one may be waiting in a message box).
  void Destroy();
  bool Destroying() const { return m_deletion.Requested(); }
  void OnQuery();      // 1077 "조회"
  void OnDeleteAll();  // 1078 "전체 삭제"
  void OnStartSync();  // 1079 "동기화시작"
  void OnAllDates();   // 1076 "전체"

  // Fills the chooser's groups (version and status) before it runs.
  void FillSyncGroups(CSyncDlg& chooser) const;
  // The chooser; true after OK with the chosen names. Virtual so that tests choose without a window.
  virtual bool RunChooser(CSyncDlg& chooser);
  // Tasks for the names that are components 0-5, in the given order.
  void BuildTasks(const std::vector<std::u16string>& names);
  int StartSyncFile(const std::string& reason, const CSyncTask& task);
  void OnSyncFileComplete(int result);
  void OnStepTimeout();
  // The window's messages (WM_DB_COMPLETE, WM_DB_PROGRESS).
  plat::LParam WindowProc(unsigned id, plat::WParam wParam, plat::LParam lParam);

  ui::CExListCtrl& List() const { return *m_pList; }
  QDateEdit& FromDate() const { return *m_pFrom; }
  QDateEdit& ToDate() const { return *m_pTo; }
  QPushButton& StartButton() const { return *m_pStart; }
  plat::MessageTarget& Window() { return *m_window; }
  const std::vector<CSyncTask>& Tasks() const { return m_tasks; }
  bool IsSyncing() const { return m_bSyncing; }
  bool StepTimerArmed() const;

  bool m_bAllDates = false;
  bool m_bProgramUpdated = false;
  bool m_bServiceUpdated = false;
  bool m_bLibraryUpdated = false;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  // Escape closes as the close box does (refused while a sync runs).
  void reject() override { close(); }

 private:
  void ClearList();
  void ShowRecord(const core::SLogOne& record);
  void FinishStep(const core::SLogOne& record);
  void StartNextTask();
  void EndSyncing();
  bool ConfirmClose();

  CDbDlg** m_ppOwner;
  core::CLogFile& m_history;
  bool m_bSyncForm;
  std::unique_ptr<HistorySyncStep> m_step;
  std::unique_ptr<plat::UiWindow> m_window;
  std::unique_ptr<class QTimer> m_stepTimer;
  std::vector<CSyncTask> m_tasks;
  std::vector<std::unique_ptr<core::SLogOne>> m_rowRecords;
  net::SyncClaim m_claim;
  bool m_bSyncing = false;
  int m_nIndex = 0;
  std::u16string m_strKey;
  std::u16string m_strVersion;
  std::string m_strReason;

  ui::CExListCtrl* m_pList = nullptr;
  QDateEdit* m_pFrom = nullptr;
  QDateEdit* m_pTo = nullptr;
  QCheckBox* m_pAll = nullptr;
  QPushButton* m_pStart = nullptr;
  QPointer<CSyncDlg> m_pChooser;  // while "동기화시작" runs it
  ui::DeleteWhenIdle m_deletion{*this};
};

}  // namespace shell
