// The log window, the sync and transmission history window and the sync chooser, offscreen: the log
// filter, threads that log while the window clears, the history records and their period, the sync
// chain over a fake step (completions, a late completion, a time-out, a failed connection), and the
// chooser's components that are not offered; logging out while a window waits in a box.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "core/logs/DurLogger.h"
#include "core/logs/LogFile.h"
#include "core/settings/DurCfg.h"
#include "net/updates/SyncClaim.h"
#include "platform/text/Text.h"
#include "platform/threads/TimerSet.h"
#include "shell/settings/DurConfigDlg.h"
#include "shell/tools/DbDlg.h"
#include "shell/tools/HistoryRecords.h"
#include "shell/tools/LogDlg.h"
#include "shell/tools/SyncDlg.h"
#include "shell/tools/ToolWindowSet.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/WidgetApp.h"
#include "ui/controls/CheckComboBox.h"
#include "ui/controls/ExListCtrl.h"

namespace {

using namespace shell;

// Each case feeds a code, a level, the debug flag, an upper index and a set of checked lower items
// to LogFilterPasses. With nothing checked, codes below 10000 pass at levels 2 and 8, and level 16
// passes only with debug. With items 0 and 2 checked under upper 0, 10000 and 10999 pass, 11000
// does not, 12500 passes and 13000 does not. 22000 passes only under upper 1. -1, 60000 and level
// 24 never pass.
TEST(LogFilterTest, CodesLevelsAndCombos) {
  std::array<bool, 10> some{};
  some[0] = some[2] = true;  // "999" and "2999"
  const std::array<bool, 10> none{};
  struct Case {
    int code, level;
    bool debug;
    int upper;
    // The lower set is held by pointer so that both cases can share the two arrays declared above.
    const std::array<bool, 10>* lower;
    bool shown;
  };
  const Case cases[] = {
      {0, 2, false, 0, &none, true},       {9999, 8, false, 0, &none, true},
      {9999, 16, false, 0, &none, false},  {9999, 16, true, 0, &none, true},
      {10000, 2, false, 0, &some, true},   {10999, 2, false, 0, &some, true},
      {11000, 2, false, 0, &some, false},  {12500, 2, false, 0, &some, true},
      {13000, 2, false, 0, &some, false},  {20000, 2, false, 0, &some, false},
      {22000, 2, false, 1, &some, true},   {60000, 2, false, 0, &some, false},
      {-1, 2, false, 0, &some, false},     {12000, 2, false, 0, &none, false},
      {12000, 24, false, 0, &some, false},
  };
  // The code and level are streamed on failure, so a failing row of the table can be identified.
  for (const Case& c : cases)
    EXPECT_EQ(LogFilterPasses(c.code, c.level, c.debug, c.upper, *c.lower), c.shown)
        << c.code << "/" << c.level;
}

// WithWidgetApp gives the widgets an application. SetUp writes tarvenix.ini and Sched.ini before
// it calls g_cfgDur.Initialize, and it points m_history at log/History.Sync.
class ToolWindowsTest : public ::testing::Test, tvxtest::WithWidgetApp {
 protected:
  void SetUp() override {
    m_home.write("tarvenix.ini",
                 "[Log]\r\nLog=0\r\nDebug=1\r\n[Server]\r\nHost1=127.0.0.1\r\nPort1=9203\r\n");
    m_home.write("Sched.ini", "[SyncDB]\r\nAdminCode=12345678\r\n");
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    // Writing a file into log/ creates the folder that History.Sync and History.Resend are kept
    // in.
    m_home.write("log/.keep", "");
    m_history.SetPath(plat::Utf8ToUtf16(m_home.file("log/History.Sync")));
  }

  // The record runs from hour:00:00 to hour:00:05, which the column checks read back as "10:00:00"
  // and "10:00:05".
  static core::SLogOne Record(int y, int m, int d, const char* result, const char* detail, int hour = 10) {
    core::SLogOne record;
    record.SetStart({y, m, d, hour, 0, 0});
    record.SetEnd({y, m, d, hour, 0, 5});
    record.SetLabel("스케줄러");
    record.SetResult(result);
    record.SetDetail(detail);
    return record;
  }

  tvxtest::TempHome m_home;
  tvxtest::RecordingMessageSink m_sink;
  // m_scoped is declared after m_sink, so it is destroyed before the sink it refers to. The tests
  // read message boxes from m_sink.shown.
  tvxtest::ScopedMessageSink m_scoped{m_sink};
  core::CLogFile m_history;
};

TEST_F(ToolWindowsTest, LogWindowShowsFiltersRefreshesAndClears) {
  CLogDlg* slot = nullptr;
  // The window gets the address of its opener's pointer; closing it must set that pointer back to
  // null.
  auto* dialog = new CLogDlg(&slot);
  slot = dialog;
  dialog->OnInitDialog();
  // The lower combo starts with 10 items, and its text shows the first items checked.
  EXPECT_EQ(dialog->Lower().count(), 10);
  EXPECT_EQ(dialog->Lower().GetWindowText().substr(0, 9), u"999, 1999");
  // Three entries are logged: code 5 at info, 10500 at error, and 7 at debug. The list shows the
  // code as five digits ("00005") and an 8-character first column.
  core::g_durLogger.Log("plain", "src", core::LOG_INFO, 5);
  core::g_durLogger.Log("ten", nullptr, core::LOG_ERROR, 10500);
  core::g_durLogger.Log("debug", nullptr, core::LOG_DEBUG, 7);
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(dialog->List().GetItemCount(), 3);
  EXPECT_EQ(dialog->List().GetItemText(0, 1), u"00005");
  EXPECT_EQ(dialog->List().GetItemText(0, 2), u"plain");
  EXPECT_EQ(dialog->List().GetItemText(0, 3), u"src");
  EXPECT_EQ(dialog->List().GetItemText(0, 0).size(), 8u);

  // A new upper code unchecks every lower item; rows stay until "갱신".
  dialog->OnUpperChanged();
  // An empty text means that no lower item is checked.
  EXPECT_EQ(dialog->Lower().GetWindowText(), u"");
  EXPECT_EQ(dialog->List().GetItemCount(), 3);
  // The debug box counts only once "최상위 윈도우로 고정" is clicked.
  dialog->DebugBox().setChecked(false);
  // Trace: with no lower item checked, 10500 drops out, leaving 2 rows. After OnTopmost the
  // unchecked debug box also hides code 7, leaving 1 row. Checking lower item 0 brings 10500 back,
  // giving 2 rows.
  dialog->OnRefresh();
  EXPECT_EQ(dialog->List().GetItemCount(), 2);
  dialog->OnTopmost();
  dialog->OnRefresh();
  EXPECT_EQ(dialog->List().GetItemCount(), 1);
  dialog->Lower().SetCheck(0, true);
  dialog->OnRefresh();
  EXPECT_EQ(dialog->List().GetItemCount(), 2);
  // Entries keeps every logged entry whatever the filter shows. OnClearAll empties both the
  // entries and the list.
  EXPECT_EQ(dialog->Entries().size(), 3u);
  dialog->OnClearAll();
  EXPECT_EQ(dialog->Entries().size(), 0u);
  EXPECT_EQ(dialog->List().GetItemCount(), 0);

  // Closing detaches the window from the logger and clears the opener's pointer.
  dialog->reject();
  EXPECT_EQ(slot, nullptr);
  // Running the deferred deletes destroys the closed window. The log call after it must reach no
  // window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  core::g_durLogger.Log("after", nullptr, core::LOG_INFO, 1);
  QCoreApplication::sendPostedEvents();
}

// Four threads log 500 entries each, 2000 in all. Every third round counts the collected entries
// and then clears them, so the counted entries plus those left at the end must be exactly 2000:
// none lost and none counted twice.
TEST_F(ToolWindowsTest, FourThreadsLoggingWhileTheWindowClearsLoseNothing) {
  CLogDlg dialog;
  dialog.OnInitDialog();
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&running, t] {
      for (int i = 0; i < kEach; ++i)
        core::g_durLogger.Log("entry " + std::to_string(t) + "." + std::to_string(i), nullptr, core::LOG_INFO,
                              t);
      // running drops only after a thread's last Log call has returned.
      --running;
    });
  size_t cleared = 0;
  int rounds = 0;
  // After the threads finish, rounds grows by two per pass, so at least one more drain follows the
  // last decrement.
  while (running > 0 || rounds < 2) {
    dialog.DrainQueue();
    if (++rounds % 3 == 0) {
      cleared += dialog.Entries().size();
      dialog.OnClearAll();
    }
    if (running == 0)
      ++rounds;
  }
  for (auto& thread : threads)
    thread.join();
  // After the joins, one last drain takes whatever was queued after the loop ended.
  dialog.DrainQueue();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(cleared + dialog.Entries().size(), static_cast<size_t>(kThreads * kEach));
}

TEST_F(ToolWindowsTest, HistoryColumnsAndPeriod) {
  struct Case {
    const char* result;
    const char* detail;
    std::u16string key, outcome, version, text;
  };
  // The result is split at its first slash into outcome and text, and a detail "KEY:version" gives
  // the key and version. A detail without a colon ("CERT") gives an empty key. A result without a
  // slash is judged whole: "처리 완료" and "처리 성공" give 성공, "Sync COMPLETED:3" gives 완료 with the text
  // before the colon, and "Other:1", "no colon" and "서버 불가" give 실패.
  const Case cases[] = {
      {"완료/최신버전 업데이트", "TARVENIX:20240101", u"TARVENIX", u"완료", u"20240101",
       u"최신버전 업데이트"},
      {"CONNECT fail", "HELP:1", u"HELP", u"실패", u"1", u"CONNECT fail"},
      {"성공/동일 버전", "CERT", u"", u"성공", u"", u"동일 버전"},
      {"Sync COMPLETED:3", "", u"", u"완료", u"", u"Sync COMPLETED"},
      {"Other:1", "", u"", u"실패", u"", u"Other"},
      {"no colon", "", u"", u"실패", u"", u"no colon"},
      // The resend's records: what the service took reads 성공, what it refused 실패 with its text.
      {"성공/처리 완료", "", u"", u"성공", u"", u"처리 완료"},
      {"실패/중복 처방", "", u"", u"실패", u"", u"중복 처방"},
      // The service's text whole, also past a colon in it.
      {"실패/처방전 오류: 투약일수(3)가 올바르지 않습니다", "", u"", u"실패", u"",
       u"처방전 오류: 투약일수(3)가 올바르지 않습니다"},
      {"성공/처리 완료: 1건", "", u"", u"성공", u"", u"처리 완료: 1건"},
      {"처리 완료", "", u"", u"성공", u"", u"처리 완료"},
      {"처리 성공", "", u"", u"성공", u"", u"처리 성공"},
      {"서버 불가", "", u"", u"실패", u"", u"서버 불가"},
  };
  for (const Case& c : cases) {
    const HistoryColumns columns = RecordColumns(Record(2026, 5, 1, c.result, c.detail));
    EXPECT_EQ(columns.key, c.key) << c.result;
    EXPECT_EQ(columns.result, c.outcome) << c.result;
    EXPECT_EQ(columns.version, c.version) << c.result;
    EXPECT_EQ(columns.detail, c.text) << c.result;
    EXPECT_EQ(columns.date, u"2026/05/01");
    EXPECT_EQ(columns.start, u"10:00:00");
    EXPECT_EQ(columns.end, u"10:00:05");
  }
  const core::SLogOne late = Record(2026, 5, 31, "a/b", "", 23);
  // A record at 23:00 on the last day still falls inside, so the end date counts as a whole day.
  EXPECT_TRUE(InPeriod(late, {2026, 5, 1}, {2026, 5, 31}));
  EXPECT_FALSE(InPeriod(late, {2026, 6, 1}, {2026, 6, 30}));
  EXPECT_FALSE(InPeriod(Record(2026, 4, 30, "a/b", ""), {2026, 5, 1}, {2026, 5, 31}));
  // These values match the period check below: 2026/05/31 moved back 89 days is 2026/03/03.
  EXPECT_EQ(ThreeMonthsBackDays(5), 89);
  EXPECT_EQ(ThreeMonthsBackDays(1), 92);
  // These indices match the chooser's 9 rows, which put KSIGN in row 7 and 기타 in row 8.
  EXPECT_EQ(ComponentIndexOfKey(u"MEDIDB"), 5);
  EXPECT_EQ(ComponentIndexOfKey(u"KSIGN"), 7);
  EXPECT_EQ(ComponentIndexOfKey(u"기타"), 8);
  EXPECT_TRUE(IsNewVersionText(u"완료/최신버전 업데이트"));
  EXPECT_FALSE(IsNewVersionText(u"성공/동일 버전"));
}

// A step that records what the window asks and answers as told.
class FakeStep : public HistorySyncStep {
 public:
  // The fake logs "key index reason" and takes the next scripted result, or 0 once the script is
  // used up. It counts as running for 0 and 12001. It restarts its record at 09:00 today, so that
  // a query ending today lists it. For 12001 it also empties the record's result.
  int Start(const net::SStartDll& start, const std::string& reason, std::chrono::milliseconds) override {
    started.push_back(plat::Utf16ToUtf8(start.key) + " " + std::to_string(start.index) + " " + reason);
    const int result = results.empty() ? 0 : results.front();
    if (!results.empty())
      results.erase(results.begin());
    running = result == 0 || result == 12001;
    record.Clear();
    const QDate today = QDate::currentDate();
    record.SetStart({today.year(), today.month(), today.day(), 9, 0, 0});
    if (result == 12001)
      record.SetResult("");
    return result;
  }
  void CheckVersion(int index) override { checks.push_back(index); }
  bool IsRunning() const override { return running; }
  core::SLogOne Record() const override { return record; }
  void Quit() override { running = false; }
  std::vector<std::string> started;
  std::vector<int> checks;
  std::vector<int> results;
  bool running = false;
  core::SLogOne record;
};

// RunChooser is overridden so no modal chooser runs: it keeps the offered groups, hands back
// `chosen`, and returns `answer` as the user's choice. The third constructor argument, true, makes
// this a sync history; the transmission history below passes false.
class ChoosingDbDlg : public CDbDlg {
 public:
  ChoosingDbDlg(core::CLogFile& history, std::unique_ptr<HistorySyncStep> step)
      : CDbDlg(nullptr, history, true, std::move(step)) {}
  bool RunChooser(CSyncDlg& chooser) override {
    groups = chooser.m_groups;
    chooser.m_arrChosen = chosen;
    return answer;
  }
  std::vector<std::u16string> chosen;
  std::vector<CSyncDlg::Group> groups;
  bool answer = true;
};

TEST_F(ToolWindowsTest, HistoryWindowListsThePeriodNewestFirst) {
  // The records are dated 4/30, 5/2 and 5/3. A May period lists 5/3 first, then the failed 5/2
  // record, and leaves out 4/30.
  m_history.AppendRecord(Record(2026, 4, 30, "완료/최신버전 업데이트", "HELP:1"));
  m_history.AppendRecord(Record(2026, 5, 2, "실패/업데이트 실패", "CERT:2"));
  m_history.AppendRecord(Record(2026, 5, 3, "성공/동일 버전", "CERT:2"));
  auto step = std::make_unique<FakeStep>();
  ChoosingDbDlg dialog(m_history, std::move(step));
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("동기화 이력조회"));
  dialog.FromDate().setDate(QDate(2026, 5, 1));
  dialog.ToDate().setDate(QDate(2026, 5, 31));
  dialog.OnQuery();
  ASSERT_EQ(dialog.List().GetItemCount(), 2);
  EXPECT_EQ(dialog.List().GetItemText(0, 0), u"2026/05/03");
  EXPECT_EQ(dialog.List().GetItemText(1, 5), u"실패");

  // The columns fit their contents and reach the list's right edge: the last one takes what is left.
  ui::CExListCtrl& list = dialog.List();
  const int columns = list.model()->columnCount();
  int total = 0;
  for (int column = 0; column < columns; ++column)
    total += list.columnWidth(column);
  // Only an exact sum shows that the columns reach the viewport's right edge with no gap or
  // overflow.
  EXPECT_EQ(total, list.viewport()->width());
  EXPECT_GT(list.columnWidth(columns - 1),
            static_cast<QAbstractItemView&>(list).sizeHintForColumn(columns - 1));

  // The chooser's groups: the newest row of a key decides.
  CSyncDlg chooser;
  // For CERT, the 5/3 "동일 버전" record outweighs the failed 5/2 one, so CERT needs no sync. HELP's
  // only record lies outside the period, so HELP needs one.
  dialog.FillSyncGroups(chooser);
  EXPECT_EQ(chooser.m_groups[3].key, u"CERT");
  EXPECT_EQ(chooser.m_groups[3].status, u"동기화필요없음");
  EXPECT_EQ(chooser.m_groups[2].status, u"동기화필요");  // HELP is outside the period

  // Too short a period moves the from date back and starts nothing.
  dialog.FromDate().setDate(QDate(2026, 5, 31));
  // With a one-day period, the from date moves back 89 days and a box explains why; no task is
  // built.
  dialog.OnStartSync();
  EXPECT_EQ(dialog.FromDate().date(), QDate(2026, 3, 3));
  ASSERT_EQ(m_sink.shown.size(), 1u);
  EXPECT_TRUE(dialog.Tasks().empty());

  // A transmission history hides the start button and keeps its caption.
  core::CLogFile resend;
  resend.SetPath(plat::Utf8ToUtf16(m_home.file("log/History.Resend")));
  // A transmission history reading a log that does not exist yet shows no rows.
  CDbDlg transmissions(nullptr, resend, false, std::make_unique<FakeStep>());
  transmissions.OnInitDialog();
  EXPECT_EQ(transmissions.windowTitle(), QStringLiteral("자료전송 이력조회"));
  EXPECT_TRUE(transmissions.StartButton().isHidden());
  EXPECT_EQ(transmissions.List().GetItemCount(), 0);
}

TEST_F(ToolWindowsTest, SyncChainRunsTheChosenComponentsOnce) {
  auto owned = std::make_unique<FakeStep>();
  FakeStep& step = *owned;
  ChoosingDbDlg dialog(m_history, std::move(owned));
  dialog.OnInitDialog();
  dialog.FromDate().setDate(QDate::currentDate().addDays(-180));
  dialog.ToDate().setDate(QDate::currentDate());
  dialog.chosen = {u"전체파일", u"HELP"};
  // "전체파일" together with HELP builds 6 tasks, with HELP among them only once. The first task
  // starts DURMASTERDB at index 0 with the window's reason text.
  dialog.OnStartSync();
  ASSERT_EQ(step.started.size(), 1u);
  EXPECT_EQ(step.started[0], "DURMASTERDB 0 기준DB이력조회화면");
  // The window holds the sync claim while a step runs, and it arms the step timer.
  EXPECT_TRUE(net::IsSyncRunning());
  EXPECT_TRUE(dialog.StepTimerArmed());
  EXPECT_EQ(dialog.Tasks().size(), 6u);

  // A completion moves on; the sync flag is free between the steps.
  for (int i = 0; i < 5; ++i) {
    step.record.SetResult(i == 0 ? "완료/최신버전 업데이트" : "성공/동일 버전");
    dialog.WindowProc(plat::WM_DB_COMPLETE, 0, 0);
  }
  // The sixth step times out; a completion that comes after it is ignored.
  dialog.OnStepTimeout();
  EXPECT_FALSE(net::IsSyncRunning());
  dialog.WindowProc(plat::WM_DB_COMPLETE, 0, 0);
  EXPECT_EQ(step.started.size(), 6u);
  EXPECT_EQ(step.started[5], "MEDIDB 5 기준DB이력조회화면");
  EXPECT_FALSE(dialog.IsSyncing());
  dialog.OnQuery();
  // The window records one history row per step, and the timed-out step appears as 실패 with "Sync
  // Timeout".
  ASSERT_EQ(dialog.List().GetItemCount(), 6);
  EXPECT_EQ(dialog.List().GetItemText(0, 5), u"실패");
  EXPECT_EQ(dialog.List().GetItemText(0, 7), u"Sync Timeout");
  EXPECT_EQ(dialog.List().GetItemText(0, 4), u"MEDIDB");

  // KSIGN and 기타 give no task, so only HELP at index 2 remains.
  dialog.BuildTasks({u"KSIGN", u"기타", u"HELP"});
  ASSERT_EQ(dialog.Tasks().size(), 1u);
  EXPECT_EQ(dialog.Tasks()[0].index, 2);
}

TEST_F(ToolWindowsTest, AFailedConnectionStopsTheChain) {
  auto owned = std::make_unique<FakeStep>();
  FakeStep& step = *owned;
  // The first start succeeds. The second answers 12001, which this chain treats as a failed
  // connection.
  step.results = {0, 12001};
  ChoosingDbDlg dialog(m_history, std::move(owned));
  dialog.OnInitDialog();
  dialog.FromDate().setDate(QDate::currentDate().addDays(-180));
  dialog.ToDate().setDate(QDate::currentDate());
  dialog.chosen = {u"HELP", u"CERT", u"MEDIDB"};
  dialog.OnStartSync();
  step.record.SetResult("완료/최신버전 업데이트");
  dialog.WindowProc(plat::WM_DB_COMPLETE, 0, 0);
  // Only HELP and CERT were started, so MEDIDB never runs once the connection fails. The claim is
  // released, and one box names CERT.
  EXPECT_EQ(step.started.size(), 2u);
  EXPECT_FALSE(net::IsSyncRunning());
  ASSERT_EQ(m_sink.shown.size(), 1u);
  EXPECT_EQ(m_sink.shown[0].caption, u"파일 동기화 실패");
  EXPECT_NE(m_sink.shown[0].text.find(u"현재 CERT 파일"), std::u16string::npos);
  dialog.OnQuery();
  EXPECT_EQ(dialog.List().GetItemText(0, 7), u"연결 실패");
}

TEST_F(ToolWindowsTest, CloseIsRefusedWhileSyncingAndTellsAboutANewProgram) {
  auto owned = std::make_unique<FakeStep>();
  FakeStep& step = *owned;
  CDbDlg* slot = nullptr;
  auto* dialog = new ChoosingDbDlg(m_history, std::move(owned));
  dialog->OnInitDialog();
  dialog->show();
  dialog->FromDate().setDate(QDate(2026, 1, 1));
  dialog->ToDate().setDate(QDate(2026, 6, 1));
  dialog->chosen = {u"TARVENIX"};
  dialog->OnStartSync();
  // The first close is refused while the step runs, and a box is shown. After the TARVENIX
  // completion, close succeeds and a second box points to the new program version.
  dialog->close();
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_EQ(m_sink.shown.size(), 1u);
  step.record.SetResult("완료/최신버전 업데이트");
  dialog->WindowProc(plat::WM_DB_COMPLETE, 0, 0);
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_EQ(m_sink.shown.size(), 2u);
  EXPECT_NE(m_sink.shown[1].text.find(u"Tarvenix 프로그램 최신 버전"), std::u16string::npos);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  (void)slot;
}

TEST_F(ToolWindowsTest, ChooserNeverTakesKsignOrOther) {
  CSyncDlg chooser;
  chooser.OnInitDialog();
  ASSERT_EQ(chooser.List().GetItemCount(), 9);
  EXPECT_EQ(chooser.List().GetItemText(0, 1), u"전체파일");
  chooser.show();
  // "KSIGN" by Space: the box, and the row stays unchecked.
  const int ksign = 7;
  chooser.List().setCurrentIndex(chooser.List().model()->index(ksign, 0));
  // Space on the KSIGN row shows the "in preparation" box and leaves the row unchecked. SetCheck
  // on row 8 is refused as well.
  QTest::keyClick(&chooser.List(), Qt::Key_Space);
  EXPECT_FALSE(chooser.List().GetCheck(ksign));
  ASSERT_EQ(m_sink.shown.size(), 1u);
  EXPECT_EQ(m_sink.shown[0].text, u"KSIGN 모듈에 대한 다운로드 서비스를 준비중입니다.");
  chooser.List().SetCheck(8, true);
  EXPECT_FALSE(chooser.List().GetCheck(8));
  chooser.List().SetCheck(3, true);
  chooser.List().SetCheck(0, true);
  // The chosen list follows row order, so "전체파일" comes first even though row 3 was checked before
  // row 0.
  chooser.OnOK();
  EXPECT_EQ(chooser.m_arrChosen, (std::vector<std::u16string>{u"전체파일", u"HELP"}));

  // While another sync runs the chooser stays open.
  net::SyncClaim claim = net::SyncClaim::TryTake();
  CSyncDlg busy;
  busy.OnInitDialog();
  busy.OnOK();
  EXPECT_NE(busy.result(), QDialog::Accepted);
  EXPECT_EQ(m_sink.shown.back().text, CSyncDlg::kBusyText);
}

TEST_F(ToolWindowsTest, WindowsOpenOnceAndGoAtShutdown) {
  CToolWindowSet windows;
  windows.OpenLogView();
  CLogDlg* log = windows.g_pLogDlg;
  // Opening the log view a second time reuses the same window.
  windows.OpenLogView();
  EXPECT_EQ(windows.g_pLogDlg, log);
  windows.OpenSyncHistory();
  windows.OpenSendHistory();
  ASSERT_NE(windows.g_pSyncHistDlg, nullptr);
  EXPECT_EQ(windows.g_pSyncHistDlg->windowTitle(), QStringLiteral("동기화 이력조회"));
  // CloseForShutdown clears the log and sync history pointers, while the send history pointer
  // stays set.
  windows.CloseForShutdown();
  EXPECT_EQ(windows.g_pLogDlg, nullptr);
  EXPECT_EQ(windows.g_pSyncHistDlg, nullptr);
  EXPECT_NE(windows.g_pSendHistDlg, nullptr);
}

// The main frame as the settings window posts to it.
struct QuietFrame : plat::MessageTarget {
  using plat::MessageTarget::Post;
  // Every post is accepted and then dropped.
  bool Post(unsigned, plat::WParam, plat::LParam, plat::PostTicket) override { return true; }
};

// Logging out while a tool window waits in a message box or in its chooser: the frame's close asks the
// windows to go from inside that nested loop. None goes while its handler is still below the loop
// (nothing works on a deleted window afterwards), no sync starts, and every window has gone once the
// program's loops have ended.
TEST_F(ToolWindowsTest, ALogoutWhileAWindowWaitsInABoxLeavesItUntilItsHandlerReturns) {
  // The configuration is reloaded with DurSetting and UseCertAutoLogin on, so accepting the
  // settings window without a certificate raises the kNoCertificateText box.
  m_home.write("tarvenix.ini",
               "[Log]\r\nLog=0\r\n[Server]\r\nHost1=127.0.0.1\r\nPort1=9203\r\nPort2=9201\r\n[Menu]\r\n"
               "DurSetting=1\r\n[Option]\r\nUseCertAutoLogin=1\r\n");
  ASSERT_TRUE(core::g_cfgDur.Initialize());
  QuietFrame frame;
  plat::FakeTimerSet timers;
  enum class Wait {
    Box,
    Chooser
  };
  struct Case {
    const char* name;
    Wait wait;
    std::function<QWidget*(CToolWindowSet&)> open;  // the window, open
    std::function<void(QWidget&)> act;              // what the user does in it
    const char16_t* box;                            // the box it waits in (Box)
  };
  const Case cases[] = {
      {"the settings window refuses an automatic login without a certificate", Wait::Box,
       [&](CToolWindowSet& windows) -> QWidget* {
         ConfigServices services{core::g_cfgDur, nullptr, frame, timers, [](const std::u16string& text) {
                                   ui::ShowMessageBox(text, ui::MB_OK);
                                 }};
         return CDurConfigDlg::Open(windows.g_pConfigDlg, std::move(services));
       },
       [](QWidget& window) { static_cast<CDurConfigDlg&>(window).accept(); },
       CDurConfigForm::kNoCertificateText},
      {"the sync history asks for three months", Wait::Box,
       [](CToolWindowSet& windows) -> QWidget* {
         windows.OpenSyncHistory();
         return windows.g_pSyncHistDlg;
       },
       [](QWidget& window) { static_cast<CDbDlg&>(window).OnStartSync(); }, nullptr},
      {"the sync history's chooser is open", Wait::Chooser,
       [](CToolWindowSet& windows) -> QWidget* {
         windows.OpenSyncHistory();
         CDbDlg* history = windows.g_pSyncHistDlg;
         // A 120-day period is long enough for the chooser to open. The previous case keeps the
         // default dates and gets the three-month box instead.
         history->FromDate().setDate(history->ToDate().date().addDays(-120));
         return history;
       },
       [](QWidget& window) { static_cast<CDbDlg&>(window).OnStartSync(); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_sink.shown.clear();
    CToolWindowSet windows;
    // The QPointer becomes null once the window is deleted, which lets the test see exactly when
    // it goes.
    QPointer<QWidget> window = c.open(windows);
    ASSERT_FALSE(window.isNull());
    bool aliveUnderTheHandler = false;
    // The logout, inside the nested loop: the frame closes the windows, and the loop then does what
    // it does with what was asked to go.
    auto logout = [&] {
      windows.CloseForShutdown();
      // Deferred deletes run right here, so a window deleted too early would already show up as
      // null.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      aliveUnderTheHandler = !window.isNull();
    };
    if (c.wait == Wait::Box) {
      // When a box is shown, a nested loop runs, and its zero-time timer performs the logout
      // before the box's handler returns.
      m_sink.onShow = [&](const tvxtest::RecordingMessageSink::Shown&) {
        QEventLoop box;
        QTimer::singleShot(0, &box, [&] {
          logout();
          box.quit();
        });
        box.exec();
      };
    } else {
      m_sink.onShow = nullptr;
      // The timer is posted before act, so it fires inside the chooser's own exec.
      QTimer::singleShot(0, logout);  // comes inside the chooser's own loop
    }
    c.act(*window);
    m_sink.onShow = nullptr;
    EXPECT_TRUE(aliveUnderTheHandler);
    if (c.wait == Wait::Box) {
      ASSERT_FALSE(m_sink.shown.empty());
      if (c.box) {
        EXPECT_EQ(m_sink.shown.front().text, c.box);
      }
    }
    EXPECT_FALSE(net::IsSyncRunning());
    EXPECT_EQ(windows.g_pConfigDlg, nullptr);
    EXPECT_EQ(windows.g_pSyncHistDlg, nullptr);
    // Only DestroyAll, after the handlers have returned, finally deletes the window.
    windows.DestroyAll();
    EXPECT_TRUE(window.isNull());
  }
}

}  // namespace
