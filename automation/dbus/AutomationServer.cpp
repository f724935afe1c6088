#include "automation/dbus/AutomationServer.h"

#include <QDBusConnectionInterface>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "automation/AutomationObject.h"
#include "automation/ForeignObject.h"
#include "automation/dbus/BusNames.h"
#include "automation/dbus/BusPath.h"
#include "automation/dbus/BusTransport.h"
#include "automation/dbus/ConnectionLimits.h"
#include "automation/dbus/WireVariant.h"

namespace automation::bus {
namespace {

void ConnectNameOwnerChanged(QDBusConnection& connection, BusTransport* transport, bool connect) {
  const QString bus = QStringLiteral("org.freedesktop.DBus");
  const QString path = QStringLiteral("/org/freedesktop/DBus");
  const QString member = QStringLiteral("NameOwnerChanged");
  if (connect)
    connection.connect(bus, path, bus, member, transport,
                       SLOT(OnNameOwnerChanged(QString, QString, QString)));
  else
    connection.disconnect(bus, path, bus, member, transport,
                          SLOT(OnNameOwnerChanged(QString, QString, QString)));
}

void Fail(BusAnswer& answer, HRESULT hr, const char16_t* description) {
  answer.hr = hr;
  answer.error.description = description;
}

// Every object inside a value, array elements included.
void ForEachObject(const Variant& value, const std::function<void(const ObjectRef&)>& visit) {
  const Variant& target = value.Deref();
  if (target.type() == VarType::Dispatch) {
    if (target.Object())
      visit(target.Object());
  } else if (target.type() == VarType::Array) {
    for (const Variant& element : target.Array().elements())
      ForEachObject(element, visit);
  }
}

}  // namespace

AutomationServer::AutomationServer(QDBusConnection connection, const ClassRegistry& classes,
                                   const BusLimits& limits, QObject* parent)
    : QObject(parent),
      m_connection(std::move(connection)),
      m_classes(classes),
      m_limits(limits),
      m_calls([this](BusCall& call) { Run(call); }) {
  RegisterWireTypes();
}

AutomationServer::~AutomationServer() {
  if (m_transport) {
    if (m_registered)
      m_connection.unregisterService(m_serviceName);
    m_connection.unregisterObject(QLatin1String(kFactoryPath), QDBusConnection::UnregisterTree);
    ConnectNameOwnerChanged(m_connection, m_transport, false);
    // Answers already posted to the transport are sent before it goes.
    BusTransport* transport = std::exchange(m_transport, nullptr);
    QThread* busThread = transport->thread();
    if (busThread == QThread::currentThread() || !busThread->isRunning())
      delete transport;
    else
      QMetaObject::invokeMethod(
          transport, [transport] { delete transport; }, Qt::BlockingQueuedConnection);
  }
  // Release the remaining objects while the server still exists (their final release may log).
  std::map<uint64_t, Export> exports;
  exports.swap(m_exports);
  m_ids.clear();
}

QDBusConnection AutomationServer::StartingBus() {
  if (!qEnvironmentVariableIsEmpty("DBUS_STARTER_ADDRESS"))
    return QDBusConnection::connectToBus(QDBusConnection::ActivationBus,
                                         QStringLiteral("tvx-automation-starter"));
  return QDBusConnection::sessionBus();
}

bool AutomationServer::Start(const QString& serviceName) {
  if (m_transport || !m_connection.isConnected() || !m_connection.interface() || !m_calls.Open())
    return false;
  SetReceiveQueueLimit(m_connection, m_limits.receiveQueueBytes);
  m_transport = new BusTransport(m_connection, m_limits, m_calls);
  // Registered here, where QtDBus gives it helper children, then moved with them (and with any call
  // already posted to it) to the connection's thread.
  if (!m_connection.registerVirtualObject(QLatin1String(kFactoryPath), m_transport, QDBusConnection::SubPath))
    return false;
  // Subscribed before the name is claimed, so that no client can leave unseen.
  ConnectNameOwnerChanged(m_connection, m_transport, true);
  m_transport->moveToThread(m_connection.interface()->thread());
  if (!m_connection.registerService(serviceName))
    return false;
  m_serviceName = serviceName;
  m_registered = true;
  return true;
}

int AutomationServer::TrackedClientCount() const {
  return static_cast<int>(m_exportsPerClient.size()) + (m_transport ? m_transport->ClientCount() : 0);
}

void AutomationServer::Run(BusCall& call) {
  if (call.kind == BusCall::Kind::ClientGone) {
    ReleaseClient(call.client);
    return;
  }
  BusAnswer answer;
  answer.handle = call.handle;
  switch (call.kind) {
    case BusCall::Kind::Create: {
      auto held = m_exportsPerClient.find(call.client);
      if (held != m_exportsPerClient.end() && held->second >= m_limits.objectsPerClient) {
        Fail(answer, kQuotaExceeded, u"the client holds as many objects as the server allows");
        break;
      }
      ObjectRef object;
      const HRESULT hr = m_classes.Create(call.progId, object);
      if (Failed(hr)) {
        Fail(answer, hr, u"cannot create the object");
        break;
      }
      answer.form = BusAnswer::Form::Path;
      answer.path = HandOut(object, call.client);
      break;
    }
    case BusCall::Kind::Release: {
      auto it = m_exports.find(call.objectId);
      if (!OwnedExport(call, answer))
        break;
      answer.form = BusAnswer::Form::Empty;
      if (--it->second.references == 0)
        Drop(it);
      break;
    }
    case BusCall::Kind::Names: {
      Export* target = OwnedExport(call, answer);
      if (!target)
        break;
      ObjectRef object = target->object;
      const HRESULT hr = object->GetIDsOfNames(call.names, answer.ids);
      if (Failed(hr)) {
        answer.ids.clear();
        Fail(answer, hr, u"unknown name");
        break;
      }
      answer.form = BusAnswer::Form::Ids;
      break;
    }
    case BusCall::Kind::Invoke:
      RunInvoke(call, answer);
      break;
    case BusCall::Kind::ClientGone:
      break;
  }
  Reply(std::move(answer));
}

void AutomationServer::RunInvoke(BusCall& call, BusAnswer& answer) {
  Export* target = OwnedExport(call, answer);
  if (!target)
    return;
  if (m_running >= m_limits.nesting) {
    Fail(answer, kRetryLater, u"the server is inside too many modal calls; call again later");
    return;
  }
  // A call that may keep its arguments must leave the caller's objects within their share.
  if (call.flags != kPropertyGet) {
    const auto held = m_bytesPerClient.find(call.client);
    if ((held == m_bytesPerClient.end() ? 0 : held->second) + call.bytes > m_limits.objectBytesPerClient) {
      Fail(answer, kQuotaExceeded, u"the client's objects hold as much as the server allows");
      return;
    }
  }
  // Holding the object keeps it alive through the call, even if the client leaves meanwhile.
  ObjectRef object = target->object;
  std::vector<uint64_t> touched = {call.objectId};  // the exports the call may change
  // A path received stands for one of the caller's own objects, or else for something foreign.
  for (Variant& value : call.args) {
    MapObjects(value, [&](ObjectRef& carried) {
      const auto* path = dynamic_cast<const BusPath*>(carried.get());
      if (!path)
        return true;
      uint64_t id = 0;
      if (ParseExportPath(path->path(), id)) {
        auto own = m_exports.find(id);
        if (own != m_exports.end() && own->second.owner == call.client) {
          carried = own->second.object;
          touched.push_back(id);
          return true;
        }
      }
      carried = MakeObject<ForeignObject>(FromQString(path->path()));
      return true;
    });
  }
  // By-reference arguments stay in call.args, where the member's writes land; the others move.
  std::vector<Variant> args;
  args.reserve(call.args.size());
  for (size_t i = 0; i < call.args.size(); ++i)
    args.push_back(call.byRef[i] ? Variant::Ref(&call.args[i]) : std::move(call.args[i]));

  Variant result;
  ErrorInfo error;
  ++m_running;
  const HRESULT hr = object->Invoke(call.dispid, call.flags, args, result, error);
  --m_running;
  // The exports may have gone meanwhile (released inside a modal call, or their client left).
  for (uint64_t id : touched) {
    auto it = m_exports.find(id);
    if (it != m_exports.end())
      Measure(it->second);
  }
  if (Failed(hr)) {
    answer.hr = hr;
    answer.error = error;
    return;
  }
  std::vector<std::pair<uint32_t, Variant>> refs;
  for (size_t i = 0; i < call.args.size(); ++i) {
    if (call.byRef[i])
      refs.emplace_back(static_cast<uint32_t>(i), std::move(call.args[i]));
  }
  // Objects in the answer become exports of the caller; all of them or, past its quota, none.
  uint64_t added = 0;
  const auto count = [&](const ObjectRef& answered) {
    if (m_ids.find({answered.get(), call.client}) == m_ids.end())
      ++added;
  };
  ForEachObject(result, count);
  for (const auto& written : refs)
    ForEachObject(written.second, count);
  auto held = m_exportsPerClient.find(call.client);
  if (added > 0 &&
      (held == m_exportsPerClient.end() ? 0 : held->second) + added > m_limits.objectsPerClient) {
    Fail(answer, kQuotaExceeded, u"the result holds more objects than the client may hold");
    return;
  }
  ToBusPaths(result, call.client);
  for (auto& written : refs)
    ToBusPaths(written.second, call.client);
  answer.form = BusAnswer::Form::Invoke;
  answer.result = std::move(result);
  answer.refs = std::move(refs);
}

AutomationServer::Export* AutomationServer::OwnedExport(const BusCall& call, BusAnswer& answer) {
  auto it = m_exports.find(call.objectId);
  if (it == m_exports.end()) {
    Fail(answer, kDisconnected, u"the object has been released");
    return nullptr;
  }
  if (it->second.owner != call.client) {
    Fail(answer, kAccessDenied, u"the object belongs to another client");
    return nullptr;
  }
  return &it->second;
}

QString AutomationServer::HandOut(const ObjectRef& object, const QString& owner) {
  // Each client holds its own export of an object, with a count of the references handed to it.
  const auto key = std::make_pair(object.get(), owner);
  auto known = m_ids.find(key);
  if (known != m_ids.end()) {
    ++m_exports.at(known->second).references;
    return ExportPath(known->second);
  }
  const uint64_t id = m_nextId++;
  Export& entry = m_exports[id] = Export{object, owner, 1};
  m_ids[key] = id;
  ++m_exportsPerClient[owner];
  Measure(entry);
  return ExportPath(id);
}

void AutomationServer::Measure(Export& entry) {
  const uint64_t now = entry.object ? entry.object->HeldBytes() : 0;
  uint64_t& held = m_bytesPerClient[entry.owner];
  held = held - entry.bytes + now;
  entry.bytes = now;
}

void AutomationServer::ToBusPaths(Variant& value, const QString& owner) {
  MapObjects(value, [&](ObjectRef& object) {
    object = MakeObject<BusPath>(HandOut(object, owner));
    return true;
  });
}

void AutomationServer::Drop(std::map<uint64_t, Export>::iterator it) {
  // The object is released after the tables are consistent (its final release may call back).
  ObjectRef object = std::move(it->second.object);
  const QString owner = it->second.owner;
  const uint64_t bytes = it->second.bytes;
  m_ids.erase({object.get(), owner});
  m_exports.erase(it);
  auto held = m_exportsPerClient.find(owner);
  if (held != m_exportsPerClient.end() && --held->second == 0) {
    m_exportsPerClient.erase(held);
    m_bytesPerClient.erase(owner);
  } else if (auto kept = m_bytesPerClient.find(owner); kept != m_bytesPerClient.end()) {
    kept->second -= std::min(kept->second, bytes);
  }
}

void AutomationServer::ReleaseClient(const QString& owner) {
  std::vector<ObjectRef> released;  // dropped after the tables are consistent
  for (auto it = m_exports.begin(); it != m_exports.end();) {
    if (it->second.owner != owner) {
      ++it;
      continue;
    }
    m_ids.erase({it->second.object.get(), owner});
    released.push_back(std::move(it->second.object));
    it = m_exports.erase(it);
  }
  m_exportsPerClient.erase(owner);
  m_bytesPerClient.erase(owner);
}

void AutomationServer::Reply(BusAnswer answer) {
  if (!m_transport)
    return;
  // Only BusPaths travel in an answer: the server's objects are never released on the bus thread.
  BusTransport* transport = m_transport;
  auto shared = std::make_shared<BusAnswer>(std::move(answer));
  QMetaObject::invokeMethod(
      transport, [transport, shared] { transport->Answer(*shared); }, Qt::QueuedConnection);
}

}  // namespace automation::bus
