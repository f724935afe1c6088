#pragma once
// The fixture of the tests that abuse the bus server: a widget application (modal dialogs), the
// gate and dialog classes beside the samples, clients scripted in Python, and the fresh client
// that every case ends with.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "tests/automation/support/BusFixture.h"
#include "tests/automation/support/ModalSamples.h"
#include "tests/automation/support/ScriptedClient.h"

namespace tvxtest {

// The automation error of a call the server did not take (busy or at a bound): call again later.
inline const QString kRetryLaterCode = QStringLiteral("0x8001010A");

class AbuseFixture : public BusFixture {
 protected:
  void SetUp() override {
    // Modal dialogs need a widget application; the platform is offscreen unless the run says else.
    if (!QCoreApplication::instance()) {
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
      static int argc = 1;
      static char name[] = "tarvenix-test";
      static char* argv[] = {name, nullptr};
      static QApplication app(argc, argv);
    }
    if (ScriptedClient::Python().isEmpty())
      TVX_SKIP_WITHOUT_TOOL("python3 with its dbus module is not installed (package python3-dbus)");
    GateObject::RegisterIn(m_classes);
    DialogObject::RegisterIn(m_classes);
    BusFixture::SetUp();
  }

  std::unique_ptr<ScriptedClient> Script(const QString& body) {
    return std::make_unique<ScriptedClient>(body, m_serviceName, m_busAddress);
  }

  // Lines the script prints until it ends, served meanwhile; it must end normally.
  QStringList Output(ScriptedClient& client, int guardMs = 30000) {
    const ProcessResult run = client.Finish(guardMs);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // A client arriving now creates an object and gets its call answered, and leaves nothing behind.
  void ExpectFreshClientServed() {
    auto fresh =
        Script(QStringLiteral("o = obj(factory().CreateObject('Tvx.Sample', timeout=20))\n"
                              "r, _ = invoke(o, 1, i4(40), i4(2), timeout=20)\n"
                              "say(int(r[1]))\n"));
    EXPECT_EQ(Output(*fresh), QStringList{QStringLiteral("42")});
  }
};

}  // namespace tvxtest
