#pragma once
// The pieces of the resident program that the main frame drives but does not hold itself: the
// component sync, the resend of unsent checks, the settings report and keep-alive check, the
// scheduling thread, the tray icon and the window that holds its menu, the notifier, the user menu,
// the notice fetch, the portal and help pages and the tool windows. Each is reached through one small
// interface, so the frame runs with whichever of them the program has and tests put recording fakes in their
// place. A piece that is absent (null) is skipped as described at each member of FrameParts.
#include <cstdint>
#include <string>

#include "net/notices/NoticeOwner.h"

namespace shell {

class CMainFrame;

// The component sync (the sync worker in the frame's g_dbThread slot).
class SyncDriver {
 public:
  virtual ~SyncDriver() = default;
  // Starts a sync run with the requester's reason: 16000 started, 0 while one runs, else a failure.
  virtual int StartSyncUser(const std::string& reason) = 0;
  // Forgets the outcome of the last run (every component back to "not run").
  virtual void ResetSyncResults() = 0;
  // TIMER_TIMEOUT_SYNC fired.
  virtual void OnSyncTimeout() = 0;
  // WM_DB_REPLY: the running step's worker has answered.
  virtual void OnDbReply() = 0;
  // The tray's drug-database command (32805).
  virtual void OnSyncDrugDb() = 0;
};

// The resend of stored unsent checks (on the frame's g_durThread slot).
class ResendDriver {
 public:
  virtual ~ResendDriver() = default;
  // 0 started, else the refusal's code.
  virtual int StartRetransmit(const std::string& reason) = 0;
  // How many stored checks a scheduled resend may send, from the number stored at start.
  virtual int ResendQuota(int unsentAtStart) = 0;
  // TIMER_TIMEOUT_RETR, TIMER_TIMEOUT_RETR_START or TIMER_PERIOD_RETR fired.
  virtual void OnTimer(unsigned id) = 0;
  // WM_DUR_REPLY: the run's worker has begun to take an answer.
  virtual void OnDurReply() = 0;
};

// The settings report and the keep-alive check (the latter on the frame's g_aliveThread slot).
class ReportDriver {
 public:
  virtual ~ReportDriver() = default;
  // TIMER_PERIOD_DURCFG, TIMER_PERIOD_ALIVECHK or TIMER_TIMEOUT_ALIVECHK fired.
  virtual void OnTimer(unsigned id) = 0;
  // WM_ALIVE_COMPLETE arrived.
  virtual void AliveCheckComplete() = 0;
  // WM_ALIVE_REPLY: the keep-alive's answer has begun.
  virtual void OnAliveReply() = 0;
};

// The scheduling thread.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Creates and resumes the thread with the frame as its owner.
  virtual void Start(CMainFrame& owner) = 0;
  // Sets the thread's stop event (it ends on its own).
  virtual void SignalStop() = 0;
};

// The icon in the desktop's notification area.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // False when there is no notification area to put it in.
  virtual bool Create(CMainFrame& owner) = 0;
  // Shows icon resource `id` (128 connection good, 395 and 396 connection trouble).
  virtual void SetIcon(unsigned id) = 0;
  // Whether the icon is in a notification area now.
  virtual bool IsAdded() const = 0;
};

// The program's own small window that holds the tray menu's commands, for a desktop without a
// notification area (or a user who starts the program again from the menu).
class MenuWindow {
 public:
  virtual ~MenuWindow() = default;
  // Shows the window with the commands a right click on the icon would show now, and raises it.
  virtual void Show() = 0;
  // Whether it has been shown since the program started.
  virtual bool HasBeenShown() const = 0;
};

// The slide-out notice window, as the frame makes it and as the notice fetch shows a notice in it.
class Notifier : public net::NoticeNotifier {
 public:
  virtual void Create(CMainFrame& owner) = 0;
};

// The user's own tray menu.
class UserMenu {
 public:
  virtual ~UserMenu() = default;
  virtual void LoadUserMenu(int mode) = 0;
  virtual void SaveUserMenu() = 0;
};

// The notice fetch and the notice archive, for the frame that owns the notice list and the notifier.
class NoticeService {
 public:
  virtual ~NoticeService() = default;
  // Asks the service for the newest notice and shows an accepted one in the owner's notifier; 0 or a
  // failure code.
  virtual int TransmitAlimi(net::NoticeOwner& owner) = 0;
  // Reads the notice archive into `list`: true with the newest notice's title and content; false
  // when there is no archive, it holds no notice or it cannot be read.
  virtual bool LoadArchive(net::CAlimiList& list, std::u16string& title, std::u16string& content) = 0;
};

// The service portal's pages in the web browser and the help topics in the help viewer.
class DesktopPages {
 public:
  virtual ~DesktopPages() = default;
  // False (after telling the user) when the browser cannot be started.
  virtual bool OpenPortalPage(const std::string& menuId) = 0;
  // False when the topic cannot be shown.
  virtual bool OpenHelpTopic(const std::string& topicPath) = 0;
};

// The modeless tool windows that the frame closes when it closes.
class ToolWindows {
 public:
  virtual ~ToolWindows() = default;
  // Destroys the log, sync-history and settings windows that are open (not the transmission history),
  // each once its own handlers have returned: the close may come while one of them waits in a box.
  virtual void CloseForShutdown() = 0;
  // The settings window has saved: it is destroyed.
  virtual void CloseSettingsWindow() = 0;
  // The program ends (its event loops have returned): every tool window still there is deleted.
  virtual void DestroyAll() = 0;
};

// The tray menu's commands (WM_COMMAND ids other than the application's about and exit and the sync,
// resend and drug-database commands that the frame carries out itself).
class FrameCommands {
 public:
  virtual ~FrameCommands() = default;
  virtual void OnCommand(CMainFrame& frame, unsigned id) = 0;
};

struct FrameParts {
  SyncDriver* sync = nullptr;        // absent: no sync starts (StartSyncUser answers 12007)
  ResendDriver* resend = nullptr;    // absent: no resend starts (12007); quota 0
  ReportDriver* report = nullptr;    // absent: its timers do nothing
  Scheduler* scheduler = nullptr;    // absent: no scheduling thread
  TrayIcon* tray = nullptr;          // absent: as a desktop without notification area
  Notifier* notifier = nullptr;      // absent: notices are not shown
  UserMenu* userMenu = nullptr;      // absent: no user menu is loaded or saved
  NoticeService* notices = nullptr;  // absent: no fetch (12007), no archive
  ToolWindows* windows = nullptr;    // absent: no tool window can be open
  DesktopPages* pages = nullptr;  // absent: no page opens ("서비스를 준비중 입니다."), no topic shows
  FrameCommands* commands = nullptr;  // absent: the tray's commands other than about and exit do nothing
  MenuWindow* menuWindow = nullptr;   // absent: no window opens (nobody can see one)
};

}  // namespace shell
