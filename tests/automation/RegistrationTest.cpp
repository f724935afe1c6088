#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "automation/dbus/BusNames.h"
#include "automation/dbus/ServiceRegistration.h"
#include "tests/automation/support/BusFixture.h"

namespace tvxtest {
namespace {

using namespace automation;
using namespace automation::bus;

QString ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dataHome_.isValid());
    saved_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", saved_); }

  QTemporaryDir dataHome_;
  QByteArray saved_;
};

TEST_F(RegistrationTest, RegserverWritesServiceFileAndIntrospectionUnregserverRemovesThem) {
  const QString name = QStringLiteral("kr.quva.RegTest");
  const RegistrationFiles files = RegistrationFilesFor(name);
  EXPECT_EQ(files.serviceFile, dataHome_.path() + QStringLiteral("/dbus-1/services/kr.quva.RegTest.service"));
  EXPECT_EQ(files.introspectionFile, dataHome_.path() + QStringLiteral("/quva/dbus/kr.quva.RegTest.xml"));

  QString error;
  ASSERT_TRUE(RegisterServer(name, QStringLiteral("/opt/it's here/tarvenix"), SampleObject::Library(), &error))
      << error.toStdString();
  EXPECT_EQ(ReadAll(files.serviceFile),
            QStringLiteral("[D-BUS Service]\nName=kr.quva.RegTest\nExec='/opt/it'\\''s here/tarvenix' -Embedding\n"));

  // The introspection document is well formed and carries the type library's members and ids.
  const QString xml = ReadAll(files.introspectionFile);
  QXmlStreamReader reader(xml);
  QStringList interfaces;
  QStringList dispIds;
  QString current;
  while (!reader.atEnd()) {
    reader.readNext();
    if (!reader.isStartElement()) continue;
    const auto attrs = reader.attributes();
    if (reader.name() == QLatin1String("interface")) interfaces << attrs.value(QLatin1String("name")).toString();
    if (reader.name() == QLatin1String("method") || reader.name() == QLatin1String("property"))
      current = attrs.value(QLatin1String("name")).toString();
    if (reader.name() == QLatin1String("annotation") &&
        attrs.value(QLatin1String("name")) == QLatin1String("kr.quva.QuvaDur.DispId"))
      dispIds << current + QLatin1Char('=') + attrs.value(QLatin1String("value")).toString();
  }
  ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  EXPECT_TRUE(interfaces.contains(QLatin1String(kFactoryInterface)));
  EXPECT_TRUE(interfaces.contains(QLatin1String(kObjectInterface)));
  EXPECT_TRUE(interfaces.contains(QStringLiteral("kr.quva.QuvaDur.Object.ISample")));
  EXPECT_TRUE(dispIds.contains(QStringLiteral("Add=1")));
  EXPECT_TRUE(dispIds.contains(QStringLiteral("Name=2")));
  EXPECT_TRUE(dispIds.contains(QStringLiteral("MgmtNo=13")));
  EXPECT_TRUE(xml.contains(QStringLiteral("tagKind: kindNone=0, kindOne=1, kindFive=5")));
  EXPECT_TRUE(xml.contains(QStringLiteral("Kind = tagKind")));
  EXPECT_TRUE(xml.contains(QStringLiteral("{0F3E2D1C-4B5A-4978-8695-A4B3C2D1E0F9}")));

  ASSERT_TRUE(UnregisterServer(name, &error));
  EXPECT_FALSE(QFile::exists(files.serviceFile));
  EXPECT_FALSE(QFile::exists(files.introspectionFile));
  EXPECT_TRUE(UnregisterServer(name, &error));  // nothing left to remove is fine
}

// A private bus that reads the written service file starts the server for the first call.
TEST_F(RegistrationTest, ActivationStartsTheServerWithTheEmbeddingSwitch) {
  TestApp();
  const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (gdbus.isEmpty() || daemon.isEmpty()) GTEST_SKIP() << "needs gdbus and dbus-daemon";
  const QString name = QStringLiteral("kr.quva.ActivationTest");
  ASSERT_TRUE(RegisterServer(name, BuiltProgram(QStringLiteral("tvx-automation-testserver")),
                             SampleObject::Library()));

  const QString config = dataHome_.filePath(QStringLiteral("bus.conf"));
  QFile conf(config);
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write(QStringLiteral(
                 "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:dir=%1</listen>\n"
                 "<servicedir>%2</servicedir>\n"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                 .arg(dataHome_.path(), QFileInfo(RegistrationFilesFor(name).serviceFile).absolutePath())
                 .toUtf8());
  conf.close();

  QProcess bus;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TVX_AUTOMATION_TEST_SERVICE"), name);
  bus.setProcessEnvironment(env);
  bus.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"),
                     QStringLiteral("--nofork")});
  ASSERT_TRUE(bus.waitForStarted());
  ASSERT_TRUE(bus.waitForReadyRead(10000));
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty());

  auto gdbusCall = [&](const QString& path, const QString& method, const QStringList& args) {
    QProcess call;
    call.start(gdbus, QStringList{QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
                                  name, QStringLiteral("--object-path"), path, QStringLiteral("--method"), method} +
                          args);
    call.waitForFinished(30000);
    return QString::fromUtf8(call.readAllStandardOutput() + call.readAllStandardError());
  };
  // A factory call on the name nobody owns yet starts the server.
  const QString created = gdbusCall(QLatin1String(kFactoryPath), QLatin1String(kFactoryInterface) + QStringLiteral(".CreateObject"),
                                    {QStringLiteral("Tvx.ServerInfo")});
  EXPECT_TRUE(created.contains(QStringLiteral("/kr/quva/QuvaDur/Object/"))) << created.toStdString();

  // The started server tells its command line, read with the command-line client on that bus.
  QString commandLine;
  {
    QProcess probe;
    QProcessEnvironment probeEnv = QProcessEnvironment::systemEnvironment();
    probeEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    probe.setProcessEnvironment(probeEnv);
    probe.start(BuiltProgram(QStringLiteral("../automation/quvadur")),
                {QStringLiteral("--service"), name, QStringLiteral("new"), QStringLiteral("info"),
                 QStringLiteral("Tvx.ServerInfo"), QStringLiteral("get"), QStringLiteral("info.CommandLine")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    commandLine = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  }
  EXPECT_EQ(commandLine, QStringLiteral("info.CommandLine = BSTR:-Embedding\n"));

  bus.terminate();
  bus.waitForFinished(5000);
}

}  // namespace
}  // namespace tvxtest
