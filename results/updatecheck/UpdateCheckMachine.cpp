/*
 * Runs a result window's update check as a state machine on two timers: a repeating tick that acts
 * on m_nUpdateState, and a time-out that the worker's alive and progress messages push back.
 * OnUpdateCheck resets the sync outcomes, refuses when there are no results or the code is the
 * test institution code, and otherwise starts the worker with a completion callback chosen by
 * flavour. The worker's messages move the state to downloading or finished. At the finished state
 * the tick reads the program slot of the sync outcomes and writes the status line. g_openWindow
 * keeps one open machine per flavour so that a plain callback can reach it; Open registers it and
 * Shutdown clears it.
 */
#include "results/updatecheck/UpdateCheckMachine.h"

#include "core/codes/ResultCodes.h"
#include "core/settings/DurCfg.h"
#include "core/text/WhiteSpace.h"
#include "net/updates/DbThread.h"
#include "net/updates/VersionOrder.h"
#include "results/worker/PopupMessages.h"
#include "results/worker/SyncSnapshot.h"
#include "ui/messages/MessageSink.h"

namespace results {

namespace {

constexpr char16_t kTextChecking[] = u"버전 체크 작업중입니다..";
constexpr char16_t kTextNoResults[] = u"기관번호정보가 없습니다(점검정보필요).";
constexpr char16_t kTextBadAdminCode[] = u"요양기관 기호번호가 올바르지 않습니다!!";
constexpr char16_t kTextThreadFailed[] = u"스레드생성 오류입니다.";
constexpr char16_t kTextTimeout[] = u"Update Timeout. 네트워크에 문제가 있습니다.";
constexpr char16_t kTextNotStarted[] = u"Update 에 실패했습니다. 네트워크에 문제가 있습니다";
constexpr char16_t kTextDownloading[] = u"프로그램 파일 다운로드 중입니다";
constexpr char16_t kTextUpdatedBefore[] = u"최신버전(";
constexpr char16_t kTextUpdatedAfter[] = u")으로 업데이트 했습니다. 재시작 하여 주십시오.";
constexpr char16_t kTextLastFailed[] = u"업데이트 작업이 실패했습니다.";
constexpr char16_t kTextCurrentBefore[] = u"현재 버전은 ";
constexpr char16_t kTextCurrentAfter[] = u", 최신 버전입니다.";
constexpr char16_t kTextNeverChecked[] = u"아직 Update check가 수행되지 않았습니다.  --> Update check";
constexpr char16_t kTextUpdateFailed[] = u"Update - 실패/업데이트 실패.";
constexpr char16_t kTextWaiting[] = u"업데이트 서버결과 기다리는중..";
constexpr char16_t kTextBusy[] = u"이미 다른 Update작업이 진행중입니다.";

// The institution code that marks a test installation.
constexpr char kTestAdminCode[] = "11111111";

// The program component's slot of the sync outcomes.
constexpr int kProgramIndex = core::CDurCfg::kProgram;

// The open window of each flavour, whose OnUpdateFinished the completion callback runs. Touched on the
// user-interface thread only.
UpdateCheckMachine* g_openWindow[2] = {nullptr, nullptr};

// The standard flavour maps to slot 0 and every other flavour to slot 1, matching the two
// callbacks below.
int FlavourSlot(ResultWindowFlavour flavour) {
  return flavour == ResultWindowFlavour::kStandard ? 0 : 1;
}

// A plain function so it can serve as a completion callback; with no open standard window the
// result is dropped.
void StandardUpdateFinished(plat::LParam result) {
  if (UpdateCheckMachine* window = g_openWindow[0])
    window->OnUpdateFinished(static_cast<int>(result));
}

void OlderUpdateFinished(plat::LParam result) {
  if (UpdateCheckMachine* window = g_openWindow[1])
    window->OnUpdateFinished(static_cast<int>(result));
}

// Removes trailing wide spaces only, so u" 1.2  " becomes u" 1.2".
std::u16string TrimRight(std::u16string text) {
  while (!text.empty() && core::IsWideSpace(text.back()))
    text.pop_back();
  return text;
}

std::u16string UpdatedText(const std::u16string& offered) {
  return kTextUpdatedBefore + offered + kTextUpdatedAfter;
}

std::u16string CurrentText(const std::u16string& current) {
  return kTextCurrentBefore + current + kTextCurrentAfter;
}

}  // namespace

UpdateCheckMachine::UpdateCheckMachine(ResultWindowFlavour flavour, plat::TimerSet& timers,
                                       UpdateCheckView& view, UpdateWorker& worker)
    : m_flavour(flavour), m_timers(timers), m_view(view), m_worker(worker) {}

UpdateCheckMachine::~UpdateCheckMachine() {
  Shutdown();
}

// Returns a function rather than binding this, so the callback finds the window through
// g_openWindow when it runs and does nothing once that window has shut down.
plat::CompletionFn UpdateCheckMachine::UpdateFinishedCallback(ResultWindowFlavour flavour) {
  return flavour == ResultWindowFlavour::kStandard ? &StandardUpdateFinished : &OlderUpdateFinished;
}

// Registering replaces any earlier machine of the same flavour; the first tick (100 ms standard,
// 50 ms older) runs the kOpened step.
void UpdateCheckMachine::Open() {
  g_openWindow[FlavourSlot(m_flavour)] = this;
  m_nUpdateState = kOpened;
  SetTickTimer(m_flavour == ResultWindowFlavour::kStandard ? 100 : 50);
}

// The timers stop before the worker does. The slot is cleared only if it still points here, so a
// newer window of the same flavour stays registered.
void UpdateCheckMachine::Shutdown() {
  m_timers.KillTimer(TIMER_TIMEOUT_UPDATE);
  m_timers.KillTimer(TIMER_UPDATE_TICK);
  m_worker.Stop();
  UpdateCheckMachine*& open = g_openWindow[FlavourSlot(m_flavour)];
  if (open == this)
    open = nullptr;
}

UpdateCheckMachine::ProgramOutcome UpdateCheckMachine::ReadOutcome() const {
  // One copy of the slot, so status and versions belong to the same moment.
  const net::SyncResultSlot slot = net::g_syncResult.Get(kProgramIndex);
  // The standard window trims both ends, the older one only the end.
  if (m_flavour == ResultWindowFlavour::kStandard)
    return {slot.status, core::TrimWide(slot.currentVersion), core::TrimWide(slot.newVersion)};
  return {slot.status, TrimRight(slot.currentVersion), TrimRight(slot.newVersion)};
}

// A request while the worker runs is ignored; the state and tick are set before the refusals so
// the checking text shows first.
void UpdateCheckMachine::OnUpdateCheck() {
  if (m_worker.IsRunning())
    return;
  m_nUpdateState = kRequested;
  SetTickTimer(kCheckTickMs);
  ResetSyncResults();
  m_view.EnableUpdateButton(false);
  SetStatusText(kTextChecking);

  // Refused at once: the tick timer stops while the state is 1, so 1097 stays disabled.
  if (!m_view.HasResults()) {
    SetStatusText(kTextNoResults);
    m_timers.KillTimer(TIMER_UPDATE_TICK);
    m_nUpdateState = kIdle;
    return;
  }
  // The test installation's code refuses the check in the same way as missing results.
  if (core::g_strAdminCodeA.Get() == kTestAdminCode) {
    SetStatusText(kTextBadAdminCode);
    m_timers.KillTimer(TIMER_UPDATE_TICK);
    m_nUpdateState = kIdle;
    return;
  }

  // The time-out is armed before starting, so a worker that never reports still ends the check. If
  // starting fails, kDone becomes kIdle at the next tick and the tick after that re-enables 1097.
  m_timers.SetTimer(TIMER_TIMEOUT_UPDATE, kTimeoutMs);
  if (!m_worker.Start(UpdateFinishedCallback(m_flavour))) {
    SetStatusText(kTextThreadFailed);
    m_nUpdateState = kDone;
    m_timers.KillTimer(TIMER_TIMEOUT_UPDATE);
  }
}

// Returns false for ids that are not the machine's, so the owner handles its own timers.
bool UpdateCheckMachine::OnTimer(unsigned id) {
  switch (id) {
    case TIMER_TIMEOUT_UPDATE:
      OnUpdateTimeout();
      return true;
    case TIMER_UPDATE_TICK:
      OnUpdateTick();
      return true;
    default:
      return false;
  }
}

// After kTimedOut the next tick returns to kIdle, and the following tick stops the tick and
// enables 1097.
void UpdateCheckMachine::OnUpdateTimeout() {
  m_timers.KillTimer(TIMER_TIMEOUT_UPDATE);
  SetStatusText(kTextTimeout);
  m_nUpdateState = kTimedOut;
  m_worker.Stop();
}

void UpdateCheckMachine::SetTickTimer(unsigned ms) {
  m_nTickMs = ms;
  m_timers.SetTimer(TIMER_UPDATE_TICK, ms);
}

void UpdateCheckMachine::OnUpdateTick() {
  // The tick repeats until a step stops it; timers by id fire once, so it is armed again first.
  m_timers.SetTimer(TIMER_UPDATE_TICK, m_nTickMs);
  switch (m_nUpdateState) {
    case kOpened: {
      // The opening work may wait for the user (a forbidden finding's box runs a nested loop): the
      // tick stops and the state moves on before it, so that no tick of that loop runs it again.
      m_timers.KillTimer(TIMER_UPDATE_TICK);
      m_nUpdateState = kIdle;
      if (m_flavour == ResultWindowFlavour::kStandard)
        m_view.RunOpeningWork();
      const int last = ShowLastUpdateResult();
      // ShowLastUpdateResult returns 7 when a newer version is already installed, which keeps 1097
      // disabled; any other outcome returns 8.
      m_view.EnableUpdateButton(last != 7);
      break;
    }
    case kIdle:
      m_timers.KillTimer(TIMER_UPDATE_TICK);
      m_view.EnableUpdateButton(true);
      break;
    // While requested, the tick only keeps running and waits for the worker's messages.
    case kRequested:
      break;
    case kDownloading:
      SetStatusText(kTextDownloading);
      break;
    case kTimedOut:
    case kDone:
      m_nUpdateState = kIdle;
      break;
    // ShowUpdateResult can leave kFinished unchanged, so the waiting text repeats each tick until
    // an outcome appears or the time-out fires.
    case kFinished:
      ShowUpdateResult();
      break;
    case kInstalled:
      m_nUpdateState = kIdle;
      m_timers.KillTimer(TIMER_UPDATE_TICK);
      m_view.EnableUpdateButton(false);
      break;
    default:
      break;
  }
}

// Returns true only for messages it consumed; a work-done message for another job goes back to the
// owner.
bool UpdateCheckMachine::OnMessage(unsigned id, plat::WParam wParam, plat::LParam lParam) {
  switch (id) {
    case plat::WM_DB_ALIVE:
      OnDbAlive();
      return true;
    case plat::WM_DB_PROGRESS:
      OnDbProgress();
      return true;
    case plat::WM_DB_COMPLETE:
      OnDbComplete(wParam, lParam);
      return true;
    case WM_POPUP_WORKDONE:
      if (wParam != kWorkDoneUpdate)
        return false;
      OnWorkDone(wParam, lParam);
      return true;
    default:
      return false;
  }
}

// An alive message counts only once a check is requested (state at or past kRequested): it
// restarts the time-out and marks the download.
void UpdateCheckMachine::OnDbAlive() {
  if (m_nUpdateState >= kRequested) {
    m_timers.SetTimer(TIMER_TIMEOUT_UPDATE, kTimeoutMs);
    m_nUpdateState = kDownloading;
  }
}

// Each progress message pushes the time-out back by kTimeoutMs while a worker exists.
void UpdateCheckMachine::OnDbProgress() {
  if (m_worker.IsRunning())
    m_timers.SetTimer(TIMER_TIMEOUT_UPDATE, kTimeoutMs);
}

// Runs the completion carried in wParam with its result first; kFinished then makes the next tick
// read the outcome.
void UpdateCheckMachine::OnDbComplete(plat::WParam callback, plat::LParam result) {
  plat::RunCompletion(callback, result);
  m_nUpdateState = kFinished;
}

void UpdateCheckMachine::OnWorkDone(plat::WParam wParam, plat::LParam lParam) {
  if (wParam != kWorkDoneUpdate)
    return;
  // Any update work-done returns to kIdle; only kUpdateNotStarted gets further handling.
  m_nUpdateState = kIdle;
  if (lParam != kUpdateNotStarted)
    return;
  SetStatusText(kTextNotStarted);
  // The check did not start: its time-out and its worker end here, so 1097 works again at the next
  // tick. The message about another running sync is the window's to show, after the worker is gone.
  m_timers.KillTimer(TIMER_TIMEOUT_UPDATE);
  const int code = m_worker.StartCode();
  m_worker.Stop();
  if (code == core::rc::kThreadCreateFailed)
    ui::ShowMessageBox(kTextBusy, ui::MB_OK);
}

// The result value is unused; the callback only ends the time-out, the request and the worker, and
// the tick reports the outcome.
void UpdateCheckMachine::OnUpdateFinished(int) {
  m_timers.KillTimer(TIMER_TIMEOUT_UPDATE);
  g_updateRequest.Finish();
  m_worker.Stop();
}

// Example: current "1.0", offered "1.1" and status installed shows the updated text and returns 7.
// With an empty current version, a same-version status shows the current text and anything else
// shows the never-checked text.
int UpdateCheckMachine::ShowLastUpdateResult() {
  const ProgramOutcome o = ReadOutcome();
  if (!o.current.empty() && net::VersionLess(o.current, o.offered)) {
    if (o.status == net::kSyncInstalled) {
      SetStatusText(UpdatedText(o.offered));
      return 7;
    }
    if (o.status == net::kSyncFailed)
      SetStatusText(kTextLastFailed);
    return 8;
  }
  if (!o.current.empty() || o.status == net::kSyncSameVersion)
    SetStatusText(CurrentText(o.current));
  else
    SetStatusText(kTextNeverChecked);
  return 8;
}

// Unlike ShowLastUpdateResult, this compares even when the current version is empty. It falls back
// on a non-empty offered version, and leaves the state at kFinished with the waiting text when
// neither applies.
void UpdateCheckMachine::ShowUpdateResult() {
  const ProgramOutcome o = ReadOutcome();
  if (net::VersionLess(o.current, o.offered)) {
    if (o.status == net::kSyncInstalled) {
      SetStatusText(UpdatedText(o.offered));
      m_nUpdateState = kInstalled;
    } else {
      SetStatusText(kTextUpdateFailed);
      m_nUpdateState = kDone;
    }
    return;
  }
  if (!o.offered.empty() || o.status == net::kSyncSameVersion) {
    SetStatusText(CurrentText(o.current));
    m_nUpdateState = kDone;
    return;
  }
  SetStatusText(kTextWaiting);
}

}  // namespace results
