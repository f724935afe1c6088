#include "utilitylib/basic/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/display/QtKorean.h"
#include "platform/text/Text.h"

namespace olvix {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

ErrorBoxSink& Sink() {
  static ErrorBoxSink sink;
  return sink;
}

// Before each box: Qt's Korean texts in the billing program's application (unless it translates Qt's
// texts itself), so the box's button reads "확인" as the library's texts are Korean. A missing file
// is said once.
void KoreanQtTexts() {
  static std::atomic<bool> said{false};
  if (plat::InstallQtKorean() == plat::QtKorean::Missing && !said.exchange(true))
    std::fprintf(stderr,
                 "olvix: Qt's Korean translations not found (%s): Qt's standard buttons stay English\n",
                 qPrintable(plat::QtKoreanFile()));
}

}  // namespace

ErrorBoxSink SetErrorBoxSink(ErrorBoxSink sink) {
  std::lock_guard lock(SinkMutex());
  ErrorBoxSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

void ShowErrorBox(const std::u16string& text, const std::u16string& title, bool critical) {
  ErrorBoxSink sink;
  {
    std::lock_guard lock(SinkMutex());
    sink = Sink();
  }
  if (sink) {
    sink(text, title, critical);
    return;
  }
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app && QThread::currentThread() == app->thread()) {
    KoreanQtTexts();
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::NoIcon, QString::fromStdU16String(title),
                    QString::fromStdU16String(text), QMessageBox::Ok);
    box.exec();
    return;
  }
  std::fprintf(stderr, "%s: %s\n", plat::Utf16ToUtf8(title).c_str(), plat::Utf16ToUtf8(text).c_str());
}

}  // namespace olvix
