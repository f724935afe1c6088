/*
 * Turns a path or an http(s) address into a URL and passes its fully encoded form to a replaceable
 * opener, or to QDesktopServices when no opener is set. The opener sits in a function-local static
 * guarded by its own mutex.
 */
#include "utilitylib/basic/ShellOpen.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QUrl>
#include <mutex>

#include "platform/text/Text.h"

namespace olvix {
namespace {

std::mutex& OpenerMutex() {
  static std::mutex mutex;
  return mutex;
}

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

}  // namespace

UrlOpener SetUrlOpener(UrlOpener opener) {
  std::lock_guard lock(OpenerMutex());
  UrlOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

std::string ShellOpen(const std::u16string& target) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return {};
  const std::string text(plat::TrimBlanks(plat::Utf16ToUtf8(target)));
  if (text.empty())
    return {};
  const std::string lower = plat::AsciiLower(text);
  QUrl url;
  if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) {
    url = QUrl(QString::fromStdString(text), QUrl::TolerantMode);
  } else if (text.find("://") == std::string::npos && text.find(':') == std::string::npos) {
    url = QUrl::fromLocalFile(QDir::current().absoluteFilePath(QString::fromStdString(text)));
  }
  if (!url.isValid() || url.isEmpty())
    return {};
  const std::string encoded = url.toString(QUrl::FullyEncoded).toStdString();
  UrlOpener opener;
  {
    // The opener is copied under the lock and called outside it, so an opener that itself calls
    // SetUrlOpener does not block on the mutex.
    std::lock_guard lock(OpenerMutex());
    opener = Opener();
  }
  if (opener)
    opener(encoded);
  else
    QDesktopServices::openUrl(url);
  return encoded;
}

}  // namespace olvix
