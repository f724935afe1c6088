#pragma once
// A test server on the session bus inside the test process: the server runs on the main thread
// (the UI thread of the real program) while clients run on a worker thread or as child processes,
// the main thread serving the bus until they finish.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "automation/ClassRegistry.h"
#include "automation/dbus/AutomationServer.h"
#include "automation/dbus/BusLimits.h"
#include "tests/automation/support/BusSampleObjects.h"
#include "tests/support/fixtures/BusServing.h"
#include "tests/support/fixtures/QtApp.h"

// A test that needs a tool this machine lacks is skipped, but fails under CI, where scripts/setup has
// installed every tool the tests use.
#define TVX_SKIP_WITHOUT_TOOL(why)             \
  do {                                         \
    if (tvxtest::ToolsRequired())              \
      FAIL() << why << " (required under CI)"; \
    GTEST_SKIP() << why;                       \
  } while (0)

namespace tvxtest {

// A program built beside the test executables (`relative` to their folder).
inline QString BuiltProgram(const QString& relative) {
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2) +
         QLatin1Char('/') + relative;
}

class BusFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    RegisterBusSamples(m_classes);
    StartServer({});
  }

  void TearDown() override { StopServer(); }

  // (Re)starts the server with `limits`, on the bus at `busAddress` (the session bus when empty),
  // under a service name of its own.
  void StartServer(const automation::bus::BusLimits& limits, const QString& busAddress = {}) {
    StopServer();
    static std::atomic<int> counter{0};
    m_serviceName =
        QStringLiteral("kr.quva.Test.p%1.t%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    m_connectionName = m_serviceName + QStringLiteral(".server");
    m_busAddress = busAddress;
    m_connection = std::make_unique<QDBusConnection>(
        busAddress.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)
                             : QDBusConnection::connectToBus(busAddress, m_connectionName));
    ASSERT_TRUE(m_connection->isConnected()) << "no bus";
    m_server = std::make_unique<automation::bus::AutomationServer>(*m_connection, m_classes, limits);
    ASSERT_TRUE(m_server->Start(m_serviceName));
  }

  void StopServer() {
    m_server.reset();
    if (m_connection) {
      m_connection.reset();
      QDBusConnection::disconnectFromBus(m_connectionName);
    }
  }

  // Runs `client` on a worker thread while this thread serves the bus.
  void RunClient(const std::function<void()>& client) { tvxtest::RunClientServing(client); }

  // Runs a program to its end while this thread serves the bus.
  ProcessResult RunProcess(const QString& program, const QStringList& args) {
    return tvxtest::RunProcessServing(program, args);
  }

  // Serves the bus until `condition` holds; false after `ms` without it.
  bool ServeUntil(const std::function<bool()>& condition, int ms = 10000) {
    if (condition())
      return true;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      if (condition())
        loop.quit();
    });
    tick.start(10);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();  // bounded by the single shot above; the caller asserts on the result
    return condition();
  }

  QString m_serviceName;
  QString m_connectionName;
  QString m_busAddress;
  std::unique_ptr<QDBusConnection> m_connection;
  automation::ClassRegistry m_classes;
  std::unique_ptr<automation::bus::AutomationServer> m_server;
};

}  // namespace tvxtest
