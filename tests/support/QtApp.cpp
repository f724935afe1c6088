#include "tests/support/QtApp.h"

#include <QCoreApplication>

namespace tvxtest {

QCoreApplication& EnsureQtApp() {
  if (QCoreApplication* existing = QCoreApplication::instance())
    return *existing;
  // Qt keeps references to argc and argv for the application's life.
  static int argc = 1;
  static char name[] = "tarvenix-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

}  // namespace tvxtest
