#include "automation/dbus/AutomationServer.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <vector>

#include "automation/AutomationObject.h"
#include "automation/ErrorLog.h"
#include "automation/ForeignObject.h"
#include "automation/dbus/BusNames.h"
#include "automation/dbus/InterfaceXml.h"
#include "automation/dbus/WireVariant.h"

namespace automation::bus {
namespace {

QDBusMessage AutomationErrorReply(const QDBusMessage& call, HRESULT hr, const ErrorInfo& error) {
  return call.createErrorReply(QLatin1String(kAutomationError), FormatAutomationError(hr, error));
}

QDBusMessage AutomationErrorReply(const QDBusMessage& call, HRESULT hr, const char16_t* description) {
  ErrorInfo error;
  error.description = description;
  return AutomationErrorReply(call, hr, error);
}

const QString& ObjectPrefix() {
  static const QString prefix = QLatin1String(kObjectPathPrefix) + QLatin1Char('/');
  return prefix;
}

}  // namespace

// Paths of one client's call: objects it receives become its exports, paths it sends resolve to
// its own objects only; any other path reaches the member as a foreign object.
class AutomationServer::PeerMapper : public ObjectMapper {
 public:
  PeerMapper(AutomationServer& server, QString peer) : server_(server), peer_(std::move(peer)) {}

  bool ToPath(const ObjectRef& object, QDBusObjectPath& path) override {
    path = QDBusObjectPath(server_.HandOut(object, peer_));
    return true;
  }

  ObjectRef FromPath(const QDBusObjectPath& path) override {
    const QString text = path.path();
    if (text.startsWith(ObjectPrefix())) {
      bool ok = false;
      const quint64 id = text.mid(ObjectPrefix().size()).toULongLong(&ok);
      auto it = ok ? server_.exports_.find(id) : server_.exports_.end();
      if (it != server_.exports_.end() && it->second.owner == peer_)
        return it->second.object;
    }
    return MakeObject<ForeignObject>(FromQString(text));
  }

 private:
  AutomationServer& server_;
  QString peer_;
};

AutomationServer::AutomationServer(QDBusConnection connection, const ClassRegistry& classes, QObject* parent)
    : QDBusVirtualObject(parent), connection_(std::move(connection)), classes_(classes) {
  RegisterWireTypes();
  watcher_.setConnection(connection_);
  watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &AutomationServer::OnClientGone);
}

AutomationServer::~AutomationServer() {
  if (registered_) {
    connection_.unregisterService(serviceName_);
    connection_.unregisterObject(QLatin1String(kFactoryPath), QDBusConnection::UnregisterTree);
  }
  // Release the remaining objects while the server still exists (their final release may log).
  std::map<quint64, Export> exports;
  exports.swap(exports_);
  ids_.clear();
}

QDBusConnection AutomationServer::StartingBus() {
  if (!qEnvironmentVariableIsEmpty("DBUS_STARTER_ADDRESS"))
    return QDBusConnection::connectToBus(QDBusConnection::ActivationBus,
                                         QStringLiteral("tvx-automation-starter"));
  return QDBusConnection::sessionBus();
}

bool AutomationServer::Start(const QString& serviceName) {
  if (!connection_.isConnected())
    return false;
  if (!connection_.registerVirtualObject(QLatin1String(kFactoryPath), this, QDBusConnection::SubPath))
    return false;
  if (!connection_.registerService(serviceName)) {
    connection_.unregisterObject(QLatin1String(kFactoryPath), QDBusConnection::UnregisterTree);
    return false;
  }
  serviceName_ = serviceName;
  registered_ = true;
  return true;
}

QString AutomationServer::introspect(const QString& path) const {
  if (path == QLatin1String(kFactoryPath))
    return FactoryInterfaceXml();
  if (path.startsWith(ObjectPrefix()))
    return ObjectInterfaceXml();
  return {};
}

bool AutomationServer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.type() != QDBusMessage::MethodCallMessage)
    return false;
  const QString path = message.path();
  if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable") &&
      message.member() == QLatin1String("Introspect")) {
    QString xml =
        IntrospectionDocumentStart() +
        QStringLiteral(
            "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
            "    <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method>\n"
            "  </interface>\n");
    xml += introspect(path);
    if (path == QLatin1String(kFactoryPath))
      xml += QStringLiteral("  <node name=\"Object\"/>\n");
    xml += QStringLiteral("</node>\n");
    connection.send(message.createReply(xml));
    return true;
  }
  if (path == QLatin1String(kFactoryPath)) {
    HandleFactory(message, connection);
    return true;
  }
  if (path.startsWith(ObjectPrefix())) {
    bool ok = false;
    const quint64 id = path.mid(ObjectPrefix().size()).toULongLong(&ok);
    if (ok) {
      HandleObject(id, message, connection);
      return true;
    }
  }
  return false;  // QtDBus answers "unknown object"
}

void AutomationServer::HandleFactory(const QDBusMessage& message, const QDBusConnection& connection) {
  const QString iface = message.interface();
  if ((!iface.isEmpty() && iface != QLatin1String(kFactoryInterface)) ||
      message.member() != QLatin1String("CreateObject")) {
    connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
    return;
  }
  if (message.signature() != QLatin1String("s")) {
    connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("expected (s)")));
    return;
  }
  ObjectRef object;
  const HRESULT hr = classes_.Create(FromQString(message.arguments().at(0).toString()), object);
  if (Failed(hr)) {
    connection.send(AutomationErrorReply(message, hr, u"cannot create the object"));
    return;
  }
  const QString objectPath = HandOut(object, message.service());
  connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(objectPath))));
}

void AutomationServer::HandleObject(quint64 id, const QDBusMessage& message,
                                    const QDBusConnection& connection) {
  const QString iface = message.interface();
  const QString member = message.member();
  const QString signature = message.signature();
  const bool known = (member == QLatin1String("Release") && signature.isEmpty()) ||
                     (member == QLatin1String("GetIDsOfNames") && signature == QLatin1String("as")) ||
                     (member == QLatin1String("Invoke") && signature == QLatin1String("iua(qv)"));
  if ((!iface.isEmpty() && iface != QLatin1String(kObjectInterface)) || !known) {
    connection.send(
        message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method or signature")));
    return;
  }
  auto it = exports_.find(id);
  if (it == exports_.end()) {
    connection.send(AutomationErrorReply(message, kDisconnected, u"the object has been released"));
    return;
  }
  if (it->second.owner != message.service()) {
    connection.send(AutomationErrorReply(message, kAccessDenied, u"the object belongs to another client"));
    return;
  }
  // Holding the object keeps it alive through the call, even if the client vanishes meanwhile.
  ObjectRef object = it->second.object;

  if (member == QLatin1String("Release")) {
    if (--it->second.references == 0) {
      ids_.erase({object.get(), it->second.owner});
      exports_.erase(it);
    }
    connection.send(message.createReply());
    return;
  }
  if (member == QLatin1String("GetIDsOfNames")) {
    std::vector<std::u16string> names;
    for (const QString& name : message.arguments().at(0).toStringList())
      names.push_back(FromQString(name));
    std::vector<DispId> ids;
    const HRESULT hr = object->GetIDsOfNames(names, ids);
    if (Failed(hr)) {
      connection.send(AutomationErrorReply(message, hr, u"unknown name"));
      return;
    }
    QList<qint32> list(ids.begin(), ids.end());
    connection.send(message.createReply(QVariant::fromValue(list)));
    return;
  }
  {  // Invoke
    const QVariantList in = message.arguments();
    const DispId dispid = in.at(0).toInt();
    const auto flags = static_cast<uint16_t>(in.at(1).toUInt());
    const WireValueList wireArgs = qdbus_cast<WireValueList>(in.at(2));
    PeerMapper mapper(*this, message.service());

    // By-reference arguments get a variable here; the member's writes come back in the reply.
    std::vector<Variant> values(static_cast<size_t>(wireArgs.size()));
    std::vector<Variant> args;
    args.reserve(values.size());
    for (qsizetype i = 0; i < wireArgs.size(); ++i) {
      const HRESULT hr = Decode(wireArgs[i], mapper, values[static_cast<size_t>(i)]);
      if (Failed(hr)) {
        ErrorInfo error;
        error.argIndex = static_cast<int32_t>(i);
        error.description = u"argument has no value of its declared type";
        connection.send(AutomationErrorReply(message, hr, error));
        return;
      }
    }
    for (qsizetype i = 0; i < wireArgs.size(); ++i) {
      Variant& value = values[static_cast<size_t>(i)];
      args.push_back((wireArgs[i].type & kByRefBit) ? Variant::Ref(&value) : value);
    }
    Variant result;
    ErrorInfo error;
    HRESULT hr = object->Invoke(dispid, flags, args, result, error);
    if (Failed(hr)) {
      connection.send(AutomationErrorReply(message, hr, error));
      return;
    }
    WireValue wireResult;
    hr = Encode(result, mapper, wireResult);
    WireRefMap refs;
    for (qsizetype i = 0; Succeeded(hr) && i < wireArgs.size(); ++i) {
      if (!(wireArgs[i].type & kByRefBit))
        continue;
      WireValue written;
      hr = Encode(values[static_cast<size_t>(i)], mapper, written);
      refs.insert(static_cast<quint32>(i), written);
    }
    if (Failed(hr)) {
      connection.send(AutomationErrorReply(message, hr, u"a result has no form on the bus"));
      return;
    }
    connection.send(message.createReply({QVariant::fromValue(wireResult), QVariant::fromValue(refs)}));
  }
}

QString AutomationServer::HandOut(const ObjectRef& object, const QString& owner) {
  // Each client holds its own export of an object, with a count of the references handed to it.
  const auto key = std::make_pair(object.get(), owner);
  auto known = ids_.find(key);
  if (known != ids_.end()) {
    ++exports_.at(known->second).references;
    return ObjectPrefix() + QString::number(known->second);
  }
  const quint64 id = nextId_++;
  exports_[id] = Export{object, owner, 1};
  ids_[key] = id;
  WatchClient(owner);
  return ObjectPrefix() + QString::number(id);
}

void AutomationServer::WatchClient(const QString& owner) {
  if (watcher_.watchedServices().contains(owner))
    return;
  watcher_.addWatchedService(owner);
  // The client may have left before the watch was in place.
  if (!connection_.interface()->isServiceRegistered(owner).value())
    OnClientGone(owner);
}

void AutomationServer::OnClientGone(const QString& owner) {
  watcher_.removeWatchedService(owner);
  std::vector<ObjectRef> released;  // dropped after the tables are consistent
  for (auto it = exports_.begin(); it != exports_.end();) {
    if (it->second.owner != owner) {
      ++it;
      continue;
    }
    ids_.erase({it->second.object.get(), owner});
    released.push_back(std::move(it->second.object));
    it = exports_.erase(it);
  }
}

}  // namespace automation::bus
