// tarvenix: the resident program of the DUR service and the automation server of the billing software.
//   tarvenix [/AutoUpdate] [-Embedding | -Automation | -Regserver | -Unregserver]
// SIGTERM and SIGINT close it as its tray menu's exit does, without asking; it then releases what its
// start acquired and ends with 0. A start that fails ends with 1.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>

#include "shell/MainFrame.h"
#include "shell/QuvaDurApp.h"
#include "shell/main/ProgramServices.h"
#include "shell/main/ProgramWindows.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// A windowing system is not needed to serve the billing software: without a display the program runs
// offscreen.
void ChoosePlatform() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace

int main(int argc, char** argv) {
  ChoosePlatform();
#ifdef TVX_HAVE_WEBENGINE
  // The web dialogs' browser shares its rendering contexts; this must be said before the application
  // object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  // A signal that comes during the start is held in the pipe and acted on once the start is complete.
  if (::pipe2(g_signalPipe, O_CLOEXEC) != 0)
    return 1;
  QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
  stop.setEnabled(false);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);

  tarvenix::ProgramWindows windows;
  tarvenix::ProgramServices services;
  shell::CQuvaDurApp tarvenix(QApplication::arguments(), services);
  if (!tarvenix.InitInstance())
    return tarvenix.ExitInstance();

  QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
    char byte;
    [[maybe_unused]] const ssize_t read = ::read(g_signalPipe[0], &byte, 1);
    shell::CMainFrame* frame = tarvenix.MainFrame();
    if (frame && frame->Window())
      frame->Window()->Post(plat::WM_CLOSE, 0, 0);
    else
      QCoreApplication::exit(0);
  });
  stop.setEnabled(true);

  app.exec();
  return tarvenix.ExitInstance();
}
