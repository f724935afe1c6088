// tarvenix: the resident program of the DUR service and the automation server of the billing software.
//   tarvenix [-Embedding | -Automation | -Regserver | -Unregserver]
// It ends on SIGTERM or SIGINT, releasing what its start acquired.
#include <unistd.h>
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdlib>

#include "automation/dbus/BusNames.h"
#include "shell/QuvaDurApp.h"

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
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  shell::CQuvaDurApp start(QApplication::arguments(), QLatin1String(automation::bus::kDefaultServiceName));
  if (!start.InitInstance())
    return start.ExitCode();

  if (::pipe(g_signalPipe) != 0)
    return EXIT_FAILURE;
  QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);

  const int code = app.exec();
  start.ExitInstance();
  return code;
}
