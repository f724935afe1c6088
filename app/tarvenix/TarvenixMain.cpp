// tarvenix: the resident program of the DUR service and the automation server of the billing software.
//   tarvenix [/AutoUpdate] [-Embedding | -Automation | -Regserver | -Unregserver]
// Started from a system installation's copy it runs the user's own program folder instead, laid or
// upgraded from the copy first (UserFolder.h).
// SIGTERM and SIGINT close it as its tray menu's exit does, without asking; it then releases what its
// start acquired and ends with 0. So does the end of its display before the session bus (DisplayEnd.h).
// During the start they end it after the running step, also with 0. (One that comes while the dynamic loader
// still maps the libraries, before any of the program's code runs, ends it the default way: StopSignals.h.) A
// start that fails ends with 1.
//
// Without a display nobody can see its windows: it then opens none (boxes go to the log and answer at
// once, checks answer as with the result window switched off), so nothing waits for a user. A display
// that the environment names but that cannot be opened counts as none.
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <thread>

#include "app/tarvenix/DisplayEnd.h"
#include "app/tarvenix/ProgramServices.h"
#include "app/tarvenix/ProgramWindows.h"
#include "app/tarvenix/StopSignals.h"
#include "app/tarvenix/UserFolder.h"
#include "core/logs/DurLogger.h"
#include "net/certificates/CryptoToolkit.h"
#include "net/programfiles/GlobalManager.h"
#include "platform/display/DisplayPlatform.h"
#include "platform/display/QtKorean.h"
#include "platform/install/ProgramFolder.h"
#include "platform/processes/Process.h"
#include "shell/frame/MainFrame.h"
#include "shell/startup/QuvaDurApp.h"

int main(int argc, char** argv) {
  // A relative program folder means the folder it names from here, for the whole run.
  plat::AnchorProgramFolderOverride();
  // The program's folders and the passes that change its files, for the whole run: a user's folder is
  // laid and upgraded with them, and the self-update and the companion update use them.
  net::CGlobalManager programFiles;
  // Started from an installation's copy, the user's own folder runs instead.
  if (const int ended = tarvenix::RunInUsersFolder(programFiles, argv); ended >= 0)
    return ended;
  // What the programs it starts get, before it chooses its windowing platform for itself.
  plat::KeepGivenEnvironment();
  if (!tarvenix::HandleStopSignals())
    return 1;
  const plat::DisplayPlatform platform;
  QApplication app(argc, argv);
  // The start opens the crypto toolkit; its setup goes on meanwhile, while the start waits on the bus.
  // (Begun before the application object, it would contend with the loading of its platform plugin.)
  const std::jthread crypto = net::CryptoToolkit::OpenAhead();
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's standard dialogs and buttons speak Korean like the program's own texts (said in the log below
  // when the file is missing: they then stay English).
  const plat::QtKorean qtKorean = plat::InstallQtKorean();
  const QString unopened = platform.Unopened(QGuiApplication::platformName());
  if (!unopened.isEmpty())
    std::fprintf(stderr, "tarvenix: %s could not be opened: running without a display\n",
                 qPrintable(unopened));

  // A stop that comes during the start ends it after the running step; once the start is complete it is
  // read from the pipe.
  QSocketNotifier stop(tarvenix::StopPipe(), QSocketNotifier::Read);
  stop.setEnabled(false);

  // Decided once, here: every layer learns it through what is installed for it.
  const bool seen = plat::DisplayPlatform::WindowsSeen(QGuiApplication::platformName());
  tarvenix::ProgramWindows windows(seen);
  tarvenix::ProgramServices services(programFiles, seen, tarvenix::StopRequested());
  shell::CQuvaDurApp tarvenix(QApplication::arguments(), services);
  if (!tarvenix.InitInstance())
    return tarvenix.ExitInstance();
  if (!unopened.isEmpty())
    core::g_durLogger.Log("no display: " + unopened.toStdString() + " could not be opened", nullptr,
                          core::LOG_INFO);
  if (qtKorean == plat::QtKorean::Missing)
    core::g_durLogger.Log("Qt's Korean translations not found (" + plat::QtKoreanFile().toStdString() +
                              "): Qt's standard dialogs stay English",
                          nullptr, core::LOG_INFO);

  QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
    char byte;
    [[maybe_unused]] const ssize_t read = ::read(tarvenix::StopPipe(), &byte, 1);
    shell::CMainFrame* frame = tarvenix.MainFrame();
    if (frame && frame->Window())
      frame->Window()->Post(plat::WM_CLOSE, 0, 0);
    else
      QCoreApplication::exit(0);
  });
  stop.setEnabled(true);

  {
    const tarvenix::DisplayEndExit displayEnd(tarvenix);
    app.exec();
  }
  return tarvenix.ExitInstance();
}
