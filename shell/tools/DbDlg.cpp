#include "shell/tools/DbDlg.h"

#include <sys/stat.h>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "core/DurCfg.h"
#include "core/DurLogger.h"
#include "net/ErrorCodeTable.h"
#include "net/ResultCodes.h"
#include "platform/Messages.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/WorkerThread.h"
#include "shell/tools/HistoryRecords.h"
#include "shell/tools/SyncDlg.h"
#include "ui/controls/ExListCtrl.h"
#include "ui/messages/MessageSink.h"

namespace shell {

namespace {

void Log(const std::string& text, int level = core::LOG_INFO) {
  core::g_durLogger.Log(text, nullptr, level);
}

// The completion function handed to the worker; the window calls its own handler instead.
void OnStepDoneMarker(plat::LParam) {}

class DbThreadStep : public HistorySyncStep {
 public:
  int Start(const net::SStartDll& start, const std::string& reason, int connectTimeoutMs) override {
    m_worker = std::make_unique<plat::Worker<net::CDbThread>>();
    m_worker->Prepare(start);
    m_worker->SetRequester("STDDLG");
    if (!m_worker->Resume()) {
      m_worker.reset();
      return net::rc::kThreadResumeFailed;
    }
    return m_worker->Connect(reason, connectTimeoutMs);
  }
  void CheckVersion(int index) override {
    if (m_worker)
      m_worker->PostThreadMessage(plat::WM_DB_CHECKVERSION, static_cast<plat::WParam>(index));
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

QDate ToQDate(const QDateEdit& edit) {
  return edit.date();
}

Ymd ToYmd(const QDate& date) {
  return {date.year(), date.month(), date.day()};
}

std::string Narrow(const std::u16string& text) {
  return plat::Utf16ToUtf8(text);
}

}  // namespace

std::unique_ptr<HistorySyncStep> MakeDbThreadStep() {
  return std::make_unique<DbThreadStep>();
}

CDbDlg::CDbDlg(CDbDlg** ppOwner, core::CLogFile& history, bool syncForm,
               std::unique_ptr<HistorySyncStep> step)
    : m_ppOwner(ppOwner), m_history(history), m_bSyncForm(syncForm), m_step(std::move(step)) {
  setWindowTitle(QStringLiteral("자료전송 이력조회"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* grid = new QGridLayout(this);
  auto* bar = new QHBoxLayout;
  m_pAll = new QCheckBox(QStringLiteral("전체"), this);
  bar->addWidget(m_pAll);
  bar->addWidget(new QLabel(QStringLiteral("기간"), this));
  m_pFrom = new QDateEdit(this);
  m_pTo = new QDateEdit(this);
  for (QDateEdit* edit : {m_pFrom, m_pTo}) {
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  bar->addWidget(m_pFrom);
  bar->addWidget(new QLabel(QStringLiteral("~"), this));
  bar->addWidget(m_pTo);
  bar->addStretch();
  m_pStart = new QPushButton(QStringLiteral("동기화시작"), this);
  auto* query = new QPushButton(QStringLiteral("조회"), this);
  auto* remove = new QPushButton(QStringLiteral("전체 삭제"), this);
  bar->addWidget(m_pStart);
  bar->addWidget(query);
  bar->addWidget(remove);
  grid->addLayout(bar, 0, 0);
  m_pList = new ui::CExListCtrl(this);
  grid->addWidget(m_pList, 1, 0);
  grid->setRowStretch(1, 1);
  resize(900, 460);

  connect(query, &QPushButton::clicked, this, [this] { OnQuery(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
  connect(m_pStart, &QPushButton::clicked, this, [this] { OnStartSync(); });
  connect(m_pAll, &QCheckBox::clicked, this, [this] { OnAllDates(); });

  m_window = std::make_unique<plat::UiWindow>([this](unsigned id, plat::WParam wParam, plat::LParam lParam) {
    return WindowProc(id, wParam, lParam);
  });
  m_stepTimer = std::make_unique<QTimer>();
  m_stepTimer->setSingleShot(true);
  QObject::connect(m_stepTimer.get(), &QTimer::timeout, this, [this] { OnStepTimeout(); });
}

CDbDlg::~CDbDlg() {
  m_stepTimer->stop();
  if (m_step)
    m_step->Quit();
  if (m_ppOwner && *m_ppOwner == this)
    *m_ppOwner = nullptr;
}

bool CDbDlg::OnInitDialog() {
  m_pAll->hide();
  if (!m_bSyncForm)
    m_pStart->hide();
  else
    setWindowTitle(QStringLiteral("동기화 이력조회"));
  const ui::ExListColumnSetup columns[] = {
      {u"일자", 20, Qt::AlignCenter, ui::CExListCtrl::kSortText, {}},
      {u"시작 시각", 20, Qt::AlignCenter, ui::CExListCtrl::kSortText, {}},
      {u"종료 시각", 20, Qt::AlignCenter, ui::CExListCtrl::kSortText, {}},
      {u"시작 요인", 30, Qt::AlignCenter, ui::CExListCtrl::kSortText, {}},
      {u"동기화 파일명", 35, Qt::AlignCenter, ui::CExListCtrl::kSortText, {}},
      {u"결과", 20, Qt::AlignLeft, ui::CExListCtrl::kSortText, {}},
      {u"현재버전", 30, Qt::AlignLeft, ui::CExListCtrl::kSortText, {}},
      {u"내용", 40, Qt::AlignLeft, ui::CExListCtrl::kSortText, {}},
  };
  layout()->activate();  // the list's width is shared among the columns
  m_pList->SetColumns(columns, false);
  m_pFrom->setDate(QDate::currentDate());
  m_pTo->setDate(QDate::currentDate());
  m_pFrom->setEnabled(!m_bAllDates);
  m_pTo->setEnabled(!m_bAllDates);
  OnQuery();
  return true;
}

void CDbDlg::ClearList() {
  m_pList->DeleteAllItems();
  m_pList->clearSelection();
  m_rowRecords.clear();
}

void CDbDlg::OnQuery() {
  ClearList();
  if (!m_history.IsOpen() && !m_history.Open())
    return;
  const Ymd from = ToYmd(ToQDate(*m_pFrom));
  const Ymd to = ToYmd(ToQDate(*m_pTo));
  std::vector<core::SLogOne> kept;
  const int count = m_history.CountRecords();
  for (int i = 0; i < count; ++i) {
    core::SLogOne record;
    if (!m_history.ReadRecord(record, i))
      break;
    if (m_bAllDates || InPeriod(record, from, to))
      kept.insert(kept.begin(), record);
  }
  m_history.Close();
  for (const auto& record : kept)
    ShowRecord(record);
  // Each column fits its contents and its header.
  m_pList->resizeColumnsToContents();
  for (int column = 0; column < m_pList->model()->columnCount(); ++column) {
    const QString heading = m_pList->model()->headerData(column, Qt::Horizontal).toString();
    const int headingWidth = m_pList->horizontalHeader()->fontMetrics().horizontalAdvance(heading) + 16;
    m_pList->setColumnWidth(column, std::max(m_pList->columnWidth(column), headingWidth));
  }
}

void CDbDlg::ShowRecord(const core::SLogOne& record) {
  const HistoryColumns c = RecordColumns(record);
  const int row = m_pList->AddRow(c.date);
  m_rowRecords.push_back(std::make_unique<core::SLogOne>(record));
  m_pList->SetItemData(row, reinterpret_cast<std::intptr_t>(m_rowRecords.back().get()));
  const std::u16string* texts[] = {&c.start, &c.end, &c.reason, &c.key, &c.result, &c.version, &c.detail};
  for (int column = 1; column <= 7; ++column)
    m_pList->SetItemText(row, column, *texts[column - 1]);
}

void CDbDlg::OnDeleteAll() {
  ClearList();
  m_history.Close();
  ::unlink(Narrow(m_history.GetPath()).c_str());
}

void CDbDlg::OnAllDates() {
  m_bAllDates = m_pAll->isChecked();
  m_pFrom->setEnabled(!m_bAllDates);
  m_pTo->setEnabled(!m_bAllDates);
}

void CDbDlg::FillSyncGroups(CSyncDlg& chooser) const {
  const auto cfg = core::g_cfgDur.Get();
  for (CSyncDlg::Group& group : chooser.m_groups) {
    const int index = ComponentIndexOfKey(group.key);
    group.version = index >= 0 && index < 6 ? cfg->GetVersion(index) : std::u16string();
    group.status = u"동기화필요";
    for (int row = 0; row < m_pList->GetItemCount(); ++row) {
      if (m_pList->GetItemText(row, 4) != group.key)
        continue;
      group.status = m_pList->GetItemText(row, 5) == u"실패" ? u"동기화필요" : u"동기화필요없음";
      break;
    }
  }
}

bool CDbDlg::RunChooser(CSyncDlg& chooser) {
  return chooser.DoModal() == QDialog::Accepted;
}

void CDbDlg::Destroy() {
  if (m_pChooser)
    m_pChooser->reject();
  done(QDialog::Rejected);
}

void CDbDlg::OnStartSync() {
  const ui::DeleteWhenIdle::Scope handling(m_deletion);
  if (net::IsSyncRunning()) {
    ui::Messages().ShowMessageBox(u"현재 파일 동기화 작업 중입니다.\n파일 동기화 후 재동기화를 시작하세요.",
                                  ui::kProgramTitle, ui::MB_OK);
    return;
  }
  const QDate from = m_pFrom->date();
  const QDate to = m_pTo->date();
  if (from.daysTo(to) < 90) {
    ui::Messages().ShowMessageBox(
        u"동기화 시작 작업을 하기 위해서는\n최소 3개월간의 기간을 두시고 조회를 하셔야 합니다\n확인을 "
        u"누르시면 자동으로 "
        u"3개월 전의 날짜로 설정됩니다.",
        ui::kProgramTitle, ui::MB_OK);
    m_pFrom->setDate(from.addDays(-ThreeMonthsBackDays(to.month())));
    return;
  }
  m_tasks.clear();
  CSyncDlg chooser(this);
  FillSyncGroups(chooser);
  m_pChooser = &chooser;
  const bool chosen = RunChooser(chooser);
  m_pChooser = nullptr;
  if (!chosen || m_deletion.Requested())
    return;
  std::vector<std::u16string> names = chooser.m_arrChosen;
  if (std::find(names.begin(), names.end(), u"전체파일") != names.end()) {
    names.clear();
    for (const auto& group : chooser.m_groups)
      if (ComponentIndexOfKey(group.key) <= 5)
        names.push_back(group.key);
  }
  BuildTasks(names);
  if (!m_tasks.empty())
    StartSyncFile(kStartReason, m_tasks.front());
}

void CDbDlg::BuildTasks(const std::vector<std::u16string>& names) {
  m_tasks.clear();
  // Only the six synchronisable components become tasks ("KSIGN" and others are not offered).
  for (const auto& name : names)
    if (const int index = ComponentIndexOfKey(name); index <= 5)
      m_tasks.push_back({name, index, 0, 0});
}

int CDbDlg::StartSyncFile(const std::string& reason, const CSyncTask& task) {
  Log("CDbDlg::StartSyncFile() start", core::LOG_DEBUG);
  m_nIndex = task.index;
  auto markDone = [this] {
    for (auto& t : m_tasks)
      if (t.index == m_nIndex)
        t.done = 1;
  };
  m_claim = net::SyncClaim::TryTake();
  if (!m_claim.IsHeld()) {
    markDone();
    return net::rc::kThreadCreateFailed;
  }
  m_bSyncing = true;
  core::g_cfgDur.Initialize();

  // A missing or tiny component file asks the server for the whole package.
  if (m_nIndex >= 0 && m_nIndex < 6) {
    const auto cfg = core::g_cfgDur.Get();
    const std::string file = plat::InProgramFolder(Narrow(cfg->m_arrFileName[m_nIndex]));
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || info.st_size <= 100) {
      const int index = m_nIndex;
      core::g_cfgDur.Update([index](core::CDurCfg& c) {
        c.m_arrVersion[index] = index == 1 ? u"030000" : u"0";
        return true;
      });
    }
  }
  const auto cfg = core::g_cfgDur.Get();
  net::SStartDll start;
  start.callback = &OnStepDoneMarker;
  start.host = cfg->m_bBroker ? cfg->m_strBroHost1 : cfg->m_strHost1;
  start.port = static_cast<unsigned>(cfg->m_bBroker ? cfg->m_nBroPort1 : cfg->m_nPort1);
  start.adminCode = cfg->GetAdminCode();
  start.synchronous = false;
  start.owner = m_window.get();
  start.downloadDir = cfg->m_strDownloadDir;
  start.key = task.name;
  start.index = m_nIndex;
  start.version = m_nIndex >= 0 && m_nIndex < 6 ? cfg->GetVersion(m_nIndex) : std::u16string();
  m_strKey = task.name;
  m_strVersion = start.version;
  m_strReason = reason;

  auto fail = [&](const char* text, int code) {
    markDone();
    Log(text, core::LOG_ERROR);
    EndSyncing();
    return code;
  };
  if (start.adminCode.size() != 8)
    return fail("[ERR] - StartSyncFile: 기관명 설정이 안되어 있음", net::rc::kBadAdminCode);
  const int result = m_step->Start(start, reason, static_cast<int>(cfg->m_nTimeOutConnect));
  if (result == net::rc::kThreadCreateFailed)
    return fail("StartSyncFile() : 쓰레드 생성 실패", result);
  if (result == net::rc::kThreadResumeFailed)
    return fail("StartSyncFile() : 쓰레드 재시작 실패", result);
  if (result != 0) {
    Log("StartSyncFile() : S2");
    core::SLogOne record = m_step->Record();
    if (record.Result().empty())
      record.SetResult("실패/연결 실패");
    record.SetDetail(Narrow(m_strKey + u":" + m_strVersion));
    m_history.AppendRecord(record);
    m_step->Quit();
    Log(plat::FormatC("CDbDlg::StartSyncFile(nError:%d, svrError:%d)\n", result, net::svrError));
    markDone();
    EndSyncing();
    const std::u16string text =
        u"현재 " + m_strKey +
        u" 파일 동기화 작업 중 연결이 실패했습니다.\n현재 네트워크 상태로 인해 다음 작업의 "
        u"동기화는 중지됩니다.\n네트워크 상태를 확인하시고 재동기화를 진행하세요.";
    ui::Messages().ShowMessageBox(text, u"파일 동기화 실패", ui::MB_OK | ui::MB_TOPMOST);
    return result;
  }
  Log("StartSyncFile() : S1");
  m_step->CheckVersion(m_nIndex);
  m_stepTimer->start(kStepTimeoutMs);
  Log("CDbDlg::StartSyncFile() end");
  return 0;
}

void CDbDlg::EndSyncing() {
  m_bSyncing = false;
  m_claim.Release();
}

bool CDbDlg::StepTimerArmed() const {
  return m_stepTimer->isActive();
}

plat::LParam CDbDlg::WindowProc(unsigned id, plat::WParam, plat::LParam lParam) {
  const ui::DeleteWhenIdle::Scope handling(m_deletion);  // the next step's failure shows a message
  if (m_deletion.Requested())
    return 0;
  if (id == plat::WM_DB_COMPLETE) {
    // A completion that comes after its step timed out (or after the window gave it up) is dropped.
    if (m_bSyncing && m_step->IsRunning())
      OnSyncFileComplete(static_cast<int>(lParam));
  } else if (id == plat::WM_DB_PROGRESS) {
    if (m_bSyncing)
      m_stepTimer->start(kStepTimeoutMs);
  }
  return 0;
}

void CDbDlg::FinishStep(const core::SLogOne& record) {
  m_history.AppendRecord(record);
  m_step->Quit();
  EndSyncing();
}

void CDbDlg::OnSyncFileComplete(int result) {
  m_stepTimer->stop();
  const core::SLogOne record = m_step->Record();
  const std::u16string text2 = plat::Utf8ToUtf16(record.Result());
  FinishStep(record);
  for (auto& task : m_tasks) {
    if (task.index != m_nIndex)
      continue;
    task.done = 1;
    if (result == 0) {
      if (task.name == u"TARVENIX")
        m_bProgramUpdated = IsNewVersionText(text2);
      else if (task.name == u"ORBALITH")
        m_bServiceUpdated = IsNewVersionText(text2);
      else if (task.name == u"KSIGN")
        m_bLibraryUpdated = IsNewVersionText(text2);
    }
  }
  OnQuery();
  StartNextTask();
}

void CDbDlg::OnStepTimeout() {
  const ui::DeleteWhenIdle::Scope handling(m_deletion);  // the next step's failure shows a message
  m_stepTimer->stop();
  if (!m_step->IsRunning())
    return;
  core::SLogOne record = m_step->Record();
  record.SetResult("실패/Sync Timeout");
  record.SetDetail(Narrow(m_strKey + u":" + m_strVersion));
  FinishStep(record);
  for (auto& task : m_tasks)
    if (task.index == m_nIndex)
      task.done = 1;
  OnQuery();
  StartNextTask();
}

void CDbDlg::StartNextTask() {
  if (m_deletion.Requested())
    return;
  for (const auto& task : m_tasks) {
    if (!task.done) {
      StartSyncFile(kStartReason, task);
      return;
    }
  }
}

bool CDbDlg::ConfirmClose() {
  if (m_bSyncing) {
    ui::Messages().ShowMessageBox(u"동기화 실행 중입니다.\n동기화 종료 후 대화창을 닫아주십시오",
                                  ui::kProgramTitle, ui::MB_OK);
    return false;
  }
  // Each message runs a nested loop, after which the window may be going already.
  if (m_bProgramUpdated)
    ui::Messages().ShowMessageBox(
        u"Tarvenix 프로그램 최신 버전이 다운로드 됐습니다.\n Tarvenix 프로그램의 정상적인 운용을 "
        u"위해서는 Tarvenix을 수동으로 재시작해 주십시오.",
        ui::kProgramTitle, ui::MB_OK);
  if (m_bLibraryUpdated && !m_deletion.Requested())
    ui::Messages().ShowMessageBox(
        u"KSign 라이브러리 최신 버전이 다운로드 됐습니다.\n Tarvenix e 프로그램의 정상적인 운용을 "
        u"위해서는 Tarvenix를 수동으로 재시작해 주십시오.",
        ui::kProgramTitle, ui::MB_OK);
  if (m_bServiceUpdated && !m_bProgramUpdated && !m_deletion.Requested())
    ui::Messages().ShowMessageBox(
        u"Orbalith가 업데이트 되었습니다.\n최신 버전을 사용하기 위해서는 Tarvenix을 수동으로 "
        u"재시작하시고\nOrbalith를 다시 실행해 주십시오.",
        ui::kProgramTitle, ui::MB_OK);
  return true;
}

void CDbDlg::closeEvent(QCloseEvent* event) {
  const ui::DeleteWhenIdle::Scope handling(m_deletion);
  if (m_deletion.Requested()) {
    event->accept();
    return;
  }
  if (!ConfirmClose() && !m_deletion.Requested()) {
    event->ignore();
    return;
  }
  event->accept();
  done(QDialog::Rejected);
}

void CDbDlg::done(int result) {
  QDialog::done(result);
  if (m_ppOwner && *m_ppOwner == this)
    *m_ppOwner = nullptr;
  m_ppOwner = nullptr;
  m_deletion.Request();
}

}  // namespace shell
