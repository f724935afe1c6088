#pragma once
// How a second start of tarvenix in a session reaches the program that runs there: the running program
// answers the call "ShowMenuWindow" of the interface "kr.quva.Tarvenix.Desktop" at the path
// "/kr/quva/Tarvenix" of its bus name by showing and raising its menu window, or with the error
// org.freedesktop.DBus.Error.Failed when it has none to show (it runs without a display, or its frame
// is closed); a start without arguments that finds the instance lock taken makes that call and ends
// (CQuvaDurApp). The call never starts a program by bus activation: only a program that runs is asked.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>

namespace shell {

inline constexpr char kDesktopPath[] = "/kr/quva/Tarvenix";
inline constexpr char kDesktopInterface[] = "kr.quva.Tarvenix.Desktop";

// The running program's side, registered on its bus while it lives.
class SecondStartListener : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "kr.quva.Tarvenix.Desktop")

 public:
  // `show` runs on the thread that makes the listener (the user-interface thread), once per call; it
  // answers whether the menu window was shown.
  SecondStartListener(QDBusConnection bus, std::function<bool()> show);
  ~SecondStartListener() override;
  // False when the bus refused the path.
  bool IsRegistered() const { return m_registered; }

 public Q_SLOTS:
  Q_SCRIPTABLE void ShowMenuWindow();

 private:
  QDBusConnection m_bus;
  std::function<bool()> m_show;
  bool m_registered = false;
};

// The second start's side: asks the program that owns `serviceName` on `bus` to show its menu window,
// waiting at most kAskTimeoutMs for the answer. False with the reason in `error`.
inline constexpr int kAskTimeoutMs = 10000;
bool AskRunningProgramToShowMenuWindow(QDBusConnection bus, const QString& serviceName, QString* error);

}  // namespace shell
