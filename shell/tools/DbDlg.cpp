/*
 * A dialog that lists the records of a history log, newest first, for a date range, and can delete
 * the whole log file. In its sync form it lets the user choose components and hands them to m_run,
 * which carries out the sync steps. Step messages reach m_run through a UiWindow whose procedure
 * is WindowProc, and a single-shot step timer's timeouts go to m_run as well. Handlers that run
 * nested message loops hold a DeleteWhenIdle scope and check m_deletion afterwards, since done()
 * may have run meanwhile. The owner's pointer to the dialog is cleared on done and on destruction.
 */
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

#include "core/settings/DurCfg.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"
#include "platform/threads/Messages.h"
#include "shell/tools/HistoryRecords.h"
#include "shell/tools/SyncDlg.h"
#include "ui/controls/ExListCtrl.h"
#include "ui/messages/MessageSink.h"

namespace shell {

namespace {

QDate ToQDate(const QDateEdit& edit) {
  return edit.date();
}

Ymd ToYmd(const QDate& date) {
  return {date.year(), date.month(), date.day()};
}

}  // namespace

CDbDlg::CDbDlg(CDbDlg** ppOwner, core::CLogFile& history, bool syncForm,
               std::unique_ptr<HistorySyncStep> step)
    : m_ppOwner(ppOwner),
      m_history(history),
      m_bSyncForm(syncForm),
      m_window(
          std::make_unique<plat::UiWindow>([this](unsigned id, plat::WParam wParam, plat::LParam lParam) {
            // m_run is given this window and the dialog, so its step messages come back through
            // WindowProc.
            return WindowProc(id, wParam, lParam);
          })),
      m_run(history, std::move(step), *m_window, *this) {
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

  // The timer has no parent and is owned by the unique_ptr alone; being single-shot, each start
  // gives one timeout.
  m_stepTimer = std::make_unique<QTimer>();
  m_stepTimer->setSingleShot(true);
  QObject::connect(m_stepTimer.get(), &QTimer::timeout, this, [this] { OnStepTimeout(); });
}

CDbDlg::~CDbDlg() {
  // Stopped first, so no timeout can reach OnStepTimeout while the members are destroyed.
  m_stepTimer->stop();
  if (m_ppOwner && *m_ppOwner == this)
    *m_ppOwner = nullptr;
}

bool CDbDlg::OnInitDialog() {
  // The all-dates box is hidden here, so the user cannot change m_bAllDates from this dialog.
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
  // A log that is open already is used as it is; a log that cannot be opened leaves the list
  // empty.
  if (!m_history.IsOpen() && !m_history.Open())
    return;
  const Ymd from = ToYmd(ToQDate(*m_pFrom));
  const Ymd to = ToYmd(ToQDate(*m_pTo));
  std::vector<core::SLogOne> kept;
  const int count = m_history.CountRecords();
  // A record that cannot be read ends the loop and keeps those read before it. Inserting at the
  // front reverses file order: kept records 0, 1, 2 are shown as 2, 1, 0, the last written first.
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
  // Each column fits its contents and its header; the last one takes what is left.
  m_pList->FitColumnsToContents();
}

void CDbDlg::ShowRecord(const core::SLogOne& record) {
  const HistoryColumns c = RecordColumns(record);
  const int row = m_pList->AddRow(c.date);
  // Each row's item data points into m_rowRecords, which owns the copies; ClearList empties the
  // list before this vector, so no row is left pointing at a freed record.
  m_rowRecords.push_back(std::make_unique<core::SLogOne>(record));
  m_pList->SetItemData(row, reinterpret_cast<std::intptr_t>(m_rowRecords.back().get()));
  const std::u16string* texts[] = {&c.start, &c.end, &c.reason, &c.key, &c.result, &c.version, &c.detail};
  // Columns 1 to 7 take texts[0] to texts[6]; column 0 already holds the date given to AddRow.
  for (int column = 1; column <= 7; ++column)
    m_pList->SetItemText(row, column, *texts[column - 1]);
}

void CDbDlg::OnDeleteAll() {
  ClearList();
  // The log is closed before its file is unlinked; a failed unlink is not reported.
  m_history.Close();
  ::unlink(plat::Utf16ToUtf8(m_history.GetPath()).c_str());
}

void CDbDlg::OnAllDates() {
  m_bAllDates = m_pAll->isChecked();
  m_pFrom->setEnabled(!m_bAllDates);
  m_pTo->setEnabled(!m_bAllDates);
}

void CDbDlg::FillSyncGroups(CSyncDlg& chooser) const {
  const auto cfg = core::g_cfgDur.Get();
  for (CSyncDlg::Group& group : chooser.m_groups) {
    // Indexes 0 to 5 read the configured version; any other index, negative ones included, gives
    // an empty version.
    const int index = ComponentIndexOfKey(group.key);
    group.version = index >= 0 && index < 6 ? cfg->GetVersion(index) : std::u16string();
    group.status = u"동기화필요";
    // The first row, in the list's current order, whose column 4 equals the group's key decides. A
    // result of "실패" needs a sync, any other result does not, and a key with no row keeps "동기화필요".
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
  // A chooser still in its modal loop is rejected first, so RunChooser returns and OnStartSync
  // finds the deletion request.
  if (m_pChooser)
    m_pChooser->reject();
  done(QDialog::Rejected);
}

void CDbDlg::OnStartSync() {
  // The scope covers the message boxes and the modal chooser, whose nested loops may call done();
  // m_deletion is checked after them.
  const ui::DeleteWhenIdle::Scope handling(m_deletion);
  if (net::IsSyncRunning()) {
    ui::Messages().ShowMessageBox(u"현재 파일 동기화 작업 중입니다.\n파일 동기화 후 재동기화를 시작하세요.",
                                  ui::kProgramTitle, ui::MB_OK);
    return;
  }
  const QDate from = m_pFrom->date();
  const QDate to = m_pTo->date();
  // With fewer than 90 days between the dates, nothing starts: the start date moves back by
  // ThreeMonthsBackDays of the end month and the user presses the button again.
  if (from.daysTo(to) < 90) {
    ui::Messages().ShowMessageBox(
        u"동기화 시작 작업을 하기 위해서는\n최소 3개월간의 기간을 두시고 조회를 하셔야 합니다\n확인을 "
        u"누르시면 자동으로 "
        u"3개월 전의 날짜로 설정됩니다.",
        ui::kProgramTitle, ui::MB_OK);
    m_pFrom->setDate(from.addDays(-ThreeMonthsBackDays(to.month())));
    return;
  }
  m_run.ClearTasks();
  CSyncDlg chooser(this);
  FillSyncGroups(chooser);
  // m_pChooser lets Destroy close the chooser while its loop runs; it is cleared before the
  // chooser goes out of scope.
  m_pChooser = &chooser;
  const bool chosen = RunChooser(chooser);
  m_pChooser = nullptr;
  if (!chosen || m_deletion.Requested())
    return;
  std::vector<std::u16string> names = chooser.m_arrChosen;
  // Choosing "전체파일" replaces the choice with every group whose key index is 5 or less, in the
  // chooser's order.
  if (std::find(names.begin(), names.end(), u"전체파일") != names.end()) {
    names.clear();
    for (const auto& group : chooser.m_groups)
      if (ComponentIndexOfKey(group.key) <= 5)
        names.push_back(group.key);
  }
  m_run.BuildTasks(names);
  m_run.Start();
}

bool CDbDlg::StepTimerArmed() const {
  return m_stepTimer->isActive();
}

plat::LParam CDbDlg::WindowProc(unsigned id, plat::WParam, plat::LParam lParam) {
  const ui::DeleteWhenIdle::Scope handling(m_deletion);  // the next step's failure shows a message
  // Once done() has run, the messages of steps still running are dropped.
  if (m_deletion.Requested())
    return 0;
  m_run.OnStepMessage(id, lParam);
  return 0;
}

void CDbDlg::OnStepTimeout() {
  const ui::DeleteWhenIdle::Scope handling(m_deletion);  // the next step's failure shows a message
  m_run.OnStepTimeout();
}

void CDbDlg::ArmStepTimer(int ms) {
  m_stepTimer->start(ms);
}

void CDbDlg::StopStepTimer() {
  m_stepTimer->stop();
}

bool CDbDlg::ConfirmClose() {
  // While a sync runs, the close is refused.
  if (m_run.IsSyncing()) {
    ui::Messages().ShowMessageBox(u"동기화 실행 중입니다.\n동기화 종료 후 대화창을 닫아주십시오",
                                  ui::kProgramTitle, ui::MB_OK);
    return false;
  }
  // Each message runs a nested loop, after which the window may be going already.
  if (m_run.ProgramUpdated())
    ui::Messages().ShowMessageBox(
        u"Tarvenix 프로그램 최신 버전이 다운로드 됐습니다.\n Tarvenix 프로그램의 정상적인 운용을 "
        u"위해서는 Tarvenix을 수동으로 재시작해 주십시오.",
        ui::kProgramTitle, ui::MB_OK);
  // Each later box is shown only if no done() came during the box before it.
  if (m_run.LibraryUpdated() && !m_deletion.Requested())
    ui::Messages().ShowMessageBox(
        u"KSign 라이브러리 최신 버전이 다운로드 됐습니다.\n Tarvenix e 프로그램의 정상적인 운용을 "
        u"위해서는 Tarvenix를 수동으로 재시작해 주십시오.",
        ui::kProgramTitle, ui::MB_OK);
  // The service box is skipped when the program itself was updated.
  if (m_run.ServiceUpdated() && !m_run.ProgramUpdated() && !m_deletion.Requested())
    ui::Messages().ShowMessageBox(
        u"Orbalith가 업데이트 되었습니다.\n최신 버전을 사용하기 위해서는 Tarvenix을 수동으로 "
        u"재시작하시고\nOrbalith를 다시 실행해 주십시오.",
        ui::kProgramTitle, ui::MB_OK);
  return true;
}

void CDbDlg::closeEvent(QCloseEvent* event) {
  const ui::DeleteWhenIdle::Scope handling(m_deletion);
  // Once done() has run, the close goes through without asking.
  if (m_deletion.Requested()) {
    event->accept();
    return;
  }
  // A close that ConfirmClose refused is still accepted when done() came during its boxes.
  if (!ConfirmClose() && !m_deletion.Requested()) {
    event->ignore();
    return;
  }
  event->accept();
  done(QDialog::Rejected);
}

void CDbDlg::done(int result) {
  // Clears the owner's pointer at once and nulls m_ppOwner, so the destructor leaves the owner
  // alone. It then requests deletion, which each open scope's check sees after its nested loop.
  QDialog::done(result);
  if (m_ppOwner && *m_ppOwner == this)
    *m_ppOwner = nullptr;
  m_ppOwner = nullptr;
  m_deletion.Request();
}

}  // namespace shell
