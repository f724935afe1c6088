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
      connection_(std::move(connection)),
      classes_(classes),
      limits_(limits),
      calls_([this](BusCall& call) { Run(call); }) {
  RegisterWireTypes();
}

AutomationServer::~AutomationServer() {
  if (transport_) {
    if (registered_)
      connection_.unregisterService(serviceName_);
    connection_.unregisterObject(QLatin1String(kFactoryPath), QDBusConnection::UnregisterTree);
    ConnectNameOwnerChanged(connection_, transport_, false);
    // Answers already posted to the transport are sent before it goes.
    BusTransport* transport = std::exchange(transport_, nullptr);
    QThread* busThread = transport->thread();
    if (busThread == QThread::currentThread() || !busThread->isRunning())
      delete transport;
    else
      QMetaObject::invokeMethod(
          transport, [transport] { delete transport; }, Qt::BlockingQueuedConnection);
  }
  // Release the remaining objects while the server still exists (their final release may log).
  std::map<uint64_t, Export> exports;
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
  if (transport_ || !connection_.isConnected() || !connection_.interface() || !calls_.Open())
    return false;
  SetReceiveQueueLimit(connection_, limits_.receiveQueueBytes);
  transport_ = new BusTransport(connection_, limits_, calls_);
  // Registered here, where QtDBus gives it helper children, then moved with them (and with any call
  // already posted to it) to the connection's thread.
  if (!connection_.registerVirtualObject(QLatin1String(kFactoryPath), transport_, QDBusConnection::SubPath))
    return false;
  // Subscribed before the name is claimed, so that no client can leave unseen.
  ConnectNameOwnerChanged(connection_, transport_, true);
  transport_->moveToThread(connection_.interface()->thread());
  if (!connection_.registerService(serviceName))
    return false;
  serviceName_ = serviceName;
  registered_ = true;
  return true;
}

int AutomationServer::TrackedClientCount() const {
  return static_cast<int>(exportsPerClient_.size()) + (transport_ ? transport_->ClientCount() : 0);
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
      auto held = exportsPerClient_.find(call.client);
      if (held != exportsPerClient_.end() && held->second >= limits_.objectsPerClient) {
        Fail(answer, kQuotaExceeded, u"the client holds as many objects as the server allows");
        break;
      }
      ObjectRef object;
      const HRESULT hr = classes_.Create(call.progId, object);
      if (Failed(hr)) {
        Fail(answer, hr, u"cannot create the object");
        break;
      }
      answer.form = BusAnswer::Form::Path;
      answer.path = HandOut(object, call.client);
      break;
    }
    case BusCall::Kind::Release: {
      auto it = exports_.find(call.objectId);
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
  if (running_ >= limits_.nesting) {
    Fail(answer, kRetryLater, u"the server is inside too many modal calls; call again later");
    return;
  }
  // A call that may keep its arguments must leave the caller's objects within their share.
  if (call.flags != kPropertyGet) {
    const auto held = bytesPerClient_.find(call.client);
    if ((held == bytesPerClient_.end() ? 0 : held->second) + call.bytes > limits_.objectBytesPerClient) {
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
        auto own = exports_.find(id);
        if (own != exports_.end() && own->second.owner == call.client) {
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
  ++running_;
  const HRESULT hr = object->Invoke(call.dispid, call.flags, args, result, error);
  --running_;
  // The exports may have gone meanwhile (released inside a modal call, or their client left).
  for (uint64_t id : touched) {
    auto it = exports_.find(id);
    if (it != exports_.end())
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
    if (ids_.find({answered.get(), call.client}) == ids_.end())
      ++added;
  };
  ForEachObject(result, count);
  for (const auto& written : refs)
    ForEachObject(written.second, count);
  auto held = exportsPerClient_.find(call.client);
  if (added > 0 && (held == exportsPerClient_.end() ? 0 : held->second) + added > limits_.objectsPerClient) {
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
  auto it = exports_.find(call.objectId);
  if (it == exports_.end()) {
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
  auto known = ids_.find(key);
  if (known != ids_.end()) {
    ++exports_.at(known->second).references;
    return ExportPath(known->second);
  }
  const uint64_t id = nextId_++;
  Export& entry = exports_[id] = Export{object, owner, 1};
  ids_[key] = id;
  ++exportsPerClient_[owner];
  Measure(entry);
  return ExportPath(id);
}

void AutomationServer::Measure(Export& entry) {
  const uint64_t now = entry.object ? entry.object->HeldBytes() : 0;
  uint64_t& held = bytesPerClient_[entry.owner];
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
  ids_.erase({object.get(), owner});
  exports_.erase(it);
  auto held = exportsPerClient_.find(owner);
  if (held != exportsPerClient_.end() && --held->second == 0) {
    exportsPerClient_.erase(held);
    bytesPerClient_.erase(owner);
  } else if (auto kept = bytesPerClient_.find(owner); kept != bytesPerClient_.end()) {
    kept->second -= std::min(kept->second, bytes);
  }
}

void AutomationServer::ReleaseClient(const QString& owner) {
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
  exportsPerClient_.erase(owner);
  bytesPerClient_.erase(owner);
}

void AutomationServer::Reply(BusAnswer answer) {
  if (!transport_)
    return;
  // Only BusPaths travel in an answer: the server's objects are never released on the bus thread.
  BusTransport* transport = transport_;
  auto shared = std::make_shared<BusAnswer>(std::move(answer));
  QMetaObject::invokeMethod(
      transport, [transport, shared] { transport->Answer(*shared); }, Qt::QueuedConnection);
}

}  // namespace automation::bus
