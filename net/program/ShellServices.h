#pragma once
// What the transport and the client object ask of the application shell: the hidden main window that
// worker threads post their completions to, the start of a component sync, the resend timer and the
// resend of unsent checks, the notice fetch, the service portal, the help viewer and the program's
// message box. The shell installs its implementation at start-up; tests install fakes. While none is
// installed, HeadlessShell answers: it has no main window, starts nothing and shows nothing, and says so
// with the failure codes of the operations.
#include <atomic>
#include <string>

#include "platform/threads/UiPost.h"

namespace net {

class ShellServices {
 public:
  // Id of the main window's resend timer; while it runs, the stored unsent checks are sent each period.
  static constexpr unsigned kResendTimerId = 100005;

  virtual ~ShellServices() = default;
  // Starts the component sync on the calling thread with the requester's reason text (UTF-8);
  // returns the start's code: 16000 started, 0 while a sync runs, else a failure code.
  virtual int StartSyncUser(const std::string& reason) = 0;
  // (Re)starts the resend timer with this period in milliseconds.
  virtual void SetResendTimer(unsigned periodMs) = 0;
  // Starts sending the stored unsent checks ("N0400") with the requester's reason text: 0 started,
  // 12006 while a resend runs, 13001 without institution code, 12002 without certificate login (outside
  // broker mode), or the code of preparing its worker thread.
  virtual int StartRetransmit(const std::string& reason) = 0;
  // Asks the service for the newest notice now ("N1300"); 0 or a failure code.
  virtual int TransmitAlimi() = 0;
  // Opens the service portal's page of a menu id in the web browser; false (after telling the user
  // "서비스를 준비중 입니다.") when the browser cannot be started.
  virtual bool OpenPortalPage(const std::string& menuId) = 0;
  // Opens a help topic file (absolute path, UTF-8) in the help viewer; false when it cannot be shown.
  virtual bool OpenHelpTopic(const std::string& topicPath) = 0;
  // The program's modal message box (caption "DUR 서비스") with one text (UTF-8).
  virtual void ShowMessage(const std::string& text) = 0;
};

// The answers of a program without a main window: no sync, resend or notice fetch can start (12007,
// no worker thread), no page, topic or box can be shown (a box's text goes to the log instead), and the
// resend timer has no window to run on.
class HeadlessShell : public ShellServices {
 public:
  int StartSyncUser(const std::string& reason) override;
  void SetResendTimer(unsigned periodMs) override;
  int StartRetransmit(const std::string& reason) override;
  int TransmitAlimi() override;
  bool OpenPortalPage(const std::string& menuId) override;
  bool OpenHelpTopic(const std::string& topicPath) override;
  void ShowMessage(const std::string& text) override;
};

void SetShellServices(ShellServices* services);
// The installed shell, or null while there is none.
ShellServices* GetShellServices();
// The installed shell, or the headless one while there is none.
ShellServices& Shell();

// The main frame's window: owner of the check and keep-alive threads. Null while there is none.
extern std::atomic<plat::MessageTarget*> g_hMainWnd;

}  // namespace net
