/*
 * Drives the manual sync run. BuildTasks turns the chosen names into tasks and Start begins the
 * first. StartSyncFile takes the process-wide sync claim, starts the step and arms the host's
 * timer. The owner window forwards WM_DB_COMPLETE and WM_DB_PROGRESS to OnStepMessage. A
 * completion or the host's timeout appends the step's record to the history, quits the worker,
 * releases the claim, tells the host and starts the next undone task. A failed connection marks
 * only its own task done and starts nothing further.
 */
#include "shell/tools/ManualSyncRun.h"

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceTimeouts.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/updates/SyncStepStart.h"
#include "platform/text/Text.h"
#include "platform/threads/Messages.h"
#include "platform/threads/WorkerThread.h"
#include "shell/tools/HistoryRecords.h"
#include "ui/messages/MessageSink.h"

namespace shell {

namespace {

void Log(const std::string& text, int level = core::LOG_INFO) {
  core::g_durLogger.Log(text, nullptr, level);
}

// The completion function handed to the worker; the owner window calls the run's handler instead.
void OnStepDoneMarker(plat::LParam) {}

class DbThreadStep : public HistorySyncStep {
 public:
  int Start(const net::SStartDll& start, const std::string& reason,
            std::chrono::milliseconds connectTimeout) override {
    // Each step gets a fresh worker. On a resume failure the worker is dropped so IsRunning is
    // false; on a connect failure it is kept, so Record can read it and Quit stops it.
    m_worker = std::make_unique<plat::Worker<net::CDbThread>>();
    const int result = net::StartSyncStep(*m_worker, start, "STDDLG", reason, connectTimeout);
    if (result == core::rc::kThreadResumeFailed)
      m_worker.reset();
    return result;
  }
  void CheckVersion(int index) override {
    if (m_worker)
      net::AskComponentVersion(*m_worker, index);
  }
  bool IsRunning() const override { return m_worker != nullptr; }
  core::SLogOne Record() const override { return m_worker ? m_worker->StatusRecord() : core::SLogOne{}; }
  void Quit() override {
    if (!m_worker)
      return;
    m_worker->Abandon();
    m_worker.reset();  // posts WM_QUIT and joins within the bound
  }

 private:
  std::unique_ptr<plat::Worker<net::CDbThread>> m_worker;
};

}  // namespace

std::unique_ptr<HistorySyncStep> MakeDbThreadStep() {
  return std::make_unique<DbThreadStep>();
}

ManualSyncRun::ManualSyncRun(core::CLogFile& history, std::unique_ptr<HistorySyncStep> step,
                             plat::MessageTarget& owner, ManualSyncHost& host)
    : m_history(history), m_step(std::move(step)), m_owner(owner), m_host(host) {}

ManualSyncRun::~ManualSyncRun() {
  // Quits a step still running when the window goes, so its worker posts no more.
  if (m_step)
    m_step->Quit();
}

void ManualSyncRun::BuildTasks(const std::vector<std::u16string>& names) {
  // The task list is rebuilt from scratch in the given order. For example {"HELP", "KSIGN",
  // "MEDIDB"} gives tasks with indexes 2 and 5.
  m_tasks.clear();
  // Only the six synchronisable components become tasks ("KSIGN" and others are not offered).
  for (const auto& name : names)
    if (const int index = ComponentIndexOfKey(name); index <= 5)
      m_tasks.push_back({name, index, 0, 0});
}

void ManualSyncRun::Start() {
  if (!m_tasks.empty())
    StartSyncFile(kStartReason, m_tasks.front());
}

void ManualSyncRun::MarkDone() {
  // Marks every task with the current index, so a name chosen twice is done once.
  for (auto& t : m_tasks)
    if (t.index == m_index)
      t.done = 1;
}

int ManualSyncRun::StartSyncFile(const std::string& reason, const CSyncTask& task) {
  Log("CDbDlg::StartSyncFile() start", core::LOG_DEBUG);
  m_index = task.index;
  m_claim = net::SyncClaim::TryTake();
  // When another sync holds the claim, the task is only marked done and kThreadCreateFailed is
  // returned; no record, log or message is produced and m_syncing stays false.
  if (!m_claim.IsHeld()) {
    MarkDone();
    return core::rc::kThreadCreateFailed;
  }
  m_syncing = true;

  net::SStartDll start = net::MakeSyncStepStart(m_index, &OnStepDoneMarker, &m_owner);
  // The chooser's name of the component.
  start.key = task.name;
  m_key = task.name;
  // m_key and m_version are kept for the "key:version" detail of records written on a connect
  // failure or a time-out.
  m_version = start.version;

  // Start failures write no history record; they mark the task done, log, and release the claim.
  auto fail = [&](const char* text, int code) {
    MarkDone();
    Log(text, core::LOG_ERROR);
    EndSyncing();
    return code;
  };
  if (!net::HasInstitutionCode(start))
    return fail("[ERR] - StartSyncFile: 기관명 설정이 안되어 있음", core::rc::kBadAdminCode);
  const int result = m_step->Start(start, reason, core::ServiceTimeoutsOf(*core::g_cfgDur.Get()).connect);
  if (result == core::rc::kThreadCreateFailed)
    return fail("StartSyncFile() : 쓰레드 생성 실패", result);
  if (result == core::rc::kThreadResumeFailed)
    return fail("StartSyncFile() : 쓰레드 재시작 실패", result);
  // A connect failure leaves the remaining tasks undone and never calls StartNextTask, so the run
  // stops here.
  if (result != 0) {
    Log("StartSyncFile() : S2");
    core::SLogOne record = m_step->Record();
    if (record.Result().empty())
      record.SetResult("실패/연결 실패");
    record.SetDetail(plat::Utf16ToUtf8(m_key + u":" + m_version));
    m_history.AppendRecord(record);
    m_step->Quit();
    Log(plat::FormatC("CDbDlg::StartSyncFile(nError:%d, svrError:%d)\n", result, net::svrError));
    MarkDone();
    EndSyncing();
    const std::u16string text =
        u"현재 " + m_key +
        u" 파일 동기화 작업 중 연결이 실패했습니다.\n현재 네트워크 상태로 인해 다음 작업의 "
        u"동기화는 중지됩니다.\n네트워크 상태를 확인하시고 재동기화를 진행하세요.";
    ui::Messages().ShowMessageBox(text, u"파일 동기화 실패", ui::MB_OK | ui::MB_TOPMOST);
    return result;
  }
  Log("StartSyncFile() : S1");
  m_step->CheckVersion(m_index);
  // The step timer is armed only after a successful start, for kStepTimeoutMs (10000 ms).
  m_host.ArmStepTimer(kStepTimeoutMs);
  Log("CDbDlg::StartSyncFile() end");
  return 0;
}

void ManualSyncRun::EndSyncing() {
  m_syncing = false;
  m_claim.Release();
}

void ManualSyncRun::OnStepMessage(unsigned id, plat::LParam lParam) {
  if (id == plat::WM_DB_COMPLETE) {
    // A completion that comes after its step timed out (or after the window gave it up) is dropped.
    if (m_syncing && m_step->IsRunning())
      OnSyncFileComplete(static_cast<int>(lParam));
  } else if (id == plat::WM_DB_PROGRESS) {
    if (m_syncing)
      m_host.ArmStepTimer(kStepTimeoutMs);
  }
}

void ManualSyncRun::FinishStep(const core::SLogOne& record) {
  m_history.AppendRecord(record);
  m_step->Quit();
  EndSyncing();
}

void ManualSyncRun::OnSyncFileComplete(int result) {
  m_host.StopStepTimer();
  // Read before FinishStep quits the worker, because after Quit the step no longer has a worker to
  // report from.
  const core::SLogOne record = m_step->Record();
  const std::u16string text2 = plat::Utf8ToUtf16(record.Result());
  FinishStep(record);
  for (auto& task : m_tasks) {
    if (task.index != m_index)
      continue;
    task.done = 1;
    // Only a successful result updates a flag, and a later step for the same name overwrites it.
    if (result == 0) {
      if (task.name == u"TARVENIX")
        m_programUpdated = IsNewVersionText(text2);
      else if (task.name == u"ORBALITH")
        m_serviceUpdated = IsNewVersionText(text2);
      else if (task.name == u"KSIGN")
        m_libraryUpdated = IsNewVersionText(text2);
    }
  }
  // The host re-queries the list before the next step starts.
  m_host.StepRecorded();
  StartNextTask();
}

void ManualSyncRun::OnStepTimeout() {
  m_host.StopStepTimer();
  // A timer that fires after the step has already ended does nothing.
  if (!m_step->IsRunning())
    return;
  core::SLogOne record = m_step->Record();
  record.SetResult("실패/Sync Timeout");
  record.SetDetail(plat::Utf16ToUtf8(m_key + u":" + m_version));
  FinishStep(record);
  MarkDone();
  m_host.StepRecorded();
  StartNextTask();
}

void ManualSyncRun::StartNextTask() {
  // Once the window is going, no new step starts. When every task is done, the loop finds none and
  // the run simply stays idle.
  if (m_host.Going())
    return;
  for (const auto& task : m_tasks) {
    if (!task.done) {
      StartSyncFile(kStartReason, task);
      return;
    }
  }
}

}  // namespace shell
