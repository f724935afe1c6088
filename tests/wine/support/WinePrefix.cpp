/*
 * Checks for what the tests need, boots a prefix in the temporary folder and registers the bridge
 * in it, and runs commands there with a bounded wait. Every command, Wine's own included, goes
 * through Run, which gives the process the prefix's environment through Prepare. Make or Use must
 * therefore set the prefix path before anything else runs. End stops the prefix's wineserver.
 */
#include "tests/wine/support/WinePrefix.h"

#include <QProcessEnvironment>
#include <QStandardPaths>

namespace tvxtest {

std::string WinePrefix::Missing() {
  // An empty client path means the Windows half was not built; it is checked before the tools, so
  // its message takes precedence.
  if (std::string(kWineClient).empty())
    return "the bridge's Windows half is not built (no MinGW or widl when the build was configured)";
  // Each tool is looked for on PATH, and the first one missing is the one named.
  for (const char* tool : {"wine", "wineboot", "wineserver"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      return std::string(tool) + " is not installed";
  }
  return {};
}

bool WinePrefix::Make(std::string& failure) {
  if (!m_folder.isValid()) {
    failure = "no temporary folder";
    return false;
  }
  m_path = m_folder.path() + QStringLiteral("/prefix");
  // The boot gets five minutes because a prefix's first start is slow; the bridge is registered
  // only after the boot succeeds.
  const WineRun booted = Run({QStringLiteral("wineboot"), QStringLiteral("--init")}, {}, 300000);
  if (booted.code != 0) {
    failure = "wineboot --init: " + booted.err;
    return false;
  }
  const WineRun registered = Register(QStringLiteral("register"));
  if (registered.code != 0) {
    failure = "tarvenix-wine register: " + registered.out + registered.err;
    return false;
  }
  return true;
}

bool WinePrefix::Use(const QString& path) {
  m_path = path;
  return Register(QStringLiteral("register")).code == 0;
}

void WinePrefix::End() {
  Run({QStringLiteral("wineserver"), QStringLiteral("-k")}, {}, 30000);
  Run({QStringLiteral("wineserver"), QStringLiteral("-w")}, {}, 30000);
}

WineRun WinePrefix::Run(const QStringList& command, const QString& bus, int boundMs) const {
  QProcess process;
  Prepare(process, bus);
  process.start(command.first(), command.mid(1));
  WineRun ran;
  // On a timeout the process is killed and waited for, so it does not outlive the call; code stays
  // -1, and the process's own stderr is appended after the note.
  if (!process.waitForFinished(boundMs)) {
    process.kill();
    process.waitForFinished();
    ran.err = "did not end within the bound\n";
  } else if (process.exitStatus() == QProcess::NormalExit) {
    ran.code = process.exitCode();
  }
  ran.out = process.readAllStandardOutput().toStdString();
  ran.err += process.readAllStandardError().toStdString();
  return ran;
}

void WinePrefix::Prepare(QProcess& process, const QString& bus) const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("WINEPREFIX"), m_path);
  env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
  // No Mono or Gecko for .NET and HTML in a prefix of the tests.
  env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
  // Arguments and files in UTF-8, whatever the machine's locale.
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  // With both display variables removed, Windows programs cannot open windows on the machine's
  // display.
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // An empty bus leaves the caller's own session bus address in the environment.
  if (!bus.isEmpty())
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
  process.setProcessEnvironment(env);
}

QString WinePrefix::Windows(const QString& path) {
  // The copy is needed because replace works in place: /tmp/a/b becomes Z:\tmp\a\b.
  return QStringLiteral("Z:") + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

}  // namespace tvxtest
