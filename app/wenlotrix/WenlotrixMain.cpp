// wenlotrix: diagnoses the installation of the resident program on this PC. Ends with 1 when the
// program is not installed or has not run in this session, else 0.
#include <QApplication>

#include "diagnosis/DiagSettings.h"
#include "diagnosis/SocketConnector.h"
#include "diagnosis/ui/UiServices.h"
#include "diagnosis/ui/WenlotrixDlg.h"
#include "platform/Registry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("wenlotrix"));

  diag::ShellOpener opener;
  diag::MessageBoxPrompter prompter;
  diag::SocketConnector connector;
  const plat::Registry registry(plat::RegistryStore::Volatile);
  const std::optional<diag::CDiagSettings> settings = diag::LoadDiagSettings(registry);
  if (!settings) {
    prompter.Show(diag::kNotInstalledMessage);
    return 1;
  }
  diag::DiagServices services{opener, prompter, connector, registry, {}, {}};
  diag::CWenlotrixDlg dialog(services, *settings);
  return dialog.exec() == diag::CWenlotrixDlg::kNotInstalled ? 1 : 0;
}
