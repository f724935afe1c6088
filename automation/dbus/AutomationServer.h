#pragma once
// The automation server on the session bus: one well-known name, a factory object that creates
// objects by ProgID or CLSID, and every created object under its own path, reached through the
// generic GetIDsOfNames / Invoke / Release interface. One dispatcher serves all paths.
//
// An object belongs to the connection it was handed to: calls from any other connection are
// refused, and when that connection leaves the bus its references are released. Calls run on the
// thread that owns the server (the UI thread); a member that opens a modal window answers when it
// returns, and calls arriving meanwhile are served inside that window's loop.
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QString>
#include <map>
#include <utility>

#include "automation/ClassRegistry.h"
#include "automation/ObjectRef.h"

namespace automation::bus {

class AutomationServer : public QDBusVirtualObject {
  Q_OBJECT
 public:
  AutomationServer(QDBusConnection connection, const ClassRegistry& classes, QObject* parent = nullptr);
  ~AutomationServer() override;

  // Registers the paths and claims `serviceName`; false when the name is taken or the bus refuses.
  bool Start(const QString& serviceName);

  // The bus that started this process by activation, else the session bus.
  static QDBusConnection StartingBus();

  int ExportedObjectCount() const { return static_cast<int>(exports_.size()); }

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  struct Export {
    ObjectRef object;
    QString owner;  // unique bus name of the client
    quint32 references = 0;
  };
  class PeerMapper;

  void HandleFactory(const QDBusMessage& message, const QDBusConnection& connection);
  void HandleObject(quint64 id, const QDBusMessage& message, const QDBusConnection& connection);
  QString HandOut(const ObjectRef& object, const QString& owner);
  void WatchClient(const QString& owner);
  void OnClientGone(const QString& owner);

  QDBusConnection connection_;
  const ClassRegistry& classes_;
  QString serviceName_;
  bool registered_ = false;
  QDBusServiceWatcher watcher_;
  quint64 nextId_ = 1;
  std::map<quint64, Export> exports_;
  std::map<std::pair<AutomationObject*, QString>, quint64> ids_;  // (object, owner) -> export
};

}  // namespace automation::bus
