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
    if (m_daemon.state() == QProcess::NotRunning)
      return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000)) {
      m_daemon.kill();
      m_daemon.waitForFinished(5000);
    }
  }

  // `limits` are <limit> values of the bus; `policyRules` are extra rules of the default policy.
  // Returns false (with a reason in error()) when the daemon does not start.
  bool Start(const std::map<QString, qint64>& limits, const QString& policyRules = {}) {
    if (!m_dir.isValid())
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
            .arg(m_dir.path(), policyRules);
    for (const auto& [name, value] : limits)
      config += QStringLiteral("  <limit name=\"%1\">%2</limit>\n").arg(name).arg(value);
    config += QStringLiteral("</busconfig>\n");
    QFile file(m_dir.filePath(QStringLiteral("bus.conf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
      return Fail(QStringLiteral("cannot write the bus configuration"));
    file.close();
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + file.fileName(), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
      return Fail(QStringLiteral("dbus-daemon does not start: ") + m_daemon.errorString());
    while (!m_daemon.canReadLine()) {
      if (!m_daemon.waitForReadyRead(10000))
        return Fail(QStringLiteral("dbus-daemon printed no address: ") +
                    QString::fromUtf8(m_daemon.readAllStandardError()));
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
  }

  const QString& address() const { return m_address; }
  const QString& error() const { return m_error; }

 private:
  bool Fail(const QString& why) {
    m_error = why;
    return false;
  }

  QTemporaryDir m_dir;
  QProcess m_daemon;
  QString m_address;
  QString m_error;
};

}  // namespace tvxtest
