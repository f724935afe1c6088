// wenlotrix: diagnoses the installation of the resident program on this PC: the folder the program
// started from in this session (the volatile registry value), else its own folder when it is a program
// folder (or TARVENIX_HOME), else the user's own folder that a system installation lays. Ends with 1
// when there is none, 2 when there is one but no display to show the diagnosis on, else 0.
//
// Without a display (none named, or one that cannot be opened) it runs offscreen: its boxes go to
// standard error, and nobody is left waiting for a window nobody sees.
#include <QApplication>
#include <cstdio>
#include <filesystem>

#include "diagnosis/SocketConnector.h"
#include "diagnosis/ui/UiServices.h"
#include "diagnosis/ui/WenlotrixRun.h"
#include "platform/display/DisplayPlatform.h"
#include "platform/install/ProgramFolder.h"
#include "platform/registry/Registry.h"

int main(int argc, char** argv) {
  // On X11 where the session offers it, as the resident program (DisplayPlatform.h).
  const plat::DisplayPlatform platform;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("wenlotrix"));
  if (const QString unopened = platform.Unopened(QGuiApplication::platformName()); !unopened.isEmpty())
    std::fprintf(stderr, "wenlotrix: %s %s\n", qPrintable(unopened),
                 QString::fromStdU16String(diag::kUnopenedDisplayMessage).toUtf8().constData());

  diag::ShellOpener opener;
  diag::MessageBoxPrompter prompter;
  diag::SocketConnector connector;
  const plat::Registry registry(plat::RegistryStore::Volatile);
  diag::DiagServices services{opener, prompter, connector, registry, {}, {}};
  services.places.folders = {plat::ProgramFolder(), plat::UserProgramFolder()};
  services.places.systemInstallation =
      !plat::InstalledDefaultsFolder(std::filesystem::path(plat::ExecutablePath()).parent_path()).empty();
  return diag::RunWenlotrix(services);
}
