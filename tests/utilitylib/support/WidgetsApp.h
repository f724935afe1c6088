#pragma once
// The process's application object for the tests of the window members and the widget wrappers,
// made once: they act only on the GUI thread of a QApplication. It is never destroyed: the input
// devices that a test's clicks create would outlive it at the process's exit.
#include <QApplication>

namespace tvxtest {

inline void EnsureWidgetsApp() {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "olvix-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
  }
}

}  // namespace tvxtest
