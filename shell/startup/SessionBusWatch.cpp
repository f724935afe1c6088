/*
 * Listens on the connection for the Disconnected signal of the local path, but only when the
 * connection is up. The destructor takes the subscription back only if it was made. The callback
 * runs on the first signal.
 */
#include "shell/startup/SessionBusWatch.h"

#include <utility>

namespace shell {

namespace {

constexpr char kLocalPath[] = "/org/freedesktop/DBus/Local";
constexpr char kLocalInterface[] = "org.freedesktop.DBus.Local";
constexpr char kDisconnected[] = "Disconnected";

}  // namespace

SessionBusWatch::SessionBusWatch(QDBusConnection bus, std::function<void()> lost)
    : m_bus(std::move(bus)), m_lost(std::move(lost)) {
  m_watching = m_bus.isConnected() &&
               m_bus.connect(QString(), QLatin1String(kLocalPath), QLatin1String(kLocalInterface),
                             QLatin1String(kDisconnected), this, SLOT(OnDisconnected()));
}

SessionBusWatch::~SessionBusWatch() {
  if (m_watching)
    m_bus.disconnect(QString(), QLatin1String(kLocalPath), QLatin1String(kLocalInterface),
                     QLatin1String(kDisconnected), this, SLOT(OnDisconnected()));
}

void SessionBusWatch::OnDisconnected() {
  // std::exchange empties m_lost before the call, so a second Disconnected finds nothing and the
  // callback runs at most once.
  if (std::function<void()> lost = std::exchange(m_lost, {}))
    lost();
}

}  // namespace shell
