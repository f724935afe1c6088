#pragma once
// The process's application object for the tests of the window members and the widget wrappers,
// made once: they act only on the GUI thread of a QApplication.
#include <QApplication>

namespace tvxtest {

inline void EnsureWidgetsApp() {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "olvix-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
  }
}

}  // namespace tvxtest
