#include "shell/main/ProgramWindows.h"

#include "check/ReasonPrompt.h"
#include "check/ResultWindowHost.h"
#include "dialogs/LookupWindows.h"
#include "dialogs/TrayLookupWindows.h"
#include "results/ReasonLibraryHost.h"
#include "shell/controls/WebViewFactory.h"
#ifdef TVX_HAVE_WEBENGINE
#include "shell/controls/webengine/Explorer1.h"
#endif

namespace tarvenix {

ProgramWindows::ProgramWindows() {
#ifdef TVX_HAVE_WEBENGINE
  shell::SetWebViewFactory([](QWidget* parent) -> shell::IWebView* { return new shell::CExplorer1(parent); });
#endif
  // The look-up windows make their browsers from the factory, so they come after it.
  dialogs::InstallLookupDialogs();
  dialogs::InstallTrayLookups();
  results::SetReasonLibraryHost(&reasonLibrary_);
  check::SetResultWindowHost(&resultWindows_);
  check::SetReasonPrompt(&reasonPrompt_);
}

ProgramWindows::~ProgramWindows() {
  check::SetReasonPrompt(nullptr);
  check::SetResultWindowHost(nullptr);
  results::SetReasonLibraryHost(nullptr);
  shell::SetTrayLookups(nullptr);
  shell::SetWebViewFactory({});
}

}  // namespace tarvenix
