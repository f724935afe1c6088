#include "diagnosis/ui/WenlotrixRun.h"

#include <cstdio>
#include <optional>

#include "diagnosis/DiagSettings.h"
#include "diagnosis/ui/WenlotrixDlg.h"
#include "platform/display/QtKorean.h"

namespace diag {

int RunWenlotrix(DiagServices& services) {
  if (plat::InstallQtKorean() == plat::QtKorean::Missing)
    std::fprintf(stderr,
                 "wenlotrix: Qt's Korean translations not found (%s): Qt's standard dialogs stay English\n",
                 qPrintable(plat::QtKoreanFile()));
  const std::optional<CDiagSettings> settings = LoadDiagSettings(services.registry);
  if (!settings) {
    services.prompter.Show(kNotInstalledMessage);
    return 1;
  }
  CWenlotrixDlg dialog(services, *settings);
  return dialog.exec() == CWenlotrixDlg::kNotInstalled ? 1 : 0;
}

}  // namespace diag
