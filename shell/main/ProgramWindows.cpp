/*
 * Installs the program's window hosts into the shared hooks at construction and takes them out
 * again at destruction. With a display, it sets up the browser factory, the look-up dialogs, the
 * reason library, the result windows, the reason prompt and the medication-history command.
 * Without a display, it installs only a message sink and a result host that show nothing.
 */
#include "shell/main/ProgramWindows.h"

#include "check/ReasonPrompt.h"
#include "check/ResultWindowHost.h"
#include "core/DurLogger.h"
#include "dialogs/LookupWindows.h"
#include "dialogs/TrayLookupWindows.h"
#include "platform/Messages.h"
#include "results/DetailServices.h"
#include "results/ReasonLibraryHost.h"
#include "shell/MainFrame.h"
#include "shell/MessageSink.h"
#include "shell/controls/WebViewFactory.h"
#include "shell/tray/TrayMenu.h"

namespace tarvenix {

ProgramWindows::ProgramWindows(bool windowsSeen)
    : seen_(windowsSeen),
      webViews_(shell::WebViewModuleBesideProgram(),
                [](int level, const std::string& text) { core::g_durLogger.Log(text, "WebView", level); }) {
  if (!seen_) {
    shell::SetMessageSink(&noDisplayMessages_);
    check::SetResultWindowHost(&noDisplayResults_);
    return;
  }
  shell::SetWebViewFactory([this](QWidget* parent) { return webViews_.CreateView(parent); });
  // The look-up windows make their browsers from the factory, so they come after it.
  dialogs::InstallLookupDialogs();
  dialogs::InstallTrayLookups();
  results::SetReasonLibraryHost(&reasonLibrary_);
  check::SetResultWindowHost(&resultWindows_);
  check::SetReasonPrompt(&reasonPrompt_);
  // The result windows' "개인투약 이력조회" is the tray's command of that name, run by the main frame.
  results::SetMedicationHistoryCommand([] {
    if (shell::g_pMainFrame && shell::g_pMainFrame->Window())
      shell::g_pMainFrame->Window()->Post(plat::WM_COMMAND, shell::ID_PERSON_INJECT_HISTORY, 0);
  });
}

// Each hook is cleared so that nothing calls into this object once it is gone. The browser factory
// is cleared last, after the hooks whose windows make their browsers from it.
ProgramWindows::~ProgramWindows() {
  if (!seen_) {
    check::SetResultWindowHost(nullptr);
    shell::SetMessageSink(nullptr);
    return;
  }
  results::SetMedicationHistoryCommand({});
  check::SetReasonPrompt(nullptr);
  check::SetResultWindowHost(nullptr);
  results::SetReasonLibraryHost(nullptr);
  shell::SetTrayLookups(nullptr);
  shell::SetWebViewFactory({});
}

}  // namespace tarvenix
