// Server program of the automation tests: serves the sample classes under a well-known name.
//   tvx-automation-testserver [-Embedding] [--name NAME]
// The name defaults to $TVX_AUTOMATION_TEST_SERVICE (how bus activation passes it). The program
// leaves when its bus connection is gone.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "automation/ClassRegistry.h"
#include "automation/dbus/AutomationServer.h"
#include "tests/automation/support/BusSampleObjects.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString name = qEnvironmentVariable("TVX_AUTOMATION_TEST_SERVICE", QStringLiteral("kr.quva.QuvaDurTest"));
  const QStringList args = app.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--name"));
  if (at > 0 && at + 1 < args.size())
    name = args.at(at + 1);

  automation::ClassRegistry classes;
  tvxtest::RegisterBusSamples(classes);
  QDBusConnection connection = automation::bus::AutomationServer::StartingBus();
  automation::bus::AutomationServer server(connection, classes);
  if (!server.Start(name)) {
    std::fprintf(stderr, "cannot serve %s\n", qPrintable(name));
    return 1;
  }
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!connection.isConnected())
      app.quit();
  });
  watch.start(500);
  return app.exec();
}
