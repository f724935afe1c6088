#pragma once
// Notices that the program's bus connection is lost: the session bus has ended (the user logged out)
// or dropped the program. The bus library then says so on the connection itself, as the signal
// "Disconnected" of "org.freedesktop.DBus.Local" on the reserved path "/org/freedesktop/DBus/Local",
// which no client can send.
// The program cannot serve any more and would hold its instance lock against the next session's
// program: it ends (CQuvaDurApp).
#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace shell {

class SessionBusWatch : public QObject {
  Q_OBJECT

 public:
  // `lost` runs on the thread that makes the watch (the user-interface thread), once.
  SessionBusWatch(QDBusConnection bus, std::function<void()> lost);
  ~SessionBusWatch() override;
  // False when the connection could not be watched (it is not connected).
  bool IsWatching() const { return m_watching; }

 private Q_SLOTS:
  void OnDisconnected();

 private:
  QDBusConnection m_bus;
  std::function<void()> m_lost;
  bool m_watching = false;
};

}  // namespace shell
