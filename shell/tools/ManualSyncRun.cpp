#include "shell/tools/ManualSyncRun.h"

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/updates/SyncStepStart.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "platform/WorkerThread.h"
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
  int Start(const net::SStartDll& start, const std::string& reason, int connectTimeoutMs) override {
    worker_ = std::make_unique<plat::Worker<net::CDbThread>>();
    const int result = net::StartSyncStep(*worker_, start, "STDDLG", reason, connectTimeoutMs);
    if (result == core::rc::kThreadResumeFailed)
      worker_.reset();
    return result;
  }
  void CheckVersion(int index) override {
    if (worker_)
      net::AskComponentVersion(*worker_, index);
  }
  bool IsRunning() const override { return worker_ != nullptr; }
  core::SLogOne Record() const override { return worker_ ? worker_->StatusRecord() : core::SLogOne{}; }
  void Quit() override {
    if (!worker_)
      return;
    worker_->Abandon();
    worker_.reset();  // posts WM_QUIT and joins within the bound
  }

 private:
  std::unique_ptr<plat::Worker<net::CDbThread>> worker_;
};

}  // namespace

std::unique_ptr<HistorySyncStep> MakeDbThreadStep() {
  return std::make_unique<DbThreadStep>();
}

ManualSyncRun::ManualSyncRun(core::CLogFile& history, std::unique_ptr<HistorySyncStep> step,
                             plat::MessageTarget& owner, ManualSyncHost& host)
    : history_(history), step_(std::move(step)), owner_(owner), host_(host) {}

ManualSyncRun::~ManualSyncRun() {
  if (step_)
    step_->Quit();
}

void ManualSyncRun::BuildTasks(const std::vector<std::u16string>& names) {
  tasks_.clear();
  // Only the six synchronisable components become tasks ("KSIGN" and others are not offered).
  for (const auto& name : names)
    if (const int index = ComponentIndexOfKey(name); index <= 5)
      tasks_.push_back({name, index, 0, 0});
}

void ManualSyncRun::Start() {
  if (!tasks_.empty())
    StartSyncFile(kStartReason, tasks_.front());
}

void ManualSyncRun::MarkDone() {
  for (auto& t : tasks_)
    if (t.index == index_)
      t.done = 1;
}

int ManualSyncRun::StartSyncFile(const std::string& reason, const CSyncTask& task) {
  Log("CDbDlg::StartSyncFile() start", core::LOG_DEBUG);
  index_ = task.index;
  claim_ = net::SyncClaim::TryTake();
  if (!claim_.IsHeld()) {
    MarkDone();
    return core::rc::kThreadCreateFailed;
  }
  syncing_ = true;

  net::SStartDll start = net::MakeSyncStepStart(index_, &OnStepDoneMarker, &owner_);
  // The chooser's name of the component.
  start.key = task.name;
  key_ = task.name;
  version_ = start.version;

  auto fail = [&](const char* text, int code) {
    MarkDone();
    Log(text, core::LOG_ERROR);
    EndSyncing();
    return code;
  };
  if (!net::HasInstitutionCode(start))
    return fail("[ERR] - StartSyncFile: 기관명 설정이 안되어 있음", core::rc::kBadAdminCode);
  const int result = step_->Start(start, reason, static_cast<int>(core::g_cfgDur->m_nTimeOutConnect));
  if (result == core::rc::kThreadCreateFailed)
    return fail("StartSyncFile() : 쓰레드 생성 실패", result);
  if (result == core::rc::kThreadResumeFailed)
    return fail("StartSyncFile() : 쓰레드 재시작 실패", result);
  if (result != 0) {
    Log("StartSyncFile() : S2");
    core::SLogOne record = step_->Record();
    if (record.Result().empty())
      record.SetResult("실패/연결 실패");
    record.SetDetail(plat::Utf16ToUtf8(key_ + u":" + version_));
    history_.AppendRecord(record);
    step_->Quit();
    Log(plat::FormatC("CDbDlg::StartSyncFile(nError:%d, svrError:%d)\n", result, net::svrError));
    MarkDone();
    EndSyncing();
    const std::u16string text =
        u"현재 " + key_ +
        u" 파일 동기화 작업 중 연결이 실패했습니다.\n현재 네트워크 상태로 인해 다음 작업의 "
        u"동기화는 중지됩니다.\n네트워크 상태를 확인하시고 재동기화를 진행하세요.";
    ui::Messages().ShowMessageBox(text, u"파일 동기화 실패", ui::MB_OK | ui::MB_TOPMOST);
    return result;
  }
  Log("StartSyncFile() : S1");
  step_->CheckVersion(index_);
  host_.ArmStepTimer(kStepTimeoutMs);
  Log("CDbDlg::StartSyncFile() end");
  return 0;
}

void ManualSyncRun::EndSyncing() {
  syncing_ = false;
  claim_.Release();
}

void ManualSyncRun::OnStepMessage(unsigned id, plat::LParam lParam) {
  if (id == plat::WM_DB_COMPLETE) {
    // A completion that comes after its step timed out (or after the window gave it up) is dropped.
    if (syncing_ && step_->IsRunning())
      OnSyncFileComplete(static_cast<int>(lParam));
  } else if (id == plat::WM_DB_PROGRESS) {
    if (syncing_)
      host_.ArmStepTimer(kStepTimeoutMs);
  }
}

void ManualSyncRun::FinishStep(const core::SLogOne& record) {
  history_.AppendRecord(record);
  step_->Quit();
  EndSyncing();
}

void ManualSyncRun::OnSyncFileComplete(int result) {
  host_.StopStepTimer();
  const core::SLogOne record = step_->Record();
  const std::u16string text2 = plat::Utf8ToUtf16(record.Result());
  FinishStep(record);
  for (auto& task : tasks_) {
    if (task.index != index_)
      continue;
    task.done = 1;
    if (result == 0) {
      if (task.name == u"TARVENIX")
        programUpdated_ = IsNewVersionText(text2);
      else if (task.name == u"ORBALITH")
        serviceUpdated_ = IsNewVersionText(text2);
      else if (task.name == u"KSIGN")
        libraryUpdated_ = IsNewVersionText(text2);
    }
  }
  host_.StepRecorded();
  StartNextTask();
}

void ManualSyncRun::OnStepTimeout() {
  host_.StopStepTimer();
  if (!step_->IsRunning())
    return;
  core::SLogOne record = step_->Record();
  record.SetResult("실패/Sync Timeout");
  record.SetDetail(plat::Utf16ToUtf8(key_ + u":" + version_));
  FinishStep(record);
  MarkDone();
  host_.StepRecorded();
  StartNextTask();
}

void ManualSyncRun::StartNextTask() {
  if (host_.Going())
    return;
  for (const auto& task : tasks_) {
    if (!task.done) {
      StartSyncFile(kStartReason, task);
      return;
    }
  }
}

}  // namespace shell
