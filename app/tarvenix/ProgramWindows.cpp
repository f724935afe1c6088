#include "app/tarvenix/ProgramWindows.h"

#include "check/hosts/ReasonPrompt.h"
#include "check/hosts/ResultWindowHost.h"
#include "core/logs/DurLogger.h"
#include "dialogs/install/LookupWindows.h"
#include "dialogs/install/TrayLookupWindows.h"
#include "platform/files/Files.h"
#include "platform/processes/ShellOpen.h"
#include "platform/text/Text.h"
#include "platform/threads/Messages.h"
#include "results/standard/DetailServices.h"
#include "results/standard/ReasonLibraryHost.h"
#include "shell/frame/MainFrame.h"
#include "shell/tray/TrayMenu.h"
#include "ui/controls/WebViewFactory.h"
#include "ui/messages/MessageSink.h"

namespace tarvenix {

ProgramWindows::ProgramWindows(bool windowsSeen)
    : m_seen(windowsSeen),
      m_webViews(ui::WebViewModuleBesideProgram(),
                 [](int level, const std::string& text) { core::g_durLogger.Log(text, "WebView", level); }) {
  if (!m_seen) {
    ui::SetMessageSink(&m_noDisplayMessages);
    check::SetResultWindowHost(&m_noDisplayResults);
    return;
  }
  m_modalOwners.emplace();
  // The web engine module is an optional package: without it (or when it cannot be loaded), the pages
  // open in the desktop's browser.
  if (plat::FileExists(ui::WebViewModuleBesideProgram()))
    ui::SetWebViewFactory([this](QWidget* parent) { return m_webViews.CreateView(parent); });
  ui::SetPageOpener([](const std::u16string& address) {
    const bool opened = plat::ShellOpen(plat::Utf16ToUtf8(address));
    core::g_durLogger.Log(opened ? "web page opened in the desktop's browser (no web engine module)"
                                 : "web page not shown: the desktop's browser could not be started",
                          "WebView", opened ? core::LOG_INFO : core::LOG_ERROR);
    return opened;
  });
  // The look-up windows make their browsers from the factory, so they come after it.
  dialogs::InstallLookupDialogs();
  dialogs::InstallTrayLookups();
  results::SetReasonLibraryHost(&m_reasonLibrary);
  check::SetResultWindowHost(&m_resultWindows);
  check::SetReasonPrompt(&m_reasonPrompt);
  // The result windows' "개인투약 이력조회" is the tray's command of that name, run by the main frame.
  results::SetMedicationHistoryCommand([] {
    if (shell::g_pMainFrame && shell::g_pMainFrame->Window())
      shell::g_pMainFrame->Window()->Post(plat::WM_COMMAND, shell::ID_PERSON_INJECT_HISTORY, 0);
  });
}

ProgramWindows::~ProgramWindows() {
  if (!m_seen) {
    check::SetResultWindowHost(nullptr);
    ui::SetMessageSink(nullptr);
    return;
  }
  results::SetMedicationHistoryCommand({});
  check::SetReasonPrompt(nullptr);
  check::SetResultWindowHost(nullptr);
  results::SetReasonLibraryHost(nullptr);
  ui::SetTrayLookups(nullptr);
  ui::SetPageOpener({});
  ui::SetWebViewFactory({});
}

}  // namespace tarvenix
