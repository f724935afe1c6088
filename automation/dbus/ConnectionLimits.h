#pragma once
// Settings of a bus connection that QtDBus does not reach.
#include <QDBusConnection>
#include <cstdint>

namespace automation::bus {

// How much received data the bus library keeps alive before it stops reading the connection. When
// it stops, only freeing messages on the connection's own thread starts it again, and QtDBus frees
// them wherever the last copy goes; so the limit is set where the connection never reaches it.
void SetReceiveQueueLimit(const QDBusConnection& connection, uint64_t bytes);
uint64_t ReceiveQueueLimit(const QDBusConnection& connection);

}  // namespace automation::bus
