#pragma once
// The program's one main frame: never shown, it owns the timers of the background work, the worker
// slots and the window (g_hMainWnd) to which worker threads post their replies and completions; it
// starts the tray icon, the scheduling thread and the notifier. Every handler runs on the
// user-interface thread. Exactly one frame exists while the program runs (g_pMainFrame).
//
// Life: construct, LoadFrame (creation, then the start timers), messages and timers until WM_CLOSE
// runs OnClose (which ends the background work and then the message loop), JoinWorkers, destroy.
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "net/notices/AlimiData.h"
#include "net/notices/NoticeOwner.h"
#include "net/program/ShellServices.h"
#include "platform/threads/Messages.h"
#include "platform/threads/TimerSet.h"
#include "platform/threads/UiPost.h"
#include "shell/frame/FrameParts.h"
#include "shell/frame/WorkerSlot.h"

namespace shell {

// The frame's timers; each is single-shot: killed when it fires and armed again explicitly.
inline constexpr unsigned TIMER_TIMEOUT_SYNC = 100001;
inline constexpr unsigned TIMER_TIMEOUT_RETR = 100002;
inline constexpr unsigned TIMER_TIMEOUT_RETR_START = 100003;
inline constexpr unsigned TIMER_SCHEDULE_SYNC = 100004;
inline constexpr unsigned TIMER_PERIOD_RETR = 100005;
inline constexpr unsigned TIMER_START_CERT = 100006;
inline constexpr unsigned TIMER_PERIOD_ALIMI = 100007;
inline constexpr unsigned TIMER_PERIOD_DURCFG = 100008;
inline constexpr unsigned TIMER_PERIOD_ALIVECHK = 100009;
inline constexpr unsigned TIMER_TIMEOUT_ALIVECHK = 100010;
// Ours: the look for a notification area a few seconds after a start from the menu or the log-in.
inline constexpr unsigned TIMER_LOOK_FOR_TRAY = 100011;
// Ours: the start's work on the store, tried again while another process holds the store or its notes.
inline constexpr unsigned TIMER_PREPARE_STORE = 100012;

// Application commands that reach the frame as WM_COMMAND (the tray menu's about and exit).
inline constexpr unsigned ID_APP_ABOUT = 57664;
inline constexpr unsigned ID_APP_EXIT = 57665;

// OnCreate's results besides 0: the frame could not be made, or core::rc::kLocalDbError when it was
// made but the local database could not be opened.
inline constexpr int kCreateFailed = -1;

class CMainFrame : public net::ShellServices, public net::NoticeOwner {
 public:
  struct Services {
    plat::TimerSet* timers = nullptr;  // the frame's timers (not owned; required)
    std::mt19937* random = nullptr;    // the minute of the first scheduled sync (not owned; required)
    FrameParts parts;
    // Applies a self-update that waits in the unzip folder: non-zero when one was applied (this
    // instance must then end). Null: none can wait.
    std::function<int()> updateTarvenix;
    // The base close handling: ends the message loop.
    std::function<void()> endLoop;
    // The application's commands (ID_APP_ABOUT, ID_APP_EXIT).
    std::function<void(unsigned id)> appCommand;
    // The worker slots, shared with the background pieces (not owned; null: the frame's own).
    FrameWorkers* workers = nullptr;
  };

  // How long after a start from the menu or the log-in a notification area may take to appear before
  // the menu window opens by itself.
  static constexpr unsigned kTrayWaitMs = 5000;
  // When the start's work on the store is tried again while another process holds it: after
  // kStoreRetryMs, then after twice the time before, at most kStoreRetryMaxMs (a store held for hours
  // writes a few lines to the log, not thousands).
  static constexpr unsigned kStoreRetryMs = 10000;
  static constexpr unsigned kStoreRetryMaxMs = 300000;

  // Tray commands the frame carries out itself.
  static constexpr unsigned kCmdSyncNow = 32789;        // "기준자료 동기화"
  static constexpr unsigned kCmdRetransmitNow = 32792;  // "미전송 자료전송"
  static constexpr unsigned kCmdSyncDrugDb = 32805;     // "약품DB 동기화"

  explicit CMainFrame(Services services);
  ~CMainFrame() override;
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Creates the window (OnCreate) and arms the start timers; false when the creation failed.
  bool LoadFrame();
  int OnCreate();
  // The result OnCreate gave (0 before it ran).
  int CreateResult() const { return m_createResult; }

  // The window's message handling (what the UI thread delivers to g_hMainWnd).
  plat::LParam WindowProc(unsigned id, plat::WParam wParam, plat::LParam lParam);
  void OnTimer(unsigned id);
  void OnClose();
  bool IsClosed() const { return m_closed; }

  plat::LParam OnCallbackMessage(plat::WParam wParam, plat::LParam lParam);
  plat::LParam OnDbReply();
  plat::LParam OnDurReply();
  plat::LParam OnDurPingDone();
  plat::LParam OnConfigApplied();
  plat::LParam OnRetryCycleChanged();
  plat::LParam OnAlimiCycleChanged();
  plat::LParam OnAliveReply();
  plat::LParam AliveCheckComplete();
  plat::LParam OnComponentUpdated(plat::LParam lParam);
  // The start's work on tarvenix.db: the local tables (and the store's journal mode), then the count of
  // the words kept for the service (UnsentAtStart) and the resend quota from it. `waitMs`: how long a
  // statement waits for the store or its notes when another process holds them. True once done (also
  // when the store cannot be used at all: nothing is counted then); false, with nothing counted, while
  // another process holds them past the wait.
  bool PrepareStore(int waitMs);
  // The start has finished (the bus name is claimed). A start from the menu or the log-in
  // (`startedByUser`: no arguments; not for automation, not a self-update's) looks for a notification
  // area kTrayWaitMs later: when there is none then, the menu window opens, once, unless it was shown
  // already. The start's work on the store that another process held meanwhile is logged with what it
  // waits for and tried again later, with the wait of a call, until it is done: the billing programs are
  // served meanwhile, as while the store is held.
  void OnStartComplete(bool startedByUser);
  // A second start of the program in this session: the menu window is shown and raised. False when
  // there is none to show (a program without a display, or a closed frame).
  bool ShowMenuWindow();
  // Tray commands 32789, 32792 and 32805.
  void OnSyncNow();
  void OnRetransmitNow();
  void OnSyncDrugDb();

  // What the transport and the automation objects ask of the shell.
  int StartSyncUser(const std::string& reason) override;
  void SetResendTimer(unsigned periodMs) override;
  int StartRetransmit(const std::string& reason) override;
  int TransmitAlimi() override;
  bool OpenPortalPage(const std::string& menuId) override;
  bool OpenHelpTopic(const std::string& topicPath) override;
  // The message dialog with a UTF-8 text.
  void ShowMessage(const std::string& text) override;

  // What the notice fetch uses of the frame: the background send slot (g_durThread), the notice list,
  // the notifier (one that shows nothing when the program has none), the message dialog and the number
  // of the last notice shown while the frame lives.
  bool HasBackgroundSendThread() const override;
  net::CAlimiList& AlimiList() override { return m_alimiList; }
  net::NoticeNotifier& Notifier() override;
  void ShowMessage(const std::u16string& text) override;
  std::string& SessionLastMsgNo() override { return m_strSessionLastMsgNo; }

  // The window worker threads post to; null before LoadFrame.
  plat::UiWindow* Window() const { return m_window.get(); }
  plat::TimerSet& Timers() { return m_timers; }
  const FrameParts& Parts() const { return m_parts; }
  WorkerSlot& DbThread() { return m_workers.db; }
  WorkerSlot& DurThread() { return m_workers.dur; }
  WorkerSlot& AliveThread() { return m_workers.alive; }
  // Stored unsent checks at the start (PrepareStore), and the scheduled-resend quota from them.
  int UnsentAtStart() const { return m_nUnsentAtStart; }
  int ResendQuota() const { return m_nResendQuota; }

  // Waits (bounded) for the workers that were told to quit; true when all have ended. The window is
  // kept past the frame's destruction when one has not, since it may still post to it.
  bool JoinWorkers();

  // A timer period of minutes in milliseconds, within what a timer can hold.
  static unsigned MinutesToMs(uint64_t minutes);

 private:
  void KillAllTimers();
  // PrepareStore with the wait of a call; while the store stays held, logged once and tried again later.
  void WaitForStore();

  plat::TimerSet& m_timers;
  std::mt19937& m_random;
  FrameParts m_parts;
  std::function<int()> m_updateTarvenix;
  std::function<void()> m_endLoop;
  std::function<void(unsigned)> m_appCommand;

  std::unique_ptr<plat::UiWindow> m_window;
  std::unique_ptr<FrameWorkers> m_ownWorkers;
  FrameWorkers& m_workers;
  int m_createResult = 0;
  bool m_closed = false;
  int m_nUnsentAtStart = 0;
  int m_nResendQuota = 0;
  bool m_storePrepared = false;
  std::string m_storeHeldPath;  // the file another process held at the last try of PrepareStore
  bool m_storeWaitLogged = false;
  unsigned m_storeRetryMs = kStoreRetryMs;
  net::CAlimiList m_alimiList;
  std::string m_strSessionLastMsgNo;
};

// The frame while it exists (set when its creation has made the window, cleared by its destructor).
extern CMainFrame* g_pMainFrame;

}  // namespace shell
