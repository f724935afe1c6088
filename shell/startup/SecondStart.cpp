/*
 * Serves and makes the second start's call on the session bus. The listener exports ShowMenuWindow
 * under the desktop path and sends a bus error back when its show callback fails.
 * AskRunningProgramToShowMenuWindow makes that call without starting a program, sorts the answer
 * by its error name and adds the holder's process number from the bus daemon. WhyNoWindowText and
 * EndCommand turn that result into the user's message, with the kill or pkill commands that end
 * the program.
 */
#include "shell/startup/SecondStart.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <utility>

namespace shell {

namespace {

std::u16string Number(uint32_t value) {
  return QString::number(value).toStdU16String();
}

// What runs: the program and, when known, its process.
std::u16string WhatRuns(const RunningProgram& running) {
  std::u16string text = u"DUR 점검 프로그램(tarvenix";
  if (running.pid != 0)
    text += u", 프로세스 번호 " + Number(running.pid);
  return text + u")";
}

}  // namespace

std::u16string EndCommand(uint32_t pid, Ending how) {
  // A pid of 0 means the process is unknown, so the program is matched by its exact name instead:
  // for example, pid 1234 with MayBeStopped gives "kill -CONT 1234; kill 1234", and pid 0 gives
  // "pkill -CONT -x tarvenix; pkill -x tarvenix".
  const std::u16string target = pid != 0 ? Number(pid) : u"-x tarvenix";
  const std::u16string kill = pid != 0 ? u"kill " : u"pkill ";
  switch (how) {
    case Ending::Answers:
      break;
    case Ending::MayBeStopped:
      // A stopped process does not act on SIGTERM until it is continued, so SIGCONT is sent before
      // it.
      return kill + u"-CONT " + target + u"; " + kill + target;
    case Ending::Forced:
      return kill + u"-KILL " + target;
  }
  return kill + target;
}

SecondStartListener::SecondStartListener(QDBusConnection bus, std::function<bool()> show)
    : m_bus(std::move(bus)), m_show(std::move(show)) {
  m_registered = m_bus.registerObject(QLatin1String(kDesktopPath), QLatin1String(kDesktopInterface), this,
                                      QDBusConnection::ExportScriptableSlots);
}

SecondStartListener::~SecondStartListener() {
  // Only an object this listener exported is removed from the path.
  if (m_registered)
    m_bus.unregisterObject(QLatin1String(kDesktopPath));
}

void SecondStartListener::ShowMenuWindow() {
  if (m_show && m_show())
    return;
  // The caller would otherwise take the plain answer for a window the user sees.
  if (calledFromDBus())
    sendErrorReply(
        QDBusError::Failed,
        QStringLiteral("실행 중인 프로그램에 화면이 없습니다 (the running program has no display)"));
}

RunningProgram AskRunningProgramToShowMenuWindow(QDBusConnection bus, const QString& serviceName) {
  RunningProgram running;
  QDBusMessage call =
      QDBusMessage::createMethodCall(serviceName, QLatin1String(kDesktopPath),
                                     QLatin1String(kDesktopInterface), QStringLiteral("ShowMenuWindow"));
  // Only a program that runs is asked; none is started for this.
  call.setAutoStartService(false);
  const QDBusMessage answer = bus.call(call, QDBus::Block, kAskTimeoutMs);
  if (answer.type() == QDBusMessage::ReplyMessage) {
    running.answer = RunningProgram::Answer::Shown;
    return running;
  }
  running.error = answer.errorName() + QStringLiteral(": ") + answer.errorMessage();
  const QString name = answer.errorName();
  // Failed is the error that ShowMenuWindow sends back when its show callback fails, so it means a
  // program that runs without a display.
  if (name == QLatin1String("org.freedesktop.DBus.Error.Failed"))
    running.answer = RunningProgram::Answer::NoWindow;
  else if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
    running.answer = RunningProgram::Answer::NoAnswer;
  // The bus itself answers for the program, also for one that hangs.
  if (QDBusConnectionInterface* daemon = bus.interface()) {
    const QDBusReply<uint> pid = daemon->servicePid(serviceName);
    // An invalid reply leaves pid at 0, which WhatRuns and EndCommand treat as an unknown process.
    if (pid.isValid())
      running.pid = pid.value();
  }
  return running;
}

std::u16string WhyNoWindowText(const RunningProgram& running) {
  std::u16string text = WhatRuns(running) + u"이 이미 실행 중입니다.\n";
  switch (running.answer) {
    case RunningProgram::Answer::Shown:
      // An empty text means the window was shown and no box is needed.
      return {};
    case RunningProgram::Answer::NoWindow:
      text +=
          u"화면 없이 실행 중이어서 창을 열 수 없습니다.\n\n이 화면에서 사용하려면 실행 중인 프로그램을 "
          u"끝낸 뒤 다시 실행해 주십시오.";
      break;
    case RunningProgram::Answer::NoAnswer:
      text +=
          u"하지만 응답하지 않습니다. 작업 중이면 작업이 끝난 뒤 창이 열립니다.\n\n창이 열리지 않으면 "
          u"실행 중인 프로그램을 끝낸 뒤 다시 실행해 주십시오.";
      break;
    case RunningProgram::Answer::NotReached:
      text +=
          u"하지만 연결할 수 없습니다. 시작하는 중이면 잠시 후 다시 실행해 주십시오.\n\n계속 연결할 수 "
          u"없으면 실행 중인 프로그램을 끝낸 뒤 다시 실행해 주십시오.";
      break;
  }
  // Only one that answered is known to be neither stopped nor hung.
  const bool answers = running.answer == RunningProgram::Answer::NoWindow;
  text += u"\n터미널에서 다음 명령으로 끝낼 수 있습니다.\n\n    " +
          EndCommand(running.pid, answers ? Ending::Answers : Ending::MayBeStopped);
  // The SIGKILL command is offered as a last step only to a program that may be stopped or hung.
  if (!answers)
    text += u"\n\n그래도 끝나지 않으면:\n\n    " + EndCommand(running.pid, Ending::Forced);
  return text;
}

}  // namespace shell
