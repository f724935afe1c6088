#pragma once
// The history window (dialog 316) in its two forms: "동기화 이력조회" (the records of History.Sync, with
// "동기화시작") and "자료전송 이력조회" (History.Resend). It lists the records of a period, newest first,
// and in the sync form starts a sync by hand (ManualSyncRun): the chosen components one after another,
// each on a sync worker of its own with a 10-second inactivity time-out, the list queried again after
// each.
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "core/logs/LogFile.h"
#include "platform/threads/UiPost.h"
#include "shell/tools/ManualSyncRun.h"
#include "ui/controls/DeleteWhenIdle.h"

class QCheckBox;
class QDateEdit;
class QPushButton;

namespace ui {
class CExListCtrl;
}  // namespace ui

namespace shell {

class CSyncDlg;

class CDbDlg : public QDialog, private ManualSyncHost {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 316;
  static constexpr unsigned kStepTimer = 100001;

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
  void BuildTasks(const std::vector<std::u16string>& names) { m_run.BuildTasks(names); }
  void OnStepTimeout();
  // The window's messages (WM_DB_COMPLETE, WM_DB_PROGRESS).
  plat::LParam WindowProc(unsigned id, plat::WParam wParam, plat::LParam lParam);

  ui::CExListCtrl& List() const { return *m_pList; }
  QDateEdit& FromDate() const { return *m_pFrom; }
  QDateEdit& ToDate() const { return *m_pTo; }
  QPushButton& StartButton() const { return *m_pStart; }
  plat::MessageTarget& Window() { return *m_window; }
  const std::vector<CSyncTask>& Tasks() const { return m_run.Tasks(); }
  bool IsSyncing() const { return m_run.IsSyncing(); }
  bool StepTimerArmed() const;

  bool m_bAllDates = false;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  // Escape closes as the close box does (refused while a sync runs).
  void reject() override { close(); }

 private:
  void ClearList();
  void ShowRecord(const core::SLogOne& record);
  bool ConfirmClose();
  // The run's host.
  void ArmStepTimer(int ms) override;
  void StopStepTimer() override;
  void StepRecorded() override { OnQuery(); }
  bool Going() const override { return m_deletion.Requested(); }

  CDbDlg** m_ppOwner;
  core::CLogFile& m_history;
  bool m_bSyncForm;
  std::unique_ptr<plat::UiWindow> m_window;
  std::unique_ptr<class QTimer> m_stepTimer;
  std::vector<std::unique_ptr<core::SLogOne>> m_rowRecords;

  ui::CExListCtrl* m_pList = nullptr;
  QDateEdit* m_pFrom = nullptr;
  QDateEdit* m_pTo = nullptr;
  QCheckBox* m_pAll = nullptr;
  QPushButton* m_pStart = nullptr;
  QPointer<CSyncDlg> m_pChooser;  // while "동기화시작" runs it
  ui::DeleteWhenIdle m_deletion{*this};
  ManualSyncRun m_run;  // last: made after the window it posts to, gone before it
};

}  // namespace shell
