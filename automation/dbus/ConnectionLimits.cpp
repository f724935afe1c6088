/*
 * Reads and sets libdbus's received-size limit for a QtDBus connection through its underlying
 * DBusConnection pointer.
 */
#include "automation/dbus/ConnectionLimits.h"

#include <dbus/dbus.h>

#include <limits>

namespace automation::bus {

void SetReceiveQueueLimit(const QDBusConnection& connection, uint64_t bytes) {
  auto* raw = static_cast<DBusConnection*>(connection.internalPointer());
  if (!raw)
    return;
  // The libdbus setter takes a long, so larger byte counts are clamped to the largest long.
  const uint64_t most = static_cast<uint64_t>(std::numeric_limits<long>::max());
  dbus_connection_set_max_received_size(raw, static_cast<long>(bytes < most ? bytes : most));
}

uint64_t ReceiveQueueLimit(const QDBusConnection& connection) {
  auto* raw = static_cast<DBusConnection*>(connection.internalPointer());
  // Yields 0 when the connection has no underlying libdbus connection.
  return raw ? static_cast<uint64_t>(dbus_connection_get_max_received_size(raw)) : 0;
}

}  // namespace automation::bus
