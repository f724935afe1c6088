/*
 * Implements what the result windows share. The constructor fills in every service the caller left
 * null or empty (its own timer set, its own pop-up worker, and the database paths and support
 * number from the settings), then builds the update-check machine on top of them. SetInputs copies
 * a check request into the input fields, which SessionInputs and SessionServices then hand to the
 * reason rules. DoModal opens the window through the derived OnInitDialog and runs exec. Both done
 * and closeEvent go through EndWindow, which runs OnEnding, shuts the machine down and runs
 * OnEnded at most once.
 */
#include "results/window/ResultWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/text/WhiteSpace.h"
#include "platform/text/Text.h"
#include "results/updatecheck/PopupUpdateWorker.h"
#include "results/window/ResultWindowSteps.h"
#include "ui/messages/QtText.h"

namespace results {

ResultWindow::ResultWindow(int templateId, ResultWindowFlavour flavour, const ResultWindowServices& services)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_timers(services.timers),
      m_prompt(services.prompt),
      m_clock(services.clock),
      m_strSupportTel(services.supportTel) {
  // The window's own object name is its template id in decimal, the same naming Control uses to
  // find child controls.
  setObjectName(QString::number(templateId));
  setWindowTitle(QStringLiteral("점검 결과"));
  setModal(true);
  // With no timer set given, an owned QtTimerSet is used; m_timers always points at whichever set
  // is in use, so later code never checks it for null.
  if (m_timers == nullptr) {
    m_ownTimers = std::make_unique<plat::QtTimerSet>();
    m_timers = m_ownTimers.get();
  }
  // Both lambdas capture this, sending timer ticks and posted messages on to the derived class's
  // OnTimer and WindowProc.
  m_timers->SetHandler([this](unsigned id) { OnTimer(id); });
  m_target = std::make_unique<plat::UiWindow>(
      [this](unsigned id, plat::WParam w, plat::LParam l) { return WindowProc(id, w, l); });
  UpdateWorker* worker = services.updateWorker;
  if (worker == nullptr) {
    // The window's own worker reports through m_target, so m_target has to be built before it.
    m_ownWorker = std::make_unique<PopupUpdateWorker>(*m_target);
    worker = m_ownWorker.get();
  }
  const std::shared_ptr<const core::CDurCfg> cfg = core::g_cfgDur.Get();
  m_localDb = services.localDbPath.empty() ? cfg->m_strLocalDbPathUtf8 : services.localDbPath;
  m_refDb = services.refDbPath.empty() ? cfg->m_strRefDbPathUtf8 : services.refDbPath;
  // An empty number from the services falls back to the settings; if that is empty too,
  // SupportText returns nothing.
  if (m_strSupportTel.empty())
    m_strSupportTel = cfg->m_strSupportTel;
  // Built last because it takes the timers, this view and the worker by reference. Being declared
  // after them, it is also destroyed before them.
  m_machine = std::make_unique<UpdateCheckMachine>(flavour, *m_timers, *this, *worker);
}

ResultWindow::~ResultWindow() = default;

// --- Inputs --------------------------------------------------------------------------------------

void ResultWindow::SetInputs(const check::ResultWindowRequest& request) {
  m_pRequestResults = request.results;
  m_nPrscClass = request.classCode;
  m_strJuminNo = request.residentNo;
  m_strLicenceNo = request.licenseNo;
  m_bNoReasons = request.test;
  m_bConfirmOnly = request.infectiousDisease;
  // Cleared on every call, so a value set earlier does not survive SetInputs.
  m_bHideCancel = false;
  m_bPregnant = request.pregnant;
  // The request kind arrives as CP949 text and is stored as UTF-16.
  m_strRequestKind = plat::Cp949ToUtf16(request.requestKind);
}

ReasonSessionInputs ResultWindow::SessionInputs() const {
  ReasonSessionInputs inputs;
  inputs.requestResults = m_pRequestResults;
  inputs.prscClass = m_nPrscClass;
  inputs.noReasons = m_bNoReasons;
  inputs.juminNo = m_strJuminNo;
  inputs.licenceNo = m_strLicenceNo;
  return inputs;
}

ReasonSession::Services ResultWindow::SessionServices() const {
  ReasonSession::Services rules;
  rules.prompt = m_prompt;
  rules.localDbPath = m_localDb;
  rules.refDbPath = m_refDb;
  rules.clock = m_clock;
  return rules;
}

// --- Opening -------------------------------------------------------------------------------------

int ResultWindow::DoModal() {
  // The user-interface thread answers every billing program while the window is open: a store that
  // another program holds is waited for as long as a call would, never a minute.
  const core::CDurDb::CallWaitScope bounded;
  if (!m_bInitialised)
    OnInitDialog();
  const int result = exec();
  // Anything other than Accepted, including Escape or the close box, comes back as IDCANCEL.
  return result == QDialog::Accepted ? IDOK : IDCANCEL;
}

QWidget* ResultWindow::Control(int id) const {
  // Only direct children whose object name is the decimal id are found; a nested control or an
  // unknown id gives null.
  return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

std::u16string ResultWindow::SupportText() const {
  // Without a number (the shipped default) the label would stand alone: the line is left out.
  if (core::TrimWide(m_strSupportTel).empty())
    return {};
  return u"고객지원센터 : " + m_strSupportTel;
}

void ResultWindow::ApplyReasonControls() {
  const ReasonSession* rules = Rules();
  // Before the rules exist, the controls are left as they are.
  if (rules == nullptr)
    return;
  const ReasonControls& c = rules->Controls();
  m_btnOk->setVisible(c.sendVisible && !m_bNoReasons);
  // Visibility and enabling are set independently; m_bSendRefused keeps the button disabled
  // whatever the rules allow.
  m_btnOk->setEnabled(c.sendEnabled && !m_bSendRefused);
  ApplyBox(m_chkBatch, c.batch);
  ApplyBox(m_chkCodeR, c.codeR);
  ApplyBox(m_chkPrevious, c.previous);
}

QMargins ResultWindow::UsualFrame(const QWidget& window) {
  const QStyle* style = window.style();
  // The sub-window border width is used for the left, right and bottom sides, and the title bar
  // height for the top; a style giving 4 and 22 yields QMargins(4, 22, 4, 4).
  const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
  return QMargins(border, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), border, border);
}

namespace {

// The available area of the screen `window` is on (the primary one before it is made).
QRect AvailableArea(const QWindow* window) {
  const QScreen* screen = window != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace

ScreenPlace ResultWindow::PlaceOnItsScreen(QSize wanted) const {
  const QWindow* window = windowHandle();
  QRect available = AvailableArea(window);
  // With no screen, the wanted size at the origin stands in for the area, so the frame lands at
  // about the origin.
  if (available.isEmpty())
    available = QRect(QPoint(0, 0), wanted);
  // Before the window is framed, frameMargins is null, which PlaceOnScreen reads as not yet known.
  return PlaceOnScreen(wanted, available, window != nullptr ? window->frameMargins() : QMargins(),
                       UsualFrame(*this));
}

bool ResultWindow::FitsItsScreen() const {
  // An empty area contains no rectangle, so with no screen this gives false.
  return AvailableArea(windowHandle()).contains(frameGeometry());
}

// --- UpdateCheckView -----------------------------------------------------------------------------

void ResultWindow::SetStatusText(const std::u16string& text) {
  m_status->setText(ui::ToQString(text));
}

void ResultWindow::EnableUpdateButton(bool enable) {
  m_btnUpdate->setEnabled(enable);
}

bool ResultWindow::HasResults() const {
  const ReasonSession* rules = Rules();
  // Without rules there are no results.
  return rules != nullptr && rules->RowCount() > 0;
}

// --- Ending --------------------------------------------------------------------------------------

void ResultWindow::EndWindow() {
  // done followed by closeEvent, or either one called twice, ends the window only once.
  if (m_bEnded)
    return;
  m_bEnded = true;
  OnEnding();
  // The update check's workers and claim end with the window, however it ends.
  m_machine->Shutdown();
  OnEnded();
}

void ResultWindow::done(int result) {
  // The update check ends before the dialog finishes and exec returns.
  EndWindow();
  QDialog::done(result);
}

void ResultWindow::closeEvent(QCloseEvent* event) {
  EndWindow();
  QDialog::closeEvent(event);
}

}  // namespace results
