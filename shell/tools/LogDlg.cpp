/*
 * The processing-log window and its entry queue. The logger hands each entry to
 * LogEntryQueue::Post on any thread, which stores it under a mutex and posts at most one wake
 * message until the window drains. The wake handler takes the whole batch, AddLog keeps each entry
 * as a CLogItem, and ShowItem adds a row only when the code filter passes. Refresh rebuilds the
 * rows from the kept items, so a changed filter also applies to past entries. Both the destructor
 * and done detach the queue from the logger before the window goes.
 */
#include "shell/tools/LogDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/logs/DurLogger.h"
#include "platform/text/Text.h"
#include "ui/controls/CheckComboBox.h"
#include "ui/controls/ExListCtrl.h"

namespace shell {

namespace {

QString Q(const char16_t* text) {
  return QString::fromUtf16(text);
}

const char16_t kHelpText[] =
    u"[처리로그 조회]는 사용자가 설정한 오류코드에 대한 LOG를 실시간으로 볼 수 있습니다.\n"
    u"상위오류코드는 10000 ~ 50000까지의 만단위 오류코드를 설정할 수 있으며 하위 오류코드는 상위오류코드 "
    u"값을 기준으로"
    u"\n1 ~ 9999번까지의 1000단위 오류코드 여러 건을 설정할 수 있습니다.\n"
    u"예를 들면 상위오류코드 10000번을 선택하고 하위오류코드 999, 2999를 선택했다면 LOG 리스트에 보여주는 "
    u"데이터는\n"
    u"10000 ~ 10999번까지의 오류코드 로그와 12000 ~ 12999의 오류코드 로그를 보여줍니다.\n"
    u"기본적으로 1 ~ 9999번까지의 오류코드 로그는 조건없이 보여줍니다.";

std::u16string TwoDigits(int value) {
  return plat::Utf8ToUtf16(plat::FormatC("%02d", value));
}

}  // namespace

bool LogFilterPasses(int code, int level, bool debug, int upperPosition, const std::array<bool, 10>& lower) {
  if ((level & 16) != 0 && !debug)
    return false;
  // A negative code becomes a large unsigned value here, so it fails both range tests below and is
  // not shown.
  const unsigned value = static_cast<unsigned>(code);
  if (value / 10000 == 0)
    return true;
  // Position 0 stands for 10000. For example, code 12345 with position 0 has ten-thousand 1 = 0 +
  // 1, and (2345)/1000 = 2, so it passes only when lower[2] ("2999") is checked.
  if (value / 10000 != static_cast<unsigned>(upperPosition + 1))
    return false;
  return lower[(value % 10000) / 1000];
}

void LogEntryQueue::Post(core::SLogEntry entry) {
  std::lock_guard lock(m_mutex);
  m_entries.push_back(std::move(entry));
  // m_bWakePending keeps a single wake message in flight. Storing Post's result means a failed
  // post leaves it false, so a later Post tries again.
  if (m_pWindow && !m_bWakePending)
    m_bWakePending = m_pWindow->Post(CLogDlg::kWakeMessage, 0, 0);
}

void LogEntryQueue::Attach(plat::MessageTarget* window) {
  std::lock_guard lock(m_mutex);
  m_pWindow = window;
  // Resetting the flag lets the next Post wake the newly attached window.
  m_bWakePending = false;
}

std::vector<core::SLogEntry> LogEntryQueue::TakeAll() {
  std::lock_guard lock(m_mutex);
  std::vector<core::SLogEntry> entries(std::make_move_iterator(m_entries.begin()),
                                       std::make_move_iterator(m_entries.end()));
  m_entries.clear();
  // The flag is cleared under the same lock as the take. An entry posted before this call is in
  // the returned batch, and one posted after it sends a fresh wake.
  m_bWakePending = false;
  return entries;
}

// Only builds the widgets; their first state is set in OnInitDialog.
CLogDlg::CLogDlg(CLogDlg** ppOwner) : m_ppOwner(ppOwner) {
  setWindowTitle(Q(u"처리로그 조회"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* grid = new QGridLayout(this);
  auto* help = new QLabel(Q(kHelpText), this);
  help->setWordWrap(true);
  grid->addWidget(help, 0, 0, 1, 2);

  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(Q(u"상위 오류코드"), this));
  m_pUpper = new QComboBox(this);
  for (const char* text : {"10000", "20000", "30000", "40000", "50000"})
    m_pUpper->addItem(QString::fromLatin1(text));
  filters->addWidget(m_pUpper);
  filters->addWidget(new QLabel(Q(u"선택한 하위 오류코드"), this));
  m_pLower = new ui::CCheckComboBox(this);
  m_pLower->SetDlgCtrlID(1146);
  m_pLower->setMinimumContentsLength(24);
  filters->addWidget(m_pLower, 1);
  grid->addLayout(filters, 1, 0, 1, 2);

  auto* options = new QHBoxLayout;
  m_pAutoScroll = new QCheckBox(Q(u"자동스크롤"), this);
  m_pDebug = new QCheckBox(Q(u"디버그 메세지"), this);
  m_pTopmost = new QCheckBox(Q(u"최상위 윈도우로 고정"), this);
  auto* refresh = new QPushButton(Q(u"갱신"), this);
  auto* clear = new QPushButton(Q(u"모두 지우기"), this);
  for (QWidget* widget : std::initializer_list<QWidget*>{m_pAutoScroll, m_pDebug, m_pTopmost})
    options->addWidget(widget);
  options->addStretch();
  options->addWidget(refresh);
  options->addWidget(clear);
  grid->addLayout(options, 2, 0, 1, 2);

  m_pList = new ui::CExListCtrl(this);
  grid->addWidget(m_pList, 3, 0, 1, 2);
  grid->setRowStretch(3, 1);
  resize(860, 540);

  connect(clear, &QPushButton::clicked, this, [this] { OnClearAll(); });
  connect(refresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
  connect(m_pTopmost, &QCheckBox::clicked, this, [this] { OnTopmost(); });
  connect(m_pUpper, &QComboBox::activated, this, [this] { OnUpperChanged(); });

  // The target that Post wakes; its callback runs on the user-interface thread, where DrainQueue
  // may touch the list.
  m_wake = std::make_unique<plat::UiWindow>([this](unsigned id, plat::WParam, plat::LParam) -> plat::LParam {
    if (id == kWakeMessage)
      DrainQueue();
    return 0;
  });
}

CLogDlg::~CLogDlg() {
  // The logger stops handing entries first; an entry under way only reaches the detached queue.
  core::g_durLogger.SetSink(nullptr);
  // With the wake target detached, a Post that is already running cannot reach m_wake after it is
  // destroyed. The queue itself is shared and may live on with the logger.
  m_queue->Attach(nullptr);
  // Cleared only while the opener still points at this window.
  if (m_ppOwner && *m_ppOwner == this)
    *m_ppOwner = nullptr;
}

bool CLogDlg::OnInitDialog() {
  m_pDebug->setChecked(m_bDebug);
  m_pAutoScroll->setChecked(m_bAutoScroll);
  m_pTopmost->setChecked(m_bTopmost);
  const ui::ExListColumnSetup columns[] = {
      {u"로그시각", 10, Qt::AlignLeft, ui::CExListCtrl::kSortText, {}},
      {u"코드", 10, Qt::AlignLeft, ui::CExListCtrl::kSortText, {}},
      {u"내용", 20, Qt::AlignLeft, ui::CExListCtrl::kSortText, {}},
      {u"메세지", 30, Qt::AlignLeft, ui::CExListCtrl::kSortText, {}},
  };
  layout()->activate();  // the list's width is shared among the columns
  m_pList->SetColumns(columns, false);
  m_pUpper->setCurrentIndex(0);
  m_pLower->clear();
  for (const char16_t* text :
       {u"999", u"1999", u"2999", u"3999", u"4999", u"5999", u"6999", u"7999", u"8999", u"9999"})
    m_pLower->AddString(text);
  // With upper position 0 and every lower thousand checked, all codes 0-19999 pass at first.
  m_pLower->SetCheckAll(true);
  // Attached before the sink is set, so the very first Post already has a window to wake.
  m_queue->Attach(m_wake.get());
  core::g_durLogger.SetSink(m_queue);
  return true;
}

void CLogDlg::DrainQueue() {
  for (const core::SLogEntry& entry : m_queue->TakeAll())
    AddLog(entry);
}

void CLogDlg::AddLog(const core::SLogEntry& entry) {
  auto item = std::make_unique<CLogItem>();
  item->time =
      TwoDigits(entry.time.hour) + u":" + TwoDigits(entry.time.minute) + u":" + TwoDigits(entry.time.second);
  item->level = entry.level;
  item->code = entry.code;
  item->message = plat::Utf8ToUtf16(entry.message);
  item->source = entry.hasSource ? plat::Utf8ToUtf16(entry.source) : std::u16string();
  m_logList.push_back(std::move(item));
  ShowItem(*m_logList.back());
}

bool CLogDlg::PassesFilter(int code, int level) const {
  std::array<bool, 10> lower{};
  for (int i = 0; i < 10; ++i)
    lower[i] = m_pLower->GetItemData(i) > 0;
  return LogFilterPasses(code, level, m_bDebug, m_pUpper->currentIndex(), lower);
}

void CLogDlg::ShowItem(const CLogItem& item) {
  if (!PassesFilter(item.code, item.level))
    return;
  const int row = m_pList->AddRow(item.time);
  // The row stores the address of the CLogItem owned by m_logList; OnClearAll clears the rows and
  // the items together.
  m_pList->SetItemData(row, reinterpret_cast<std::intptr_t>(&item));
  // Codes show five digits: 42 becomes "00042".
  m_pList->SetItemText(row, 1, plat::Utf8ToUtf16(plat::FormatC("%05d", item.code)));
  m_pList->SetItemText(row, 2, item.message);
  m_pList->SetItemText(row, 3, item.source);
  if (m_bAutoScroll)
    m_pList->scrollToBottom();
}

void CLogDlg::OnClearAll() {
  m_logList.clear();
  m_pList->DeleteAllItems();
  m_pList->clearSelection();
}

void CLogDlg::OnRefresh() {
  m_pList->DeleteAllItems();
  m_pList->clearSelection();
  // Filtered-out entries are still kept in m_logList, so re-showing them all applies the current
  // filter to the whole history.
  for (const auto& item : m_logList)
    ShowItem(*item);
}

void CLogDlg::OnTopmost() {
  // All three exchange values are read back from their boxes here, so debug and auto-scroll
  // changes take effect when this handler runs.
  m_bDebug = m_pDebug->isChecked();
  m_bAutoScroll = m_pAutoScroll->isChecked();
  m_bTopmost = m_pTopmost->isChecked();
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, m_bTopmost);
  // Changing the window flag hides a visible window, so it is shown again.
  if (visible)
    show();
}

void CLogDlg::OnUpperChanged() {
  // Until the user checks a lower thousand again, only codes 0-9999 pass.
  m_pLower->SetCheckAll(false);
}

void CLogDlg::done(int result) {
  QDialog::done(result);
  core::g_durLogger.SetSink(nullptr);
  m_queue->Attach(nullptr);
  if (m_ppOwner && *m_ppOwner == this)
    *m_ppOwner = nullptr;
  // Nulling m_ppOwner keeps the destructor from clearing the opener's pointer a second time;
  // deleteLater deletes the window once the current event has returned.
  m_ppOwner = nullptr;
  deleteLater();
}

}  // namespace shell
