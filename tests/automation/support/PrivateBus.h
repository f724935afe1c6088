#pragma once
// A dbus-daemon of the test's own, for cases that need bus limits or rules other than those of the
// session bus the tests run in: started with a configuration written into a temporary folder,
// stopped with the test.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <map>

namespace tvxtest {

class PrivateBus {
 public:
  PrivateBus() = default;
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus() {
    if (daemon_.state() == QProcess::NotRunning)
      return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
      daemon_.kill();
      daemon_.waitForFinished(5000);
    }
  }

  // `limits` are <limit> values of the bus; `policyRules` are extra rules of the default policy.
  // Returns false (with a reason in error()) when the daemon does not start.
  bool Start(const std::map<QString, qint64>& limits, const QString& policyRules = {}) {
    if (!dir_.isValid())
      return Fail(QStringLiteral("no temporary folder"));
    QString config =
        QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:dir=%1</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "    %2\n"
            "  </policy>\n")
            .arg(dir_.path(), policyRules);
    for (const auto& [name, value] : limits)
      config += QStringLiteral("  <limit name=\"%1\">%2</limit>\n").arg(name).arg(value);
    config += QStringLiteral("</busconfig>\n");
    QFile file(dir_.filePath(QStringLiteral("bus.conf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
      return Fail(QStringLiteral("cannot write the bus configuration"));
    file.close();
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + file.fileName(), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(10000))
      return Fail(QStringLiteral("dbus-daemon does not start: ") + daemon_.errorString());
    while (!daemon_.canReadLine()) {
      if (!daemon_.waitForReadyRead(10000))
        return Fail(QStringLiteral("dbus-daemon printed no address: ") +
                    QString::fromUtf8(daemon_.readAllStandardError()));
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
  }

  const QString& address() const { return address_; }
  const QString& error() const { return error_; }

 private:
  bool Fail(const QString& why) {
    error_ = why;
    return false;
  }

  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
  QString error_;
};

}  // namespace tvxtest
