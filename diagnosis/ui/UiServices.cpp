#include "diagnosis/ui/UiServices.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/processes/ShellOpen.h"

namespace diag {

bool ShellOpener::Open(const std::string& target) {
  return plat::ShellOpen(target);
}

void MessageBoxPrompter::Show(const std::u16string& text) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Wenlotrix"), QString::fromStdU16String(text),
                  QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

}  // namespace diag
