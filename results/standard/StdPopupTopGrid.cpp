/*
 * Drives the result grid of the standard result window. The window's messages reach OnMessage
 * through a UiWindow target, and the worker is given the same target as its owner. Load builds the
 * model's rows, disables sending when grade "C" rows exist, may start the blink timer and the
 * worker, and makes row 0 current. OnWorkDone applies the worker's reason lists and reports the
 * row again with lParam 1. Row changes, picks and typed texts go to the owner as sent messages,
 * while edit() decides per cell tag and trigger whether an editor opens. CloseGrid, also run by
 * the destructor, kills the timer and ends the worker.
 */
#include "results/standard/StdPopupTopGrid.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include "platform/text/Text.h"
#include "results/rules/ReasonSessionText.h"
#include "results/standard/ReasonLibraryHost.h"
#include "results/standard/StdPopupBottomGrid.h"
#include "results/standard/StdPopupMessages.h"
#include "results/standard/StdPopupOwner.h"
#include "results/window/GridRoles.h"
#include "results/window/ResultGridDelegate.h"
#include "ui/messages/MessageSink.h"
#include "ui/messages/QtText.h"

namespace results {

using ui::FromQString;
using ui::ToQString;

namespace {

constexpr char16_t kMenuHint[] = u"해당 약품명 위에서 메뉴를 선택해주세요.";
constexpr char16_t kMenuDrugInfoText[] = u"약품조회";

}  // namespace

CStdPopupTopGrid::CStdPopupTopGrid(StdReasonSession& session, StdPopupOwner& owner, Services services,
                                   QWidget* parent)
    : QTableView(parent), m_session(session), m_owner(owner), m_services(std::move(services)) {
  setObjectName(QString::number(kHostId));
  // Without a timer set from the services, the grid makes and owns one. m_timers points at
  // whichever set is used, so every SetTimer and KillTimer goes through that one pointer.
  if (m_services.timers == nullptr)
    m_ownTimers = std::make_unique<plat::QtTimerSet>();
  m_timers = m_services.timers != nullptr ? m_services.timers : m_ownTimers.get();
  // OnTimer ignores ids other than kBlinkTimerId.
  m_timers->SetHandler([this](unsigned id) { OnTimer(id); });
  // Messages delivered to this target are handled by OnMessage. StartWorker hands it to the worker
  // as owner, so the worker's report arrives here too.
  m_target = std::make_unique<plat::UiWindow>(
      [this](unsigned id, plat::WParam w, plat::LParam l) { return OnMessage(id, w, l); });

  // The model and delegate take the view as their QObject parent, so Qt deletes them with the
  // grid.
  m_model = new TopGridModel(session, this);
  m_delegate = new ResultGridDelegate(this);
  setModel(m_model);
  setItemDelegate(m_delegate);
  // The picked signal's int argument is dropped; only the index and the chosen text are used.
  connect(m_delegate, &ResultGridDelegate::picked, this,
          [this](const QPersistentModelIndex& index, int, const QString& text) { OnPicked(index, text); });
  connect(m_delegate, &ResultGridDelegate::edited, this, &CStdPopupTopGrid::OnEdited);

  // No side heading; a 30-pixel top heading; whole rows selected, the current one coloured by the
  // model.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  horizontalHeader()->setFixedHeight(kHeadingHeight);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setFont(GridFont(12, 900));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // CurrentChanged lets a cell try to open its editor as soon as it becomes current; edit() below
  // narrows which cells actually open one.
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
  // Tab leaves the grid for the window's next control; the arrows move between the cells.
  setTabKeyNavigation(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The last column leaves the vertical scroll bar 15 pixels.
  verticalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 15px; }"));
  setContextMenuPolicy(Qt::DefaultContextMenu);
  // The stored widths are the starting point; FitColumns recomputes the shown widths on load and
  // on every resize.
  for (int i = 0; i < TopGridModel::kColumns; ++i)
    setColumnWidth(i, m_widths[static_cast<size_t>(i)]);
}

CStdPopupTopGrid::~CStdPopupTopGrid() {
  // Ending the worker and killing the blink timer here happens before the child model and the
  // owned target are destroyed.
  CloseGrid();
}

// --- The window's calls ----------------------------------------------------------------------------

void CStdPopupTopGrid::SetRows(int resultCount, int prscClass, std::u16string requestSide) {
  m_model->SetRows(resultCount, prscClass, std::move(requestSide));
}

plat::LParam CStdPopupTopGrid::OnMessage(unsigned id, plat::WParam wParam, plat::LParam lParam) {
  switch (id) {
    case WM_POPUP_LOADROWS:
      Load();
      break;
    case WM_POPUP_RELOADREASONS:
      ReloadReasons();
      break;
    case WM_POPUP_REDRAWREASON:
      // A positive lParam redraws only the row given in wParam. Zero (or less) redraws every row's
      // reason cells. In both cases the viewport repaints.
      if (lParam > 0)
        RedrawReasonCells(static_cast<int>(wParam));
      else
        m_model->RedrawAllReasonCells();
      viewport()->update();
      break;
    case WM_POPUP_WORKDONE:
      // Only the reasons report is acted on; any other WM_POPUP_WORKDONE wParam is dropped.
      if (wParam == kWorkDoneReasons)
        OnWorkDone();
      break;
    default:
      break;
  }
  // Every message, handled or not, returns 0.
  return 0;
}

void CStdPopupTopGrid::SetReasonCellText(int column, int row, std::u16string text) {
  m_model->SetReasonCellText(column, row, std::move(text));
}

void CStdPopupTopGrid::SetReasonTextCell(int row, std::u16string text, char16_t code) {
  m_model->SetReasonTextCell(row, std::move(text), code);
}

void CStdPopupTopGrid::RedrawReasonCells(int row) {
  m_model->RedrawReasonCells(row);
}

void CStdPopupTopGrid::MoveToRow(int row) {
  // Out-of-range rows are ignored; with 5 rows, row 5 or -1 does nothing. Otherwise
  // setCurrentIndex reaches currentChanged, which sends WM_POPUP_ROWCHANGED.
  if (row < 0 || row >= m_model->RowCount())
    return;
  setCurrentIndex(m_model->index(row, 0));
  scrollTo(m_model->index(row, 0));
}

// --- Loading -------------------------------------------------------------------------------------

void CStdPopupTopGrid::Load() {
  m_model->LoadRegisteredReasons(m_services.localDbPath);
  m_model->BuildRows();
  FitColumns();
  // A single grade "C" row is enough to disable the send button. Blinking needs both the LEDONOFF
  // option and at least one "B" or "C" row.
  if (!m_model->GradeCRows().empty())
    m_owner.DisableSendButton();
  if (m_services.blink && (!m_model->GradeBRows().empty() || !m_model->GradeCRows().empty()))
    m_timers->SetTimer(kBlinkTimerId, kBlinkMs);
  // With no rows there is no worker, no current row and no WM_POPUP_ROWCHANGED message.
  if (m_model->RowCount() == 0)
    return;

  StartWorker();
  // Row 0 becomes current without a message of its own: the load tells the window once.
  m_bLoading = true;
  selectionModel()->setCurrentIndex(m_model->index(0, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_bLoading = false;
  m_model->SetCurrentRow(0);
  m_owner.SendMessage(WM_POPUP_ROWCHANGED, 0, 0);
}

void CStdPopupTopGrid::StartWorker() {
  // Once started, the state stays kWorkerStarted, so a later load starts no second worker. After a
  // failed start (kWorkerFailed), a later load tries again.
  if (m_nWorkerState == kWorkerStarted || m_worker)
    return;
  m_nWorkerState = kWorkerStarted;
  // The worker gets a vector of row values taken from the session, together with the prescription
  // class, both owner flags and the reference database path.
  std::vector<ResultRow> rows;
  for (int i = 0; i < m_model->RowCount(); ++i)
    rows.push_back(m_session.CopyRow(i));
  auto worker = std::make_unique<plat::Worker<CPopupThread>>();
  worker->SetOwner(m_target.get());
  worker->SetReasonRequest(MakeReasonFillRequest(rows, m_model->PrscClass(), m_owner.NoReasons(),
                                                 m_owner.CodeRChecked(), m_services.refDbPath));
  // If the thread cannot resume, the worker is discarded and no lists ever arrive, so the window
  // never receives a ROWCHANGED with lParam 1.
  if (!worker->Resume()) {
    m_nWorkerState = kWorkerFailed;
    return;
  }
  // The request is set before Resume, and the fill message is posted after it. m_worker is
  // assigned only on success, so WorkerRunning stays false after a failure.
  worker->PostThreadMessage(TM_POPUP_FILLREASONS);
  m_worker = std::move(worker);
}

void CStdPopupTopGrid::OnWorkDone() {
  // A report that arrives while no worker is held is ignored.
  if (!m_worker)
    return;
  const ReasonFillResult lists = m_worker->TakeReasonResult();
  m_model->ApplyWorkerLists(lists);
  m_model->SetCurrentRow(m_model->CurrentRow());
  EndPopupThread(m_worker);
  // The lists are ready for the row the user is on (row 0 unless the user has moved since the load).
  const int row = std::max(m_model->CurrentRow(), 0);
  m_owner.SendMessage(WM_POPUP_ROWCHANGED, static_cast<plat::WParam>(row), 1);
}

void CStdPopupTopGrid::ReloadReasons() {
  m_model->LoadRegisteredReasons(m_services.localDbPath);
  m_model->ReloadReasonTextCells();
  // The detail grid is told only if SetDetailGrid gave one; null means the reload stops at this
  // grid.
  if (m_detail != nullptr)
    m_detail->OnReloadReasons();
}

void CStdPopupTopGrid::OnTimer(unsigned id) {
  if (id != kBlinkTimerId)
    return;
  // The timer is set again only while Blink() returns true, so blinking ends without a KillTimer
  // once it returns false.
  if (m_model->Blink())
    m_timers->SetTimer(kBlinkTimerId, kBlinkMs);
}

void CStdPopupTopGrid::CloseGrid() {
  m_timers->KillTimer(kBlinkTimerId);
  m_model->StopBlinking();
  if (m_worker)
    EndPopupThread(m_worker);
}

// --- Layout --------------------------------------------------------------------------------------

void CStdPopupTopGrid::FitColumns() {
  // The client width excludes both frame borders; a width of 800 with a 1-pixel frame leaves 798.
  // Negative fitted widths are shown as 0.
  const int client = width() - 2 * frameWidth();
  const ColumnWidths shown = FitTopGrid(m_widths, client, m_model->RowCount());
  for (int i = 0; i < TopGridModel::kColumns; ++i)
    setColumnWidth(i, std::max(shown[static_cast<size_t>(i)], 0));
}

void CStdPopupTopGrid::keyPressEvent(QKeyEvent* event) {
  // When PassCtrlTab takes the key, the table view never sees it.
  if (PassCtrlTab(this, event))
    return;
  QTableView::keyPressEvent(event);
}

void CStdPopupTopGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  FitColumns();
}

// --- Editing ---------------------------------------------------------------------------------------

bool CStdPopupTopGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // An invalid index, or an editor already open, falls through to the default behaviour.
  if (!index.isValid() || state() == EditingState)
    return QTableView::edit(index, trigger, event);
  const int row = index.row();
  const int tag = m_model->Tag(row, index.column());
  bool allowed = false;
  if (tag == kTagReasonCode) {
    // A listed code is picked from its drop list whenever the cell is entered.
    allowed = trigger != AnyKeyPressed && m_model->CodeSelectable(row);
  } else if (tag == kTagReasonText) {
    // Example: on a row whose code cell starts with "T" and whose text is editable, the text cell
    // opens on becoming current. A double click needs only TextEditable, and a typed key needs
    // only the "T" code.
    const bool besideText = BeginsWithT(m_model->CellText(row, TopGridModel::kCodeColumn));
    switch (trigger) {
      case CurrentChanged:
      case SelectedClicked:
      case AllEditTriggers:
        allowed = besideText && m_model->TextEditable(row);
        break;
      case DoubleClicked:
        allowed = m_model->TextEditable(row);
        break;
      case AnyKeyPressed:
        allowed = besideText;
        break;
      default:
        break;
    }
  }
  if (allowed)
    return QTableView::edit(index, trigger, event);
  // No editor here; the delegate still takes the cell's own clicks (check box, button).
  return SendToDelegate(this, index, event);
}

void CStdPopupTopGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // Column moves within the same row send nothing. The model's current row is updated before the
  // message so that the window reads the new row.
  if (!m_bLoading && current.isValid() && current.row() != previous.row() &&
      current.row() < m_model->RowCount()) {
    m_model->SetCurrentRow(current.row());
    m_owner.SendMessage(WM_POPUP_ROWCHANGED, static_cast<plat::WParam>(current.row()), 0);
  }
  QTableView::currentChanged(current, previous);
}

void CStdPopupTopGrid::OnPicked(const QPersistentModelIndex& index, const QString& text) {
  if (!index.isValid())
    return;
  const int row = index.row();
  const int tag = m_model->Tag(row, index.column());
  if (tag == kTagReasonCode) {
    switch (m_model->PickReasonCode(row, FromQString(text))) {
      // kNothing sends nothing. A coded reason first disables batch check box 11 and then reports
      // the row; a plain row selection only reports it.
      case TopGridModel::PickOutcome::kNothing:
        break;
      case TopGridModel::PickOutcome::kCodedReason:
        m_owner.SendMessage(WM_POPUP_DISABLEBATCH, kBatchBoxId, 0);
        m_owner.SendMessage(WM_POPUP_ROWSELECTED, static_cast<plat::WParam>(row), 0);
        break;
      case TopGridModel::PickOutcome::kRowSelected:
        m_owner.SendMessage(WM_POPUP_ROWSELECTED, static_cast<plat::WParam>(row), 0);
        break;
    }
  } else if (tag == kTagReasonText) {
    // A pick from the registered reasons always reports the row, whatever the model did with it.
    m_model->PickRegisteredReason(row, FromQString(text));
    m_owner.SendMessage(WM_POPUP_ROWSELECTED, static_cast<plat::WParam>(row), 0);
  }
}

void CStdPopupTopGrid::OnEdited(const QPersistentModelIndex& index, const QString& text) {
  // Only edits in the text column count. The model takes the text before the window is told.
  if (!index.isValid() || index.column() != TopGridModel::kTextColumn)
    return;
  const int row = index.row();
  m_model->FinishEdit(row, FromQString(text));
  m_owner.SendMessage(WM_POPUP_REASONEDITED, static_cast<plat::WParam>(row), 0);
}

// --- Menu --------------------------------------------------------------------------------------------

void CStdPopupTopGrid::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  QMenu menu(this);
  QAction* drugInfo = menu.addAction(ToQString(kMenuDrugInfoText));
  // The menu opens anywhere, but the command runs only when chosen over a cell; choosing it off
  // the cells does nothing.
  if (menu.exec(event->globalPos()) == drugInfo && index.isValid())
    OnMenuCommand(kMenuDrugInfo, index.row(), index.column());
}

void CStdPopupTopGrid::OnMenuCommand(unsigned command, int row, int column) {
  // Any other command, an out-of-range row or a row without a result is ignored.
  if (command != kMenuDrugInfo || row < 0 || row >= m_model->RowCount())
    return;
  const check::C점검결과* result = m_session.FindResult(row);
  if (result == nullptr)
    return;
  // The drug column shows the page of the finding's own drug code, and the other-drug column that
  // of the other drug. Both codes are converted from CP949. Any other column shows the hint
  // message box.
  if (column == TopGridModel::kDrugColumn)
    ReasonLibrary().ShowMediInfo(plat::Cp949ToUtf16(result->dosage.MDS_CD));
  else if (column == TopGridModel::kOtherDrugColumn)
    ReasonLibrary().ShowMediInfo(plat::Cp949ToUtf16(result->dpDosage.MDS_CD));
  else
    ui::ShowMessageBox(kMenuHint, ui::MB_OK | ui::MB_ICONINFORMATION);
}

}  // namespace results
