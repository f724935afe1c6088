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

// Objects of the same session travel as their paths; results arrive as new references.
class SessionMapper : public bus::ObjectMapper {
 public:
  explicit SessionMapper(std::shared_ptr<ClientSession> session) : m_session(std::move(session)) {}

  bool ToPath(const ObjectRef& object, QDBusObjectPath& path) override {
    auto* remote = dynamic_cast<RemoteObject*>(object.get());
    if (!remote)
      return false;  // an object of this process cannot be called back
    path = QDBusObjectPath(remote->path());
    return true;
  }
  ObjectRef FromPath(const QDBusObjectPath& path) override {
    return MakeObject<RemoteObject>(m_session, path.path());
  }

 private:
  std::shared_ptr<ClientSession> m_session;
};

}  // namespace

RemoteObject::RemoteObject(std::shared_ptr<ClientSession> session, QString path)
    : m_session(std::move(session)), m_path(std::move(path)) {}

const DispatchMap& RemoteObject::GetDispatchMap() const {
  static const DispatchMap none;
  return none;
}

void RemoteObject::OnFinalRelease() {
  // The server releases its object; nobody waits for the answer.
  if (m_session->IsConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_session->serviceName(), m_path, QLatin1String(bus::kObjectInterface), QStringLiteral("Release"));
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
  const HRESULT hr =
      m_session->CallMethod(m_path, QLatin1String(bus::kObjectInterface), QStringLiteral("GetIDsOfNames"),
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
  SessionMapper mapper(m_session);
  bus::WireValueList wireArgs;
  for (size_t i = 0; i < args.size(); ++i) {
    bus::WireValue wire;
    const HRESULT hr = bus::Encode(args[i], mapper, wire);
    if (Failed(hr)) {
      error.argIndex = static_cast<int32_t>(i);
      error.description = u"argument cannot travel to the server";
      return hr;
    }
    if (args[i].IsByRef())
      wire.type |= bus::kByRefBit;
    wireArgs.append(wire);
  }
  QVariantList out;
  HRESULT hr =
      m_session->CallMethod(m_path, QLatin1String(bus::kObjectInterface), QStringLiteral("Invoke"),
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
