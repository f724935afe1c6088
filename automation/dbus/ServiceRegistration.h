#pragma once
// "Regserver" and "Unregserver": the D-Bus service file that lets the bus start the program for
// a client (with the embedding switch), and the introspection data of the type library.
//   $XDG_DATA_HOME/dbus-1/services/<name>.service
//   $XDG_DATA_HOME/quva/dbus/<name>.xml
// ($XDG_DATA_HOME defaults to ~/.local/share.)
#include <QString>

#include "automation/ClassRegistry.h"
#include "automation/TypeLibrary.h"

namespace automation::bus {

struct RegistrationFiles {
  QString serviceFile;
  QString introspectionFile;
};

RegistrationFiles RegistrationFilesFor(const QString& serviceName);

// Writes both files (each replaced atomically); false with `error` set when one cannot be written.
// The introspection data lists the classes of `classes` with the type library.
bool RegisterServer(const QString& serviceName, const QString& executable, const TypeLibrary& library,
                    const ClassRegistry& classes, QString* error = nullptr);

// Removes both files; missing files are not an error.
bool UnregisterServer(const QString& serviceName, QString* error = nullptr);

// The service file's text.
QString ServiceFileText(const QString& serviceName, const QString& executable);

}  // namespace automation::bus
