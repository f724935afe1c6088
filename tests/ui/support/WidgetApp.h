#pragma once
// The widget tests' application: one QApplication for the process, on the offscreen platform unless
// the environment already names one, with Qt's Korean texts installed as each program installs them.
#include <QApplication>

#include "platform/display/QtKorean.h"

namespace tvxtest {

inline QApplication& EnsureWidgetApp() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
    return *existing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "tarvenix-shell-test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: at exit Qt's own statics (the input devices that QTest adds) may already be gone.
  static QApplication* app = new QApplication(argc, argv);
  plat::InstallQtKorean();
  return *app;
}

// A base for fixtures whose members are widgets: it makes the application before they are built.
struct WithWidgetApp {
  WithWidgetApp() { EnsureWidgetApp(); }
};

}  // namespace tvxtest
