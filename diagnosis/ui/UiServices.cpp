/*
 * Implements the desktop services: Open goes straight to plat::ShellOpen, and Show gives a modal
 * box over the active window, or a line on standard error when WindowsSeen rejects the platform.
 */
#include "diagnosis/ui/UiServices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

#include "platform/display/DisplayPlatform.h"
#include "platform/processes/ShellOpen.h"

namespace diag {

bool ShellOpener::Open(const std::string& target) {
  return plat::ShellOpen(target);
}

void MessageBoxPrompter::Show(const std::u16string& text) {
  if (!plat::DisplayPlatform::WindowsSeen(QGuiApplication::platformName())) {
    std::fprintf(stderr, "wenlotrix: %s\n", QString::fromStdU16String(text).toUtf8().constData());
    return;
  }
  QMessageBox box(QMessageBox::Information, QStringLiteral("Wenlotrix"), QString::fromStdU16String(text),
                  QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

}  // namespace diag
