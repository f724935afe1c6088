/*
 * Holds the process's Qt application object and gives bounded ways to run event loops. Each
 * guarded run arms a single-shot timer that quits the loop and records a test failure if it fires.
 * RunUntil also polls a condition every millisecond. EnsureQtApp must have made or found the
 * application before any of these loops start.
 */
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <cstring>

namespace tvxtest {

QCoreApplication& EnsureQtApp() {
  // Reuses an application made elsewhere in the process, so a second one is never made.
  if (QCoreApplication* existing = QCoreApplication::instance())
    return *existing;
  // Qt keeps references to argc and argv for the application's life.
  static int argc = 1;
  static char name[] = "tarvenix-test";
  static char* argv[] = {name, nullptr};
  // Function statics are made on the first call and kept until the process exits.
  static QCoreApplication app(argc, argv);
  return app;
}

bool ExecGuarded(QEventLoop& loop, int timeoutMs, const char* what) {
  bool expired = false;
  QTimer guard;
  guard.setSingleShot(true);
  // Capturing by reference is valid because guard, and with it this connection, is destroyed
  // before the function returns.
  QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
    expired = true;
    loop.quit();
  });
  guard.start(timeoutMs);
  loop.exec();
  if (expired)
    ADD_FAILURE() << "event loop still running after " << timeoutMs << " ms: " << what;
  return !expired;
}

bool ExecAppGuarded(int timeoutMs, const char* what) {
  QCoreApplication& app = EnsureQtApp();
  bool expired = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &app, [&] {
    expired = true;
    QCoreApplication::quit();
  });
  guard.start(timeoutMs);
  QCoreApplication::exec();
  if (expired)
    ADD_FAILURE() << "application loop still running after " << timeoutMs << " ms: " << what;
  return !expired;
}

bool ToolsRequired() {
  const char* ci = std::getenv("CI");
  // An unset or empty CI, "false" or "0" all count as not CI; for example, CI=true or CI=1
  // requires the tools.
  return ci != nullptr && *ci != '\0' && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

bool RunUntil(const std::function<bool()>& done, int guardMs) {
  QEventLoop loop;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(guardMs);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done())
      loop.quit();
  });
  poll.start(1);
  // The loop is skipped when the condition already holds. The final done() is the answer either
  // way, so a guard firing just as the condition turns true still returns true.
  if (!done())
    loop.exec();
  return done();
}

}  // namespace tvxtest
