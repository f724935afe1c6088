/*
 * Writes and removes the two per-user registration files of the bus service. The first is the
 * service file, whose Exec line starts this executable with the embedding switch. The second is
 * the introspection document built from the type library and class registry. RegisterServer
 * derives both paths from the service name under the data home and writes the service file before
 * the introspection file, stopping at the first failure. UnregisterServer removes them in that
 * same order.
 */
#include "automation/dbus/ServiceRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "automation/dbus/BusNames.h"
#include "automation/dbus/InterfaceXml.h"
#include "platform/files/UserFolders.h"

namespace automation::bus {
namespace {

// An empty answer from the platform falls back to .local/share under the user's home folder.
QString DataHome() {
  const std::string home = plat::DataHome();
  return home.empty() ? QDir::homePath() + QStringLiteral("/.local/share") : QString::fromStdString(home);
}

// Quoting for the Exec line, which the bus splits like a shell would.
QString Quoted(const QString& argument) {
  // Each single quote closes the quoted run, adds an escaped quote and reopens it, so it's becomes
  // 'it'\''s' and the bus rejoins it into one argument.
  QString quoted = argument;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString* error) {
  // The program registers at every start: a file that already holds these bytes is left as it is.
  if (QFile current(path);
      current.open(QIODevice::ReadOnly) && current.size() == bytes.size() && current.readAll() == bytes)
    return true;
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    if (error)
      *error = QStringLiteral("cannot create the folder of ") + path;
    return false;
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves any earlier file whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error)
      *error = QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString();
    return false;
  }
  return true;
}

}  // namespace

RegistrationFiles RegistrationFilesFor(const QString& serviceName) {
  const QString home = DataHome();
  return {home + QStringLiteral("/dbus-1/services/") + serviceName + QStringLiteral(".service"),
          home + QStringLiteral("/quva/dbus/") + serviceName + QStringLiteral(".xml")};
}

QString ServiceFileText(const QString& serviceName, const QString& executable) {
  // The path is made absolute so that the bus can start the program from any working folder.
  return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 %3\n")
      .arg(serviceName, Quoted(QFileInfo(executable).absoluteFilePath()), QLatin1String(kEmbeddingSwitch));
}

bool RegisterServer(const QString& serviceName, const QString& executable, const TypeLibrary& library,
                    const ClassRegistry& classes, QString* error) {
  const RegistrationFiles files = RegistrationFilesFor(serviceName);
  // The && stops at the first failed write, so the introspection file is not attempted when the
  // service file fails, and `error` holds that first failure.
  return WriteFile(files.serviceFile, ServiceFileText(serviceName, executable).toUtf8(), error) &&
         WriteFile(files.introspectionFile, TypeLibraryIntrospection(library, classes).toUtf8(), error);
}

bool UnregisterServer(const QString& serviceName, QString* error) {
  const RegistrationFiles files = RegistrationFilesFor(serviceName);
  // A missing file is skipped, but the first failed removal returns at once and leaves the second
  // file in place.
  for (const QString& path : {files.serviceFile, files.introspectionFile}) {
    if (QFile::exists(path) && !QFile::remove(path)) {
      if (error)
        *error = QStringLiteral("cannot remove ") + path;
      return false;
    }
  }
  return true;
}

}  // namespace automation::bus
