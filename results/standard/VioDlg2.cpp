/*
 * Runs the standard result window: the constructor builds the buttons, check boxes and status
 * label, OnInitDialog creates the StdReasonSession and both grids, and PrepareWindow opens the
 * session and loads the result grid. Grid messages come through SendMessage into WindowProc, and
 * each handler follows one pattern: ReadDetailIn pushes the detail grid's state into the session,
 * one session rule runs, and ShowRuleOutcome applies the session's events and controls back to the
 * grids and buttons. OK runs Confirm and accepts or rejects on its outcome. The rest handles the
 * reason-clearing timer, ending and closing, re-layout on resize, and painting the legend and
 * notes.
 */
#include "results/standard/VioDlg2.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "check/hosts/ResultWindowHost.h"
#include "core/settings/DurCfg.h"
#include "platform/text/Text.h"
#include "results/rules/ReasonSessionText.h"
#include "results/rules/ResultListLock.h"
#include "results/standard/DetailServices.h"
#include "results/standard/DrugItems.h"
#include "results/standard/GridPictures.h"
#include "results/standard/StdPopupBottomGrid.h"
#include "results/standard/StdPopupMessages.h"
#include "results/standard/StdPopupTopGrid.h"
#include "results/window/GridRoles.h"
#include "results/window/ResultWindowSteps.h"
#include "ui/controls/QuickListCell.h"
#include "ui/messages/MessageSink.h"
#include "ui/messages/QtText.h"

namespace results {

using check::C점검결과;
using ui::FromColorRef;
using ui::FromQString;
using ui::ToQString;

// Set in OnInitDialog; OnEnding clears it only if it still points at this window.
CVioDlg_2* g_pCurVioDlg2 = nullptr;

namespace {

constexpr uint32_t kTextColour = 0x323232;
// Colour of the notes drawn between the two grids.
constexpr uint32_t kNoteColour = 0x0481FB;
constexpr int kBoxFontSize = 12;
constexpr int kBoxWeight = 400;
constexpr int kButtonWeight = 600;
constexpr int kNoteSize = 11;
constexpr int kHeadingSize = 13;
constexpr int kHeadingWeight = 800;

// One legend entry: its picture, its x position and its caption. Captions sit 22 px to the right
// of the picture and 3 px lower (top 11 against 8).
struct Legend {
  int picture;
  int left;
  const char16_t* caption;
};
constexpr Legend kLegend[] = {
    {kLegendStopped, 15, u"사용중지(처방∙조제불가)"},
    {kLegendReason, 220, u"금기∙중복의약품(사유기재)"},
    {kLegendCaution, 440, u"주의의약품(정보확인, 임부금기 2등급포함)"},
    {kLegendDiagnosis, 760, u"약품상세정보(상병)확인필요"},
};
constexpr int kLegendTop = 8;
constexpr int kLegendCaptionTop = 11;
constexpr int kLegendCaptionOffset = 22;

QPushButton* MakeButton(QWidget* parent, int id, const char16_t* text, const QRect& at) {
  auto* button = new QPushButton(ToQString(text), parent);
  // The control's id is kept as its object name in decimal text.
  button->setObjectName(QString::number(id));
  button->setGeometry(at);
  button->setFont(GridFont(kBoxFontSize, kButtonWeight));
  return button;
}

// A check box keeps the top of its place and is as high as its box and text need (the font that stands
// in for the template's is taller than the template's line).
QRect BoxRect(const QWidget* box, QRect at) {
  // Only grows: a 20 px place with a 24 px size hint becomes 24 px high, and a taller place keeps
  // its height.
  at.setHeight(std::max(at.height(), box->sizeHint().height()));
  return at;
}

QCheckBox* MakeBox(QWidget* parent, int id, const char16_t* text, const QRect& at, int weight) {
  auto* box = new QCheckBox(ToQString(text), parent);
  box->setObjectName(QString::number(id));
  box->setFont(GridFont(kBoxFontSize, weight));
  box->setGeometry(BoxRect(box, at));
  // Drawn on the window's white, in the text colour.
  QPalette palette = box->palette();
  palette.setColor(QPalette::WindowText, FromColorRef(kTextColour));
  box->setPalette(palette);
  return box;
}

// A text drawn from its top-left corner, as the window has always placed its texts.
void DrawTextAt(QPainter& painter, int left, int top, const QString& text) {
  // The 10000×1000 box is far larger than any caption, so single-line text is never clipped or
  // wrapped.
  painter.drawText(QRect(left, top, 10000, 1000), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

}  // namespace

CVioDlg_2::CVioDlg_2() : CVioDlg_2(Services()) {}

CVioDlg_2::CVioDlg_2(Services services)
    : ResultWindow(kTemplateId, ResultWindowFlavour::kStandard, services), m_services(std::move(services)) {
  // Without an injected opener the window owns a ProgramServiceOpener, and m_ownServices keeps it
  // alive as long as the window.
  if (m_services.services == nullptr) {
    m_ownServices = std::make_unique<ProgramServiceOpener>();
    m_services.services = m_ownServices.get();
  }
  // A negative ledOnOff means not given; the value then comes from the DUR configuration.
  if (m_services.ledOnOff < 0)
    m_services.ledOnOff = core::g_cfgDur->m_bLedOnOff;

  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setAutoFillBackground(true);
  // m_opening keeps the template layout; resizeEvent derives every later layout from it.
  m_opening = TemplateRects();
  BuildControls();
}

CVioDlg_2::~CVioDlg_2() {
  // The window is ended first, then the grids are deleted before the session because both grids
  // hold references into it.
  EndWindow();
  // The grids read the session's rows: they go first.
  delete m_detail;
  m_detail = nullptr;
  delete m_top;
  m_top = nullptr;
  m_session.reset();
}

void CVioDlg_2::BuildControls() {
  const ResultWindowRects& r = m_opening;
  m_btnUpdate = MakeButton(this, kUpdateId, u"Update check", r.updateButton);
  m_btnReasonManage = MakeButton(this, kReasonManageId, u"사유관리", r.reasonButton);
  m_btnOk = MakeButton(this, kOkId, u"완료(전송)", r.okButton);
  m_btnCancel = MakeButton(this, kCancelId, u"취소", r.cancelButton);
  m_btnOk->setDefault(true);
  m_chkBatch = MakeBox(this, kBatchId, u"일괄 사유 사용(Text입력시)", r.batchBox, kBoxWeight);
  m_chkCodeR = MakeBox(this, kCodeRId, u"사유코드 R 적용(입원코드)", r.codeRBox, kButtonWeight);
  m_chkPrevious = MakeBox(this, kPreviousId, u"기존DUR점검결과에 따른 사유보기", r.previousBox, kBoxWeight);
  // The inpatient code R box starts hidden.
  m_chkCodeR->hide();
  m_status = new QLabel(QStringLiteral(" ____"), this);
  m_status->setObjectName(QString::number(kStatusId));
  m_status->setGeometry(r.status);
  m_status->setTextFormat(Qt::PlainText);
  m_status->setFont(GridFont(kBoxFontSize, kBoxWeight));
  QPalette palette = m_status->palette();
  palette.setColor(QPalette::WindowText, FromColorRef(kTextColour));
  m_status->setPalette(palette);

  connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_btnUpdate, &QPushButton::clicked, this, [this] { m_machine->OnUpdateCheck(); });
  connect(m_btnReasonManage, &QPushButton::clicked, this, [this] { OnReasonManage(); });
  connect(m_chkBatch, &QCheckBox::clicked, this, [this](bool checked) { OnBatchReason(checked); });
  connect(m_chkCodeR, &QCheckBox::clicked, this, [this](bool checked) { OnReasonCodeR(checked); });
  connect(m_chkPrevious, &QCheckBox::clicked, this, [this](bool checked) { OnViewPreviousReasons(checked); });
}

// --- Opening -------------------------------------------------------------------------------------

bool CVioDlg_2::OnInitDialog() {
  // The session is created before the grids because the result grid is built on a reference to it,
  // and the detail grid needs the result grid, so the order here cannot change.
  m_bInitialised = true;
  g_pCurVioDlg2 = this;

  m_session = std::make_unique<StdReasonSession>(SessionInputs(), SessionServices());

  // The grids in their host statics.
  CStdPopupTopGrid::Services grid;
  grid.timers = m_services.gridTimers;
  grid.localDbPath = m_localDb;
  grid.refDbPath = m_refDb;
  // The grid blinks only when ledOnOff is non-zero.
  grid.blink = m_services.ledOnOff != 0;
  m_top = new CStdPopupTopGrid(*m_session, *this, grid, this);
  m_top->setGeometry(m_opening.topGrid);
  m_detail = new CStdPopupBottomGrid(*this, *m_top, *m_services.services, this);
  m_detail->setGeometry(m_opening.detailGrid);
  m_top->SetDetailGrid(m_detail);

  // Centred on the screen, on top, fitted to it.
  setMaximumSize(kMaximumWindow);
  FitToScreen();

  // The update-check machine opens only after the session and both grids exist.
  m_machine->Open();
  LogOpeningTerm("VioDlg_2", m_clock);
  return true;
}

void CVioDlg_2::RunOpeningWork() {
  PrepareWindow();
}

void CVioDlg_2::PrepareWindow() {
  // Copies of the caller's findings, their rows and exclusion entries; the reason stores trimmed.
  m_session->Open();
  // Without reasons the send button is hidden; confirm-only checks relabel it, and the cancel
  // button can be hidden as well.
  if (m_bNoReasons)
    m_btnOk->hide();
  if (m_bConfirmOnly)
    m_btnOk->setText(QStringLiteral("확인"));
  if (m_bHideCancel)
    m_btnCancel->hide();
  const int count = m_session->RowCount();
  // An empty session leaves the grid with its blank rows, but the reason controls are still
  // applied.
  if (count > 0) {
    m_top->SetRows(count, m_nPrscClass, m_strRequestKind);
    m_top->OnMessage(WM_POPUP_LOADROWS, 0, 0);
  }
  ApplyReasonControls();
}

void CVioDlg_2::FitToScreen() {
  const ScreenPlace place = PlaceOnItsScreen(m_opening.client.size());
  // The screen's size wins over the window's smallest size.
  setMinimumSize(kMinimumWindow.boundedTo(place.client));
  resize(place.client);
  // Remembered so that LeaveTopmost can restore the same size and place.
  m_placed = QRect(place.frameTopLeft, place.client);
  move(m_placed.topLeft());
}

// --- Timers and messages ---------------------------------------------------------------------------

void CVioDlg_2::OnTimer(unsigned id) {
  // Clearing runs in two timer phases: ShowRuleOutcome starts it with kClearReasonMs in phase 0,
  // the first firing rearms it with kClearPauseMs in phase 1, and the second firing clears the
  // text. Each firing kills the timer, so it fires once per arming.
  if (id == TIMER_CLEAR_REASON) {
    // First the 10 ms, then the 100 ms pause, then the text goes.
    m_timers->KillTimer(TIMER_CLEAR_REASON);
    if (m_nClearPhase == 0) {
      m_nClearPhase = 1;
      m_timers->SetTimer(TIMER_CLEAR_REASON, kClearPauseMs);
      return;
    }
    m_nClearPhase = 0;
    OnClearReason();
    return;
  }
  const bool opening =
      id == UpdateCheckMachine::TIMER_UPDATE_TICK && m_machine->State() == UpdateCheckMachine::kOpened;
  // Fitted again where it does not fit with the frame the window manager has put around it by now, before
  // the opening work can show a box over it.
  if (opening && !m_bFitted) {
    // Checked only once, on the first update tick while the machine is in kOpened.
    m_bFitted = true;
    if (!FitsItsScreen())
      FitToScreen();
  }
  m_machine->OnTimer(id);
}

plat::LParam CVioDlg_2::SendMessage(unsigned id, plat::WParam wParam, plat::LParam lParam) {
  // Synchronous: the message is handled before this returns.
  return WindowProc(id, wParam, lParam);
}

plat::LParam CVioDlg_2::WindowProc(unsigned id, plat::WParam wParam, plat::LParam lParam) {
  // Before OnInitDialog or after the window has ended, every message is dropped and answers 0.
  if (m_session == nullptr || m_bEnded)
    return 0;
  // Row messages carry their row in wParam.
  const int row = static_cast<int>(wParam);
  switch (id) {
    case WM_POPUP_ROWCHANGED:
      OnRowChanged(row, lParam);
      break;
    case WM_POPUP_RELOADREASONS:
      ReloadReasonLists();
      break;
    case WM_POPUP_ROWSELECTED:
      OnRowSelected(row);
      break;
    case WM_POPUP_REASONEDITED:
      OnReasonEdited(row);
      break;
    case WM_POPUP_DETAILCHANGED:
      OnDetailChanged(row, lParam);
      break;
    case WM_POPUP_DETAILREASON:
      OnDetailReason(row);
      break;
    case WM_POPUP_ENABLEBATCH:
    case WM_POPUP_DISABLEBATCH:
      // A batch message is honoured only when wParam names the batch box; other values are
      // ignored.
      if (wParam == kBatchBoxId) {
        m_session->SetBatchEnabled(id == WM_POPUP_ENABLEBATCH);
        ApplyReasonControls();
      }
      break;
    case WM_POPUP_CLEARREASON:
      OnClearReason();
      break;
    default:
      // Everything this window does not handle, including the update-check messages, goes to the
      // machine.
      m_machine->OnMessage(id, wParam, lParam);
      break;
  }
  return 0;
}

// --- The rules ----------------------------------------------------------------------------------------

CVioDlg_2::DetailRows CVioDlg_2::ReadDetailIn() {
  const std::u16string code = FromQString(
      m_detail->Model().At(CStdPopupBottomGrid::kCodeRow, CStdPopupBottomGrid::kValueColumn).text);
  // The detail grid's current code, text and highlight go into the session first, so a rule sees
  // what the user typed there.
  m_session->SetDetailRows(code, m_detail->GetReasonText(), m_detail->ReasonRowsHighlighted());
  const ReasonControls& c = m_session->Controls();
  // Returned as the before state, so that ShowRuleOutcome writes back only the detail values the
  // rule changed.
  return {c.detailCode, c.detailText, c.detailHighlighted};
}

void CVioDlg_2::ShowRuleOutcome(const DetailRows& before, bool redrawRows, bool showDetail) {
  const ReasonSessionEvents events = m_session->TakeEvents();
  if (redrawRows)
    m_top->Model().RedrawAllReasonCells();
  if (showDetail && events.detailRow >= 0)
    ShowDetailRow(events.detailRow);
  const ReasonControls& c = m_session->Controls();
  // Only changed values are written back; a highlight can be added here but is never removed.
  if (c.detailCode != before.code)
    m_detail->SetValueText(c.detailCode, CStdPopupBottomGrid::kCodeRow);
  if (c.detailText != before.text)
    m_detail->SetValueText(c.detailText, CStdPopupBottomGrid::kTextRow);
  if (c.detailHighlighted && !m_detail->ReasonRowsHighlighted())
    m_detail->HighlightReasonRows();
  ApplyReasonControls();
  m_top->viewport()->update();
  // The outcome's row move comes after the result grid has been redrawn and repainted.
  if (events.moveToRow >= 0)
    m_top->MoveToRow(events.moveToRow);
  if (events.clearTextSoon) {
    // The phase resets, so a clear already pending starts over with its first delay.
    m_nClearPhase = 0;
    m_timers->SetTimer(TIMER_CLEAR_REASON, kClearReasonMs);
  }
  // The box comes over the row it refuses: the details are drawn first.
  if (!events.refusal.empty()) {
    m_detail->viewport()->repaint();
    ui::ShowCommonMessage(events.refusal);
  }
}

void CVioDlg_2::ShowDetailRow(int row) {
  C점검결과* result = m_session->FindResult(row);
  if (result == nullptr)
    return;
  m_detail->ShowResult(row, m_strRequestKind, result);
  m_detail->viewport()->update();
}

void CVioDlg_2::OnRowChanged(int row, plat::LParam listsReady) {
  if (row < 0 || row >= m_session->RowCount())
    return;
  const DetailRows before = ReadDetailIn();
  // A non-zero lParam means the row's lists are ready; the drug pairs are then rebuilt as well.
  m_session->RowChanged(row, listsReady != 0);
  // The inpatient code R of a row that carries it changes the row's codes.
  const C점검결과* result = m_session->FindResult(row);
  ShowRuleOutcome(before, false);
  // The extra row redraw for code R runs after the rule outcome has been applied.
  if (result != nullptr && result->m_nReasonCodeR == 1)
    m_top->RedrawReasonCells(row);
  if (listsReady != 0)
    FillDrugPairs();
}

void CVioDlg_2::OnRowSelected(int row) {
  if (row < 0 || row >= m_session->RowCount())
    return;
  const DetailRows before = ReadDetailIn();
  m_session->RowSelected(row);
  ShowRuleOutcome(before, true);
}

void CVioDlg_2::OnReasonEdited(int row) {
  const DetailRows before = ReadDetailIn();
  m_session->ReasonEdited(row);
  ShowRuleOutcome(before, true);
}

void CVioDlg_2::OnDetailChanged(int row, plat::LParam coded) {
  // This path applies no session rule at all; the result grid only redraws the row.
  if (coded == 0) {
    // The detail grid has put the reason into the finding; the result grid shows it.
    m_top->RedrawReasonCells(row);
    m_top->viewport()->update();
    return;
  }
  if (row < 0 || row >= m_session->RowCount())
    return;
  const DetailRows before = ReadDetailIn();
  m_session->RowSelected(row);
  // The detail grid keeps the line just picked.
  ShowRuleOutcome(before, true, false);
}

void CVioDlg_2::OnDetailReason(int row) {
  // With no finding shown in the detail grid the edit is ignored.
  if (m_detail->ShownResult() == nullptr)
    return;
  const DetailRows before = ReadDetailIn();
  m_session->DetailReasonEdited(row, m_detail->GetReasonText());
  ShowRuleOutcome(before, true);
}

void CVioDlg_2::OnClearReason() {
  const DetailRows before = ReadDetailIn();
  // The row the refused text was typed in, whichever row the user is on by now.
  const int row = m_session->ClearRefusedText();
  ShowRuleOutcome(before, false);
  if (row >= 0)
    m_top->RedrawReasonCells(row);
}

void CVioDlg_2::OnBatchReason(bool checked) {
  const DetailRows before = ReadDetailIn();
  m_session->BatchReasonClicked(checked);
  ShowRuleOutcome(before, true);
}

void CVioDlg_2::OnReasonCodeR(bool checked) {
  const DetailRows before = ReadDetailIn();
  m_session->ReasonCodeRClicked(checked);
  ShowRuleOutcome(before, true);
}

void CVioDlg_2::OnViewPreviousReasons(bool checked) {
  const DetailRows before = ReadDetailIn();
  m_session->PreviousReasonsClicked(checked);
  ShowRuleOutcome(before, true);
}

void CVioDlg_2::OnOK() {
  if (m_session == nullptr || m_bEnded)
    return;
  const DetailRows before = ReadDetailIn();
  const ConfirmResult outcome = m_session->Confirm();
  // All rows are redrawn only when the window stays open after Confirm.
  ShowRuleOutcome(before, outcome == ConfirmResult::kStay);
  if (outcome == ConfirmResult::kConfirmed)
    accept();
  else if (outcome == ConfirmResult::kCancelled)
    reject();
}

void CVioDlg_2::OnReasonManage() {
  ReasonLibrary().RunReasonLibrary(this);
}

void CVioDlg_2::ReloadReasonLists() {
  if (m_top != nullptr)
    m_top->OnMessage(WM_POPUP_RELOADREASONS, 0, 0);
}

// --- What the grids ask -------------------------------------------------------------------------------

void CVioDlg_2::DisableSendButton() {
  // The flag is set together with disabling, so Enter, which checks isEnabled, no longer sends
  // either.
  m_bSendRefused = true;
  m_btnOk->setEnabled(false);
}

bool CVioDlg_2::CodeRChecked() const {
  return m_chkCodeR->isChecked();
}

int CVioDlg_2::FillDetailRecord(DetailRecord* record) {
  // Returns 0 for a null record, a row out of range or a missing finding, and 1 once every field
  // is filled.
  if (record == nullptr || m_session == nullptr || record->row < 0 || record->row >= m_session->RowCount())
    return 0;
  std::lock_guard lock(g_csResultList);
  const ResultRow row = m_session->CopyRow(record->row);
  if (row.result == nullptr)
    return 0;
  record->gradeIndex = row.gradeIndex;
  record->code = plat::Cp949ToUtf16(row.result->check.RS_CD);
  // The code list is given only for rows whose codes are selectable.
  record->codeList = row.reasonCodeSelectable != 0 ? CodeListText(row.reasonCodes) : std::u16string();
  record->reasonText = plat::Cp949ToUtf16(row.result->check.RS_TXT);
  // Registered reasons are offered only for grade indexes 1 and 3 with a code beginning with "T"
  // and an editable text.
  const bool typedGrade = row.gradeIndex == 1 || row.gradeIndex == 3;
  record->registeredReasons = typedGrade && BeginsWithT(record->code) && row.reasonTextEditable != 0
                                  ? m_top->GetRegisteredReasonText()
                                  : std::u16string();
  return 1;
}

void CVioDlg_2::LeaveTopmost() {
  // Through the window itself: changing the widget's flags would hide it and end the modal loop.
  if (QWindow* window = windowHandle())
    window->setFlags(window->flags() & ~Qt::WindowStaysOnTopHint);
  // Restored from m_placed after the flag change, then shown again.
  resize(m_placed.size());
  move(m_placed.topLeft());
  show();
}

void CVioDlg_2::FillDrugPairs() {
  std::lock_guard lock(g_csResultList);
  // Rebuilt from scratch under the result-list lock, one pair per finding (entered drug, other
  // drug), and stopped at the first missing finding.
  g_drugPairs.clear();
  for (int i = 0; i < m_session->RowCount(); ++i) {
    const C점검결과* result = m_session->FindResult(i);
    if (result == nullptr)
      break;
    const auto item = [](const core::MediDosage& d) {
      return CDrugItem{plat::Cp949ToUtf16(d.MDS_CD), plat::Cp949ToUtf16(d.MDS_NM),
                       plat::Cp949ToUtf16(d.CMPT_CD), plat::Cp949ToUtf16(d.CMPT_NM)};
    };
    g_drugPairs.emplace_back(item(result->dosage), item(result->dpDosage));
  }
}

// --- UpdateCheckView ------------------------------------------------------------------------------------

void CVioDlg_2::SetStatusText(const std::u16string& text) {
  ResultWindow::SetStatusText(text);
  // Only the status label's area is repainted.
  update(m_status->geometry());
}

// --- Ending ---------------------------------------------------------------------------------------------

void CVioDlg_2::OnEnding() {
  if (g_pCurVioDlg2 == this)
    g_pCurVioDlg2 = nullptr;
  // The pending clear timer is killed so it cannot fire into an ending window.
  m_timers->KillTimer(TIMER_CLEAR_REASON);
}

void CVioDlg_2::OnEnded() {
  // The reason worker ends with the window too.
  if (m_top != nullptr)
    m_top->CloseGrid();
}

void CVioDlg_2::closeEvent(QCloseEvent* event) {
  // The close box: the drug pairs of this check go as well.
  check::g_tickResultWindow = 0;
  EndWindow();
  g_drugPairs.clear();
  ResultWindow::closeEvent(event);
}

void CVioDlg_2::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter is button 1's, also while it is hidden (a check without reasons then cancels).
    if (m_btnOk->isEnabled())
      OnOK();
    // Accepting and returning keeps QDialog from also pressing the default button.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// --- Layout and painting --------------------------------------------------------------------------------

void CVioDlg_2::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Every rect is recomputed from the opening layout and the new size; the check boxes keep
  // BoxRect's height.
  const ResultWindowRects now = ResizeRects(m_opening, size());
  if (m_top != nullptr)
    m_top->setGeometry(now.topGrid);
  if (m_detail != nullptr)
    m_detail->setGeometry(now.detailGrid);
  m_btnReasonManage->setGeometry(now.reasonButton);
  m_btnUpdate->setGeometry(now.updateButton);
  m_btnOk->setGeometry(now.okButton);
  m_btnCancel->setGeometry(now.cancelButton);
  m_status->setGeometry(now.status);
  m_chkCodeR->setGeometry(BoxRect(m_chkCodeR, now.codeRBox));
  m_chkBatch->setGeometry(BoxRect(m_chkBatch, now.batchBox));
  m_chkPrevious->setGeometry(BoxRect(m_chkPrevious, now.previousBox));
  update();
}

void CVioDlg_2::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);

  // The legend, drawn anew each time.
  painter.setFont(GridFont(kBoxFontSize, kButtonWeight));
  painter.setPen(FromColorRef(kTextColour));
  for (const Legend& legend : kLegend) {
    painter.drawPixmap(legend.left, kLegendTop, ResultPicture(legend.picture));
    DrawTextAt(painter, legend.left + kLegendCaptionOffset, kLegendCaptionTop, ToQString(legend.caption));
  }
  // The legend is always drawn; the notes need both grids to place themselves.
  if (m_top == nullptr || m_detail == nullptr)
    return;

  const QRect top = m_top->geometry();
  const QRect detail = m_detail->geometry();
  // b is the result grid's bottom, d the detail grid's top, m their midpoint and h a fifth of the
  // gap. With b = 400 and d = 500: m = 450 and h = 20, so the notes sit at y 415, 440 and 460 and
  // the heading at 480.
  const int b = top.top() + top.height();
  const int d = detail.top();
  const int m = (b + d) / 2;
  const int h = (d - b) / 5;
  painter.setFont(GridFont(kNoteSize, kBoxWeight));
  painter.setPen(FromColorRef(kNoteColour));
  DrawTextAt(painter, 695, b + 15, QStringLiteral("*사유입력 필요시 해당 줄 선택"));
  DrawTextAt(painter, 10, m - h + 10,
             QStringLiteral("*복용약품 : 구분이 처방전내인 경우에는 입력약품을 말합니다."));
  DrawTextAt(
      painter, 10, m + 10,
      QStringLiteral("*안전성서한 관련 의약품은 좌측 체크박스 선택시 오늘 하루 정보를 제공하지 않습니다."));

  painter.setFont(GridFont(kHeadingSize, kHeadingWeight));
  painter.setPen(FromColorRef(kTextColour));
  DrawTextAt(painter, 10, d - 20, QStringLiteral("*점검결과 상세내용"));

  // The support contact, in the heading's font made 1.3 times larger.
  const int supportSize = static_cast<int>(std::ceil(kHeadingSize * 1.3));
  painter.setFont(GridFont(supportSize, kHeadingWeight));
  const int w = detail.width();
  // Placed 15 px below the detail grid, with x = w/2 − w/7; a 980 px wide grid gives 490 − 140 =
  // 350.
  DrawTextAt(painter, w / 2 - w / 7, detail.top() + detail.height() + 15, ToQString(SupportText()));
}

}  // namespace results
