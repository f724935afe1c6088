#pragma once
// The diagnosis page ("진단"): seven rows, one button that runs the diagnosis on the diagnosis thread,
// and the explanation of a clicked row. Closing the page during a run cancels the run and waits (with a
// bound) for the thread to end; what the run would still post is dropped.
#include <array>
#include <functional>
#include <optional>

#include "diagnosis/CheckMessages.h"
#include "diagnosis/CheckWorker.h"
#include "diagnosis/DiagSettings.h"
#include "diagnosis/ui/DialogPage.h"
#include "diagnosis/ui/ReportList.h"
#include "diagnosis/ui/UiServices.h"
#include "platform/threads/UiPost.h"

class QPlainTextEdit;
class QPushButton;

namespace diag {

class CDURCheckDlg : public DialogPage {
 public:
  // Loads the settings for a run; none when the installation is gone (the loader has then reported it
  // and closed the program).
  using SettingsLoader = std::function<std::optional<CDiagSettings>()>;

  CDURCheckDlg(DiagServices& services, SettingsLoader loadSettings, QWidget* parent);
  ~CDURCheckDlg() override;

  // Runs the error list for row 4 (a modal CErrorListDlg unless replaced).
  void SetErrorListRunner(std::function<void()> run) { m_runErrorList = std::move(run); }

  // Button "진단하기".
  void OnBnClickedCheck();
  // A click on a row (-1: no row).
  void OnNMClickList(int row);
  // Ends a running diagnosis: its messages are dropped, its connect test ends, the thread is joined
  // within the worker's bound. True when the thread has ended.
  bool StopDiagnosis();

  ReportList* List() const { return m_listCheck; }
  QPlainTextEdit* HelpText() const { return m_editHelp; }
  QPushButton* CheckButton() const { return m_btnCheck; }
  bool IsDiagnosisRunning() const { return m_worker.IsRunning(); }

 private:
  plat::LParam OnWorkerMessage(unsigned id, plat::WParam wParam, plat::LParam lParam);

  DiagServices& m_services;
  SettingsLoader m_loadSettings;
  std::function<void()> m_runErrorList;
  ReportList* m_listCheck;
  QPushButton* m_btnCheck;
  QPlainTextEdit* m_editHelp;
  std::array<int, kCheckRows> m_nCheckResult{};
  std::string m_installFolder;  // of the last run
  plat::UiWindow m_window;
  plat::PostTicket m_ticket;
  plat::Worker<CheckWorker>
      m_worker;  // after m_window: the thread ends before the window it posts to goes away
};

}  // namespace diag
