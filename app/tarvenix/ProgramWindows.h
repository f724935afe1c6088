#pragma once
// The windows of the higher layers that the program puts behind the interfaces the lower layers call:
// the result windows (standard or older, by the settings' OldVio), the reason library with the drug
// page and search, the look-up windows (of the client object and of the tray), the confirmation box of a
// doubtful reason text and the web view of the web dialogs, made by the web engine module that is loaded
// the first time a page opens. Installed for the life of the object, which the program keeps around its
// whole run; without the module (a build without QtWebEngine, a missing or broken file) the web dialogs
// say that the page cannot be shown.
//
// Every window or box that opens while a modal window (a result window) is shown is owned by it, so that a
// window manager keeps it above (ui/controls/ModalOwner.h).
//
// Where no user can see a window (no display) none of them is installed: the lower layers' answers for
// a program without windows stand, the message boxes go to the log and answer at once, and the check
// path is told that no result window can be shown.
#include <optional>

#include "check/hosts/ResultWindowHost.h"
#include "dialogs/install/ReasonLibraryWindows.h"
#include "results/older/OlderResultWindowHost.h"
#include "results/standard/StdResultWindowHost.h"
#include "shell/boxes/MSGDlg2.h"
#include "ui/controls/ModalOwner.h"
#include "ui/controls/WebViewModule.h"
#include "ui/messages/NoDisplayMessageSink.h"

namespace tarvenix {

class ProgramWindows {
 public:
  explicit ProgramWindows(bool windowsSeen);
  ~ProgramWindows();
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

 private:
  bool m_seen;
  results::StdResultWindowHost m_standard;
  results::OlderResultWindowHost m_older;
  results::ResultWindowsByOldVio m_resultWindows{m_standard, m_older};
  dialogs::ReasonLibraryWindows m_reasonLibrary;
  shell::CMSGDlg2Prompt m_reasonPrompt;
  ui::WebViewModule m_webViews;
  ui::NoDisplayMessageSink m_noDisplayMessages;
  check::NoDisplayResultWindows m_noDisplayResults;
  std::optional<ui::ModalOwnerRule> m_modalOwners;
};

}  // namespace tarvenix
