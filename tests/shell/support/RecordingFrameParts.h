#pragma once
// Recording stand-ins for the pieces the main frame drives (sync, resend, report, scheduler, tray,
// notifier, user menu, notices, tool windows, portal and help pages, menu window). Every call goes into one
// shared list of events, so a test reads what happened and in which order.
#include <string>
#include <vector>

#include "platform/text/Text.h"
#include "shell/frame/FrameParts.h"

namespace tvxtest {

class FrameEvents {
 public:
  void Add(std::string event) { events.push_back(std::move(event)); }
  bool Has(const std::string& event) const { return IndexOf(event) >= 0; }
  // Position of the first such event, or -1.
  int IndexOf(const std::string& event) const {
    // Scans from the start, so with duplicates the earliest index is returned; comparing two
    // IndexOf results orders first occurrences only.
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i] == event)
        return static_cast<int>(i);
    return -1;
  }
  std::vector<std::string> events;
};

struct RecordingSync : shell::SyncDriver {
  explicit RecordingSync(FrameEvents& e) : log(e) {}
  int StartSyncUser(const std::string& reason) override {
    log.Add("sync.Start " + reason);
    // The same nonzero value is returned for every start, whatever the reason.
    return 16000;
  }
  void ResetSyncResults() override { log.Add("sync.Reset"); }
  void OnSyncTimeout() override { log.Add("sync.Timeout"); }
  void OnDbReply() override { log.Add("sync.DbReply"); }
  void OnSyncDrugDb() override { log.Add("sync.DrugDb"); }
  FrameEvents& log;
};

struct RecordingResend : shell::ResendDriver {
  explicit RecordingResend(FrameEvents& e) : log(e) {}
  int StartRetransmit(const std::string& reason) override {
    log.Add("resend.Start " + reason);
    return 0;
  }
  int ResendQuota(int unsentAtStart) override {
    log.Add("resend.Quota " + std::to_string(unsentAtStart));
    // The quota is derived: an unsent count of 3 gives 30, and 0 gives 0.
    return unsentAtStart * 10;
  }
  void OnTimer(unsigned id) override { log.Add("resend.Timer " + std::to_string(id)); }
  void OnDurReply() override { log.Add("resend.DurReply"); }
  FrameEvents& log;
};

struct RecordingReport : shell::ReportDriver {
  explicit RecordingReport(FrameEvents& e) : log(e) {}
  void OnTimer(unsigned id) override { log.Add("report.Timer " + std::to_string(id)); }
  void AliveCheckComplete() override { log.Add("report.AliveComplete"); }
  void OnAliveReply() override { log.Add("report.AliveReply"); }
  FrameEvents& log;
};

struct RecordingScheduler : shell::Scheduler {
  explicit RecordingScheduler(FrameEvents& e) : log(e) {}
  void Start(shell::CMainFrame&) override { log.Add("scheduler.Start"); }
  void SignalStop() override { log.Add("scheduler.Stop"); }
  FrameEvents& log;
};

struct RecordingTray : shell::TrayIcon {
  explicit RecordingTray(FrameEvents& e) : log(e) {}
  bool Create(shell::CMainFrame&) override {
    // Setting available to false before the frame creates the tray makes Create record
    // "tray.Create failed" and return false, and IsAdded then reports false as well.
    log.Add(available ? "tray.Create" : "tray.Create failed");
    return available;
  }
  void SetIcon(unsigned id) override { log.Add("tray.Icon " + std::to_string(id)); }
  bool IsAdded() const override { return available; }
  FrameEvents& log;
  bool available = true;
};

struct RecordingMenuWindow : shell::MenuWindow {
  explicit RecordingMenuWindow(FrameEvents& e) : log(e) {}
  void Show() override {
    log.Add("menuWindow.Show");
    // shown is never reset, so HasBeenShown tells whether Show was ever called, not whether the
    // window is still open.
    shown = true;
  }
  bool HasBeenShown() const override { return shown; }
  FrameEvents& log;
  bool shown = false;
};

struct RecordingNotifier : shell::Notifier {
  explicit RecordingNotifier(FrameEvents& e) : log(e) {}
  void Create(shell::CMainFrame&) override { log.Add("notifier.Create"); }
  void SetStayTime(uint32_t ms) override { log.Add("notifier.StayTime " + std::to_string(ms)); }
  void Hide() override { log.Add("notifier.Hide"); }
  void SetLink(const std::u16string& url) override { log.Add("notifier.Link " + plat::Utf16ToUtf8(url)); }
  void Show(const std::u16string& text) override { log.Add("notifier.Show " + plat::Utf16ToUtf8(text)); }
  FrameEvents& log;
};

struct RecordingUserMenu : shell::UserMenu {
  explicit RecordingUserMenu(FrameEvents& e) : log(e) {}
  void LoadUserMenu(int mode) override { log.Add("menu.Load " + std::to_string(mode)); }
  void SaveUserMenu() override { log.Add("menu.Save"); }
  FrameEvents& log;
};

struct RecordingNotices : shell::NoticeService {
  explicit RecordingNotices(FrameEvents& e) : log(e) {}
  int TransmitAlimi(net::NoticeOwner&) override {
    log.Add("notices.Transmit");
    return 0;
  }
  // The preset title and content are copied out even when hasNotice is false, so with no notice
  // the outputs become empty unless the test set them; the list argument is not used.
  bool LoadArchive(net::CAlimiList&, std::u16string& t, std::u16string& c) override {
    log.Add("notices.LoadArchive");
    t = title;
    c = content;
    return hasNotice;
  }
  FrameEvents& log;
  bool hasNotice = false;
  std::u16string title, content;
};

struct RecordingToolWindows : shell::ToolWindows {
  explicit RecordingToolWindows(FrameEvents& e) : log(e) {}
  void CloseForShutdown() override { log.Add("windows.CloseForShutdown"); }
  void CloseSettingsWindow() override { log.Add("windows.CloseSettings"); }
  void DestroyAll() override { log.Add("windows.DestroyAll"); }
  FrameEvents& log;
};

struct RecordingPages : shell::DesktopPages {
  explicit RecordingPages(FrameEvents& e) : log(e) {}
  bool OpenPortalPage(const std::string& menuId) override {
    log.Add("pages.Portal " + menuId);
    return true;
  }
  bool OpenHelpTopic(const std::string& topicPath) override {
    log.Add("pages.Help " + topicPath);
    return true;
  }
  FrameEvents& log;
};

// All of them, writing to `events`.
struct RecordingFrameParts {
  // Every member gets the same events list.
  explicit RecordingFrameParts(FrameEvents& events)
      : sync(events),
        resend(events),
        report(events),
        scheduler(events),
        tray(events),
        notifier(events),
        userMenu(events),
        notices(events),
        windows(events),
        pages(events),
        menuWindow(events) {}

  shell::FrameParts All() {
    // Aggregate initialization fills FrameParts' members in declaration order, so this order must
    // match that declaration; menuWindow is set afterwards by name.
    shell::FrameParts parts{&sync,     &resend,   &report,  &scheduler, &tray,
                            &notifier, &userMenu, &notices, &windows,   &pages};
    parts.menuWindow = &menuWindow;
    return parts;
  }

  RecordingSync sync;
  RecordingResend resend;
  RecordingReport report;
  RecordingScheduler scheduler;
  RecordingTray tray;
  RecordingNotifier notifier;
  RecordingUserMenu userMenu;
  RecordingNotices notices;
  RecordingToolWindows windows;
  RecordingPages pages;
  RecordingMenuWindow menuWindow;
};

}  // namespace tvxtest
