/*
 * Picks the exit code by checking, in order, the Korean translations, the installation's state and
 * the display before running the main dialog.
 */
#include "diagnosis/ui/WenlotrixRun.h"

#include <QGuiApplication>
#include <cstdio>

#include "diagnosis/DiagSettings.h"
#include "diagnosis/ui/WenlotrixDlg.h"
#include "platform/display/DisplayPlatform.h"
#include "platform/display/QtKorean.h"

namespace diag {

int RunWenlotrix(DiagServices& services) {
  if (plat::InstallQtKorean() == plat::QtKorean::Missing)
    std::fprintf(stderr,
                 "wenlotrix: Qt's Korean translations not found (%s): Qt's standard dialogs stay English\n",
                 qPrintable(plat::QtKoreanFile()));
  const FoundInstallation found = FindInstallation(services.registry, services.places);
  // kNotRunning only warns and goes on to the dialog; the two states before it end with 1 before
  // the display is checked.
  switch (found.state) {
    case InstallState::kNotInstalled:
      services.prompter.Show(kNotInstalledMessage);
      return 1;
    case InstallState::kNotStarted:
      services.prompter.Show(kNotStartedMessage);
      return 1;
    case InstallState::kNotRunning:
      services.prompter.Show(kNotRunningMessage);
      break;
    case InstallState::kRanInSession:
      break;
  }
  if (!plat::DisplayPlatform::WindowsSeen(QGuiApplication::platformName())) {
    services.prompter.Show(kNoDisplayMessage);
    return kNoDisplay;
  }
  CWenlotrixDlg dialog(services, *found.settings);
  // A result of kNotInstalled becomes 1; closing with "닫기" or any other result gives 0.
  return dialog.exec() == CWenlotrixDlg::kNotInstalled ? 1 : 0;
}

}  // namespace diag
