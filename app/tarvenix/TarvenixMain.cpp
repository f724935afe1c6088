// tarvenix: the resident program of the DUR service and the automation server of the billing software.
//   tarvenix [/AutoUpdate] [-Embedding | -Automation | -Regserver | -Unregserver]
// SIGTERM and SIGINT close it as its tray menu's exit does, without asking; it then releases what its
// start acquired and ends with 0. During the start they end it after the running step, also with 0. A
// start that fails ends with 1.
//
// Without a display nobody can see its windows: it then opens none (boxes go to the log and answer at
// once, checks answer as with the result window switched off), so nothing waits for a user.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <thread>

#include "app/tarvenix/ProgramServices.h"
#include "app/tarvenix/ProgramWindows.h"
#include "net/certificates/CryptoToolkit.h"
#include "shell/MainFrame.h"
#include "shell/QuvaDurApp.h"

namespace {

int g_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_stopRequested = 0;

void OnSignal(int) {
  g_stopRequested = 1;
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

// Whether a user can see the windows of the platform the application runs on.
bool WindowsSeen() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

int main(int argc, char** argv) {
  ChoosePlatform();
  QApplication app(argc, argv);
  // The start opens the crypto toolkit; its setup goes on meanwhile, while the start waits on the bus.
  // (Begun before the application object, it would contend with the loading of its platform plugin.)
  const std::jthread crypto = net::CryptoToolkit::OpenAhead();
  QApplication::setQuitOnLastWindowClosed(false);

  // A signal that comes during the start ends it after the running step; once the start is complete it
  // is read from the pipe.
  if (::pipe2(g_signalPipe, O_CLOEXEC) != 0)
    return 1;
  QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
  stop.setEnabled(false);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);

  // Decided once, here: every layer learns it through what is installed for it.
  const bool seen = WindowsSeen();
  tarvenix::ProgramWindows windows(seen);
  tarvenix::ProgramServices services(seen, g_stopRequested);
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
