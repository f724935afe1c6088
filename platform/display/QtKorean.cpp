#include "platform/display/QtKorean.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace plat {
namespace {

// The text of every standard OK button; translated once any translation of Qt's texts is installed.
bool QtTextsTranslated() {
  return QCoreApplication::translate("QPlatformTheme", "OK") != QStringLiteral("OK");
}

}  // namespace

QString QtTranslationsFolder() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QString QtKoreanFile(const QString& folder) {
  return QDir(folder).filePath(QStringLiteral("qtbase_ko.qm"));
}

QtKorean InstallQtKorean(const QString& folder) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr)
    return QtKorean::NoApplication;
  if (QtTextsTranslated())
    return QtKorean::AlreadyTranslated;
  auto translator = std::make_unique<QTranslator>(app);
  if (!translator->load(QtKoreanFile(folder)) || !QCoreApplication::installTranslator(translator.get()))
    return QtKorean::Missing;
  (void)translator.release();  // the application owns it now
  return QtKorean::Installed;
}

}  // namespace plat
