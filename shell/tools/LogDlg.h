#pragma once
// "처리로그 조회" (dialog 314): a modeless window that shows, live, every entry the logger produces
// while it is open, filtered by code. It is the logger's sink: Post queues the entry on whatever thread
// logged (never blocks on the user-interface thread, drops nothing) and the user-interface thread
// appends the queued entries to the entry list and shows those the filter lets through.
#include <QDialog>

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/logs/LogSink.h"
#include "platform/threads/UiPost.h"

class QCheckBox;
class QComboBox;

namespace ui {
class CExListCtrl;
class CCheckComboBox;
}  // namespace ui

namespace shell {

// One entry of the window.
struct CLogItem {
  std::u16string time;  // "hh:mm:ss"
  int level = 0;
  int code = 0;
  std::u16string message;
  std::u16string source;
};

// The filter: level-16 entries only with `debug`; codes 0-9999 always; codes from 10000 only in the
// upper position's ten-thousand (position 0 is 10000) and a checked lower thousand; others never.
bool LogFilterPasses(int code, int level, bool debug, int upperPosition, const std::array<bool, 10>& lower);

// The queue between the threads that log and the window. Shared with the logger, so it may outlive
// the window: once detached it only collects what nobody will read.
class LogEntryQueue : public core::ILogSink {
 public:
  void Post(core::SLogEntry entry) override;
  // The window to wake (null detaches it). Safe against a concurrent Post.
  void Attach(plat::MessageTarget* window);
  std::vector<core::SLogEntry> TakeAll();

 private:
  std::mutex m_mutex;
  std::deque<core::SLogEntry> m_entries;
  plat::MessageTarget* m_pWindow = nullptr;
  bool m_bWakePending = false;
};

class CLogDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 314;
  static constexpr unsigned kWakeMessage = 0x8001;  // queued entries wait

  // `ppOwner`: the opener's pointer to this window, cleared when it goes.
  explicit CLogDlg(CLogDlg** ppOwner = nullptr);
  ~CLogDlg() override;

  // Puts the controls in their first state and attaches the window to the logger.
  bool OnInitDialog();

  // The user-interface thread's side of an entry: appended to the entry list and shown when it passes.
  void AddLog(const core::SLogEntry& entry);
  // Appends and shows what the threads have queued so far.
  void DrainQueue();
  bool PassesFilter(int code, int level) const;

  void OnClearAll();      // 1009 "모두 지우기"
  void OnRefresh();       // 1011 "갱신"
  void OnTopmost();       // 1019 "최상위 윈도우로 고정"
  void OnUpperChanged();  // 1145 selection change

  const std::vector<std::unique_ptr<CLogItem>>& Entries() const { return m_logList; }
  ui::CExListCtrl& List() const { return *m_pList; }
  QComboBox& Upper() const { return *m_pUpper; }
  ui::CCheckComboBox& Lower() const { return *m_pLower; }
  QCheckBox& DebugBox() const { return *m_pDebug; }
  QCheckBox& AutoScrollBox() const { return *m_pAutoScroll; }
  QCheckBox& TopmostBox() const { return *m_pTopmost; }
  std::shared_ptr<LogEntryQueue> Queue() const { return m_queue; }

  // The exchange values of the three check boxes.
  bool m_bDebug = true;
  bool m_bAutoScroll = true;
  bool m_bTopmost = false;

 protected:
  void done(int result) override;

 private:
  void ShowItem(const CLogItem& item);

  CLogDlg** m_ppOwner;
  std::vector<std::unique_ptr<CLogItem>> m_logList;
  ui::CExListCtrl* m_pList = nullptr;
  QComboBox* m_pUpper = nullptr;
  ui::CCheckComboBox* m_pLower = nullptr;
  QCheckBox* m_pDebug = nullptr;
  QCheckBox* m_pAutoScroll = nullptr;
  QCheckBox* m_pTopmost = nullptr;
  std::shared_ptr<LogEntryQueue> m_queue = std::make_shared<LogEntryQueue>();
  std::unique_ptr<plat::UiWindow> m_wake;
};

}  // namespace shell
