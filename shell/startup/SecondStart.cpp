#include "shell/startup/SecondStart.h"

#include <QDBusError>
#include <QDBusMessage>
#include <utility>

namespace shell {

SecondStartListener::SecondStartListener(QDBusConnection bus, std::function<bool()> show)
    : m_bus(std::move(bus)), m_show(std::move(show)) {
  m_registered = m_bus.registerObject(QLatin1String(kDesktopPath), QLatin1String(kDesktopInterface), this,
                                      QDBusConnection::ExportScriptableSlots);
}

SecondStartListener::~SecondStartListener() {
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

bool AskRunningProgramToShowMenuWindow(QDBusConnection bus, const QString& serviceName, QString* error) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(serviceName, QLatin1String(kDesktopPath),
                                     QLatin1String(kDesktopInterface), QStringLiteral("ShowMenuWindow"));
  // Only a program that runs is asked; none is started for this.
  call.setAutoStartService(false);
  const QDBusMessage answer = bus.call(call, QDBus::Block, kAskTimeoutMs);
  if (answer.type() == QDBusMessage::ReplyMessage)
    return true;
  if (error)
    *error = answer.errorName() + QStringLiteral(": ") + answer.errorMessage();
  return false;
}

}  // namespace shell
