#pragma once
// The result grid of the standard result window (host static 1135): a table view over TopGridModel
// with the shared delegate. It loads the rows when the window asks, starts the pop-up worker that
// builds each row's reason codes and applies them when it reports, tells the window of every row
// change and reason edit, blinks the pictures of grade "B" and "C" rows under [Option] LEDONOFF, fits
// its columns to its width, and offers the drug page of a row's drugs from its menu.
//
// Editing follows the cells' tags: a listed code is picked from the code cell's drop list; a reason
// text is typed (a current text cell beside a "T" code opens its editor at once, as a double click or
// a typed character do) or picked from the registered reasons.
#include <QTableView>

#include <array>
#include <memory>
#include <string>

#include "platform/threads/TimerSet.h"
#include "platform/threads/UiPost.h"
#include "results/standard/ColumnFit.h"
#include "results/standard/TopGridModel.h"
#include "results/worker/PopupThread.h"

namespace results {

class CStdPopupBottomGrid;
class ResultGridDelegate;
class StdPopupOwner;

class CStdPopupTopGrid : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kHostId = 1135;
  static constexpr unsigned kBlinkTimerId = 100;
  static constexpr unsigned kBlinkMs = 500;
  static constexpr unsigned kMenuDrugInfo = 1624;
  static constexpr int kHeadingHeight = 30;
  static constexpr int kRowHeight = 30;
  // Worker states.
  static constexpr int kWorkerNever = 0;
  static constexpr int kWorkerStarted = 100;
  static constexpr int kWorkerFailed = 101;

  struct Services {
    plat::TimerSet* timers = nullptr;  // the blink timer; null: a timer set of the grid's own
    std::string localDbPath;           // registered reasons (DUR_AC2)
    std::string refDbPath;             // reason codes (TBDUD201), for the worker
    bool blink = true;                 // [Option] LEDONOFF
  };

  CStdPopupTopGrid(StdReasonSession& session, StdPopupOwner& owner, Services services,
                   QWidget* parent = nullptr);
  ~CStdPopupTopGrid() override;

  TopGridModel& Model() { return *m_model; }
  // The detail grid that a reload of the registered reasons goes on to.
  void SetDetailGrid(CStdPopupBottomGrid* detail) { m_detail = detail; }
  // Where the worker posts its report.
  plat::MessageTarget& Target() { return *m_target; }
  int WorkerState() const { return m_nWorkerState; }
  bool WorkerRunning() const { return m_worker != nullptr; }

  // --- The window's calls ------------------------------------------------------------------------
  void SetRows(int resultCount, int prscClass, std::u16string requestSide);
  // WM_POPUP_LOADROWS, WM_POPUP_RELOADREASONS, WM_POPUP_REDRAWREASON, WM_POPUP_WORKDONE (2).
  plat::LParam OnMessage(unsigned id, plat::WParam wParam, plat::LParam lParam);
  std::u16string GetCellText(int row, int column) const { return m_model->CellText(row, column); }
  void SetReasonCellText(int column, int row, std::u16string text);
  void SetReasonTextCell(int row, std::u16string text, char16_t code);
  void RedrawReasonCells(int row);
  std::u16string GetRegisteredReasonText() const { return m_model->RegisteredReasonText(); }
  // The current row moves to `row` (and the window hears of it).
  void MoveToRow(int row);
  // The menu's command on a cell (1624 "약품조회").
  void OnMenuCommand(unsigned command, int row, int column);
  // WM_CLOSE: the blink stops, the rows and registered reasons go, the worker is ended.
  void CloseGrid();

  const ColumnWidths& StoredWidths() const { return m_widths; }

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Load();
  void StartWorker();
  void OnWorkDone();
  void ReloadReasons();
  void OnTimer(unsigned id);
  void FitColumns();
  void OnPicked(const QPersistentModelIndex& index, const QString& text);
  void OnEdited(const QPersistentModelIndex& index, const QString& text);

  StdReasonSession& m_session;
  StdPopupOwner& m_owner;
  Services m_services;
  std::unique_ptr<plat::TimerSet> m_ownTimers;
  plat::TimerSet* m_timers;
  std::unique_ptr<plat::UiWindow> m_target;
  TopGridModel* m_model;
  ResultGridDelegate* m_delegate;
  CStdPopupBottomGrid* m_detail = nullptr;
  std::unique_ptr<plat::Worker<CPopupThread>> m_worker;
  int m_nWorkerState = kWorkerNever;
  ColumnWidths m_widths = kTopGridWidths;
  bool m_bLoading = false;
};

}  // namespace results
