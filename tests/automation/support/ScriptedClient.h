#pragma once
// A bus client written in Python with python3-dbus, run as a program of its own: the tests' careless
// or hostile clients, and the fresh client that checks the server still answers. The script gets a
// prelude of helpers (below) and talks to the test through its standard streams, one line at a
// time. The test either serves the bus while it waits for a line, or leaves the server's thread
// busy (serving nothing), as a program busy with other work would.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <functional>
#include <optional>
#include <ostream>

#include "tests/automation/support/BusFixture.h"
#include "tests/support/fixtures/QtApp.h"

// Lets test failures show texts and lists of texts as text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace tvxtest {

inline const char kPythonPrelude[] = R"PY(
import os, sys, dbus
SERVICE, FACTORY, FACTORY_IFACE, OBJECT_IFACE = sys.argv[1:5]
bus = dbus.SessionBus()
def factory(conn=None):
    return dbus.Interface((conn or bus).get_object(SERVICE, FACTORY, introspect=False), FACTORY_IFACE)
def obj(path, conn=None):
    return dbus.Interface((conn or bus).get_object(SERVICE, path, introspect=False), OBJECT_IFACE)
def value(vt, payload):
    return dbus.Struct((dbus.UInt16(vt), payload), signature="qv")
def i4(n):
    return value(3, dbus.Int32(n, variant_level=1))
def text(s):
    return value(8, dbus.String(s, variant_level=1))
def args(*values):
    return dbus.Array(values, signature="(qv)")
def code(e):
    # "0x80070057" for an automation error, else the bus error's name
    if e.get_dbus_name().endswith(".Automation"):
        return e.get_dbus_message().split(" ")[0][3:]
    return e.get_dbus_name()
def invoke(o, dispid, *values, flags=1, **options):
    return o.Invoke(dbus.Int32(dispid), dbus.UInt32(flags), args(*values), **options)
def say(*words):
    print(*words, flush=True)
def invoke_message(path, dispid, flags, arguments):
    m = dbus.lowlevel.MethodCallMessage(SERVICE, path, OBJECT_IFACE, "Invoke")
    m.append(dbus.Int32(dispid), dbus.UInt32(flags), arguments, signature="iua(qv)")
    return m
def array(bounds, elements):
    return value(0x200C, dbus.Struct((dbus.Array([dbus.Struct((dbus.Int32(l), dbus.UInt32(c))) for l, c in bounds],
                                                 signature="(iu)"),
                                      dbus.Array(elements, signature="(qv)")), variant_level=1))
def failure(e):
    # "hr=0x80070057 scode=0x00000000 arg=0" for an automation error, else the bus error's name
    if e.get_dbus_name().endswith(".Automation"):
        return e.get_dbus_message().split(" source=")[0]
    return e.get_dbus_name()
def attempt(name, call):
    try:
        call()
        say(name, "ok")
    except dbus.exceptions.DBusException as e:
        say(name, failure(e))
def async_bus():
    from dbus.mainloop.glib import DBusGMainLoop
    return dbus.bus.BusConnection(dbus.bus.BUS_SESSION, mainloop=DBusGMainLoop())
def collect(count, send):
    # sends `count` calls with send(i, on_reply, on_error) and prints each answer as it comes
    from gi.repository import GLib
    loop = GLib.MainLoop()
    answers = []
    def record(answer):
        answers.append(answer)
        say(answer)
        if len(answers) == count:
            loop.quit()
    for i in range(count):
        send(i, lambda *reply: record("ok"), lambda e: record(code(e)))
    loop.run()
    return answers
)PY";

class ScriptedClient {
 public:
  // /usr/bin/python3 when it has the dbus module, else empty.
  static QString Python() {
    static const QString found = [] {
      const QString python =
          QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
      if (python.isEmpty())
        return QString();
      QProcess probe;
      probe.start(python, {QStringLiteral("-c"), QStringLiteral("import dbus")});
      return probe.waitForFinished(20000) && probe.exitCode() == 0 ? python : QString();
    }();
    return found;
  }

  // `busAddress` empty: the session bus of the test.
  ScriptedClient(const QString& script, const QString& service, const QString& busAddress) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!busAddress.isEmpty())
      env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    m_process.setProcessEnvironment(env);
    m_process.start(Python(), {QStringLiteral("-c"), QString::fromUtf8(kPythonPrelude) + script, service,
                               QStringLiteral("/kr/quva/QuvaDur"), QStringLiteral("kr.quva.QuvaDur.Factory"),
                               QStringLiteral("kr.quva.QuvaDur.Object")});
  }
  ~ScriptedClient() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }

  // The next line of output while the server's thread stays busy; nothing on failure.
  std::optional<QString> LineWhileBusy(int guardMs = 20000) {
    QDeadlineTimer deadline(guardMs);
    while (!m_process.canReadLine()) {
      if (deadline.hasExpired() || !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
        return Missing("a line", guardMs);
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
  }

  // The next line of output, serving the bus meanwhile; nothing on failure.
  std::optional<QString> Line(int guardMs = 20000) {
    if (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning) {
      QEventLoop loop;
      QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, [&] {
        if (m_process.canReadLine())
          loop.quit();
      });
      QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
      if (!ExecGuarded(loop, guardMs, "the client script printed no line"))
        return std::nullopt;
    }
    if (!m_process.canReadLine())
      return Missing("a line", guardMs);
    return QString::fromUtf8(m_process.readLine()).trimmed();
  }

  void Send(const QString& line) { m_process.write((line + QLatin1Char('\n')).toUtf8()); }

  // Hands each line to `onLine` as it arrives, in whatever loop the server's thread runs then (a
  // member's nested loop included); Finish() still returns every line. A test whose server enters
  // nested loops must react from here: its own code runs again only when they have ended.
  void Watch(std::function<void(const QString&)> onLine) {
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this, onLine] {
      while (m_process.canReadLine()) {
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        m_watched += line + QLatin1Char('\n');
        onLine(line);
      }
    });
  }

  // Serves the bus until the script ends: its remaining output and exit code.
  ProcessResult Finish(int guardMs = 30000) {
    if (m_process.state() != QProcess::NotRunning) {
      QEventLoop loop;
      QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
      if (!ExecGuarded(loop, guardMs, "the client script did not end")) {
        ADD_FAILURE() << "stderr: " << m_process.readAllStandardError().toStdString();
        m_process.kill();
        m_process.waitForFinished(5000);
      }
    }
    return {m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1,
            m_watched + QString::fromUtf8(m_process.readAllStandardOutput()),
            QString::fromUtf8(m_process.readAllStandardError())};
  }

 private:
  std::optional<QString> Missing(const char* what, int guardMs) {
    ADD_FAILURE() << "the client script printed not " << what << " within " << guardMs
                  << " ms; stderr: " << m_process.readAllStandardError().toStdString();
    return std::nullopt;
  }

  QProcess m_process;
  QString m_watched;
};

}  // namespace tvxtest
