// wenlotrix: diagnoses the installation of the resident program on this PC. Ends with 1 when the
// program is not installed or has not run in this session, else 0.
#include <QApplication>

#include "diagnosis/SocketConnector.h"
#include "diagnosis/ui/UiServices.h"
#include "diagnosis/ui/WenlotrixRun.h"
#include "platform/display/DisplayPlatform.h"
#include "platform/install/Registry.h"

int main(int argc, char** argv) {
  // On X11 where the session offers it, as the resident program (DisplayPlatform.h).
  const plat::DisplayPlatform platform(plat::DisplayPlatform::Fallback::None);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("wenlotrix"));

  diag::ShellOpener opener;
  diag::MessageBoxPrompter prompter;
  diag::SocketConnector connector;
  const plat::Registry registry(plat::RegistryStore::Volatile);
  diag::DiagServices services{opener, prompter, connector, registry, {}, {}};
  return diag::RunWenlotrix(services);
}
