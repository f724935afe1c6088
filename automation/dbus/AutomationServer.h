#pragma once
// The automation server on the session bus: one well-known name, a factory object that creates
// objects by ProgID or CLSID, and every created object under its own path, reached through the
// generic GetIDsOfNames / Invoke / Release interface.
//
// An object belongs to the connection it was handed to: calls from any other connection are
// refused, and when that connection leaves the bus its references are released. Calls run on the
// thread that creates the server (the program's UI thread), one at a time; a member that opens a
// modal window answers when it returns, and calls arriving meanwhile are served inside that
// window's loop, up to BusLimits::nesting calls deep ("retry later" past it).
//
// Receiving, decoding, limits and sending happen on the bus connection's own thread (BusTransport),
// so a client cannot make this thread hold the connection or spend its time on oversized calls.
// Calls run on the thread that calls Start() (the server may be moved to it first).
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <map>
#include <utility>

#include "automation/ClassRegistry.h"
#include "automation/ObjectRef.h"
#include "automation/dbus/BusCall.h"
#include "automation/dbus/BusLimits.h"
#include "automation/dbus/CallQueue.h"

namespace automation::bus {

class BusTransport;

class AutomationServer : public QObject {
 public:
  AutomationServer(QDBusConnection connection, const ClassRegistry& classes, const BusLimits& limits = {},
                   QObject* parent = nullptr);
  ~AutomationServer();
  AutomationServer(const AutomationServer&) = delete;
  AutomationServer& operator=(const AutomationServer&) = delete;

  // Registers the paths and claims `serviceName`; false when the name is taken or the bus refuses.
  bool Start(const QString& serviceName);

  // The bus that started this process by activation, else the session bus.
  static QDBusConnection StartingBus();

  int ExportedObjectCount() const { return static_cast<int>(m_exports.size()); }
  // Clients the server keeps any state for, on either thread; none once they have left the bus.
  int TrackedClientCount() const;

 private:
  struct Export {
    ObjectRef object;
    QString owner;  // unique bus name of the client
    quint32 references = 0;
    uint64_t bytes = 0;  // what the object held when it was last measured for its owner
  };

  void Run(BusCall& call);
  void RunInvoke(BusCall& call, BusAnswer& answer);
  Export* OwnedExport(const BusCall& call, BusAnswer& answer);
  QString HandOut(const ObjectRef& object, const QString& owner);
  void ToBusPaths(Variant& value, const QString& owner);
  void Drop(std::map<uint64_t, Export>::iterator it);
  // Measures again what an export's object holds, for its owner's share.
  void Measure(Export& entry);
  void ReleaseClient(const QString& owner);
  void Reply(BusAnswer answer);

  QDBusConnection m_connection;
  const ClassRegistry& m_classes;
  const BusLimits m_limits;
  QString m_serviceName;
  bool m_registered = false;
  CallQueue m_calls;
  BusTransport* m_transport = nullptr;  // lives on the bus thread
  uint32_t m_running = 0;               // Invoke calls on this thread's stack
  uint64_t m_nextId = 1;
  std::map<uint64_t, Export> m_exports;
  std::map<std::pair<AutomationObject*, QString>, uint64_t> m_ids;  // (object, owner) -> export
  std::map<QString, uint32_t> m_exportsPerClient;
  std::map<QString, uint64_t> m_bytesPerClient;  // what each client's objects hold
};

}  // namespace automation::bus
