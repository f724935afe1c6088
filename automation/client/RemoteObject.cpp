#include "automation/client/RemoteObject.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

#include "automation/client/ClientSession.h"
#include "automation/dbus/BusLimits.h"
#include "automation/dbus/BusNames.h"
#include "automation/dbus/WireVariant.h"
#include "platform/text/Text.h"

namespace quvadur {

using namespace automation;

namespace {

// Objects of the server's run that is called travel as their paths; results arrive as new references
// of that run.
class SessionMapper : public bus::ObjectMapper {
 public:
  SessionMapper(std::shared_ptr<ClientSession> session, QString server)
      : m_session(std::move(session)), m_server(std::move(server)) {}

  bool ToPath(const ObjectRef& object, QDBusObjectPath& path) override {
    auto* remote = dynamic_cast<RemoteObject*>(object.get());
    if (!remote)
      return false;  // an object of this process cannot be called back
    // Its path names another object, or none, in this run.
    if (remote->ServerName() != m_server) {
      m_otherRun = true;
      return false;
    }
    path = QDBusObjectPath(remote->path());
    return true;
  }
  ObjectRef FromPath(const QDBusObjectPath& path) override {
    return MakeObject<RemoteObject>(m_session, m_server, path.path());
  }

  // Whether an object refused was one of another run of the server (one that has ended).
  bool OtherRun() const { return m_otherRun; }

 private:
  std::shared_ptr<ClientSession> m_session;
  QString m_server;
  bool m_otherRun = false;
};

}  // namespace

RemoteObject::RemoteObject(std::shared_ptr<ClientSession> session, QString server, QString path)
    : m_session(std::move(session)), m_server(std::move(server)), m_path(std::move(path)) {}

const DispatchMap& RemoteObject::GetDispatchMap() const {
  static const DispatchMap none;
  return none;
}

void RemoteObject::OnFinalRelease() {
  // The server's run that made the object releases it; nobody waits for the answer. Once that run has
  // ended, the bus drops the call: it never reaches another run.
  if (m_session->IsConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(m_server, m_path, QLatin1String(bus::kObjectInterface),
                                                       QStringLiteral("Release"));
    call.setAutoStartService(false);
    m_session->connection().send(call);
  }
  delete this;
}

HRESULT RemoteObject::GetIDsOfNames(const std::vector<std::u16string>& names, std::vector<DispId>& ids) {
  ids.assign(names.size(), kUnknownDispId);
  QStringList unresolved;
  for (size_t i = 0; i < names.size(); ++i) {
    auto known = m_names.find(plat::AsciiLower16(names[i]));
    if (known != m_names.end()) {
      ids[i] = known->second;
    } else {
      unresolved << bus::ToQString(names[i]);
    }
  }
  if (unresolved.isEmpty())
    return kOk;
  QVariantList out;
  ErrorInfo error;
  const HRESULT hr = m_session->CallMethodAt(m_server, m_path, QLatin1String(bus::kObjectInterface),
                                             QStringLiteral("GetIDsOfNames"),
                                             {QVariant::fromValue(unresolved)}, out, &error);
  if (Failed(hr))
    return hr;
  const QList<int> resolved = qdbus_cast<QList<int>>(out.value(0));
  if (resolved.size() != unresolved.size())
    return kUnexpected;
  qsizetype next = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (ids[i] != kUnknownDispId)
      continue;
    ids[i] = resolved[next++];
    m_names[plat::AsciiLower16(names[i])] = ids[i];
  }
  return kOk;
}

HRESULT RemoteObject::Invoke(DispId id, uint16_t flags, std::vector<Variant>& args, Variant& result,
                             ErrorInfo& error) {
  // The bus drops a sender whose message breaks its limits, and with the connection every object of
  // this session would go: such a call is refused here.
  std::vector<const Variant*> values;
  for (const Variant& arg : args)
    values.push_back(&arg);
  if (bus::EncodedMessageSize(values) > bus::kBusArrayLimit) {
    error.description = u"the arguments are larger than the bus carries";
    return bus::kTooLarge;
  }
  SessionMapper mapper(m_session, m_server);
  bus::WireValueList wireArgs;
  for (size_t i = 0; i < args.size(); ++i) {
    bus::WireValue wire;
    const HRESULT hr = bus::Encode(args[i], mapper, wire);
    if (Failed(hr)) {
      error.argIndex = static_cast<int32_t>(i);
      if (mapper.OtherRun()) {
        error.description =
            u"the argument is an object of a server that has ended (tarvenix was restarted since it was "
            u"made); create it again";
        return kDisconnected;
      }
      error.description = u"argument cannot travel to the server";
      return hr;
    }
    if (args[i].IsByRef())
      wire.type |= bus::kByRefBit;
    wireArgs.append(wire);
  }
  QVariantList out;
  HRESULT hr = m_session->CallMethodAt(
      m_server, m_path, QLatin1String(bus::kObjectInterface), QStringLiteral("Invoke"),
      {qint32(id), quint32(flags), QVariant::fromValue(wireArgs)}, out, &error);
  if (Failed(hr))
    return hr;
  if (out.size() != 2)
    return kUnexpected;
  hr = bus::Decode(qdbus_cast<bus::WireValue>(out.at(0)), mapper, result);
  if (Failed(hr))
    return hr;
  const bus::WireRefMap refs = qdbus_cast<bus::WireRefMap>(out.at(1));
  for (auto it = refs.cbegin(); it != refs.cend(); ++it) {
    if (it.key() >= args.size() || !args[it.key()].IsByRef())
      continue;
    hr = bus::Decode(it.value(), mapper, args[it.key()].Deref());
    if (Failed(hr))
      return hr;
  }
  return kOk;
}

}  // namespace quvadur
