#include "automation/client/ClientSession.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUuid>
#include <climits>

#include "automation/client/RemoteObject.h"
#include "automation/dbus/BusLimits.h"
#include "automation/dbus/BusNames.h"
#include "automation/dbus/ConnectionLimits.h"
#include "automation/dbus/WireVariant.h"

namespace quvadur {

using namespace automation;

namespace {

// libdbus reads INT_MAX as "wait for ever".
constexpr int kNoTimeout = INT_MAX;

QString NewConnectionName() {
  return QStringLiteral("quvadur-client-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

ClientSession::ClientSession(QDBusConnection connection, QString connectionName, QString serviceName)
    : m_connection(std::move(connection)),
      m_connectionName(std::move(connectionName)),
      m_serviceName(std::move(serviceName)) {
  bus::RegisterWireTypes();
  // The reply to a call is freed on the calling thread; were the bus library ever to stop reading
  // the connection for its receive limit, only the connection's own thread could restart it.
  bus::SetReceiveQueueLimit(m_connection, bus::BusLimits().receiveQueueBytes);
}

std::shared_ptr<ClientSession> ClientSession::Connect(const QString& serviceName) {
  const QString name = NewConnectionName();
  return std::shared_ptr<ClientSession>(
      new ClientSession(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name), name, serviceName));
}

std::shared_ptr<ClientSession> ClientSession::ConnectToAddress(const QString& address,
                                                               const QString& serviceName) {
  const QString name = NewConnectionName();
  return std::shared_ptr<ClientSession>(
      new ClientSession(QDBusConnection::connectToBus(address, name), name, serviceName));
}

ClientSession::~ClientSession() {
  m_connection = QDBusConnection(QString());
  QDBusConnection::disconnectFromBus(m_connectionName);
}

HRESULT ClientSession::CallMethod(const QString& path, const QString& interface, const QString& member,
                                  const QVariantList& args, QVariantList& out, ErrorInfo* error) {
  if (!m_connection.isConnected())
    return kServerUnavailable;
  QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, path, interface, member);
  call.setArguments(args);
  const QDBusMessage reply = m_connection.call(call, QDBus::Block, kNoTimeout);
  if (reply.type() == QDBusMessage::ReplyMessage) {
    out = reply.arguments();
    return kOk;
  }
  ErrorInfo info;
  HRESULT hr = kFail;
  const bool automationError = reply.errorName() == QLatin1String(bus::kAutomationError) &&
                               bus::ParseAutomationError(reply.errorMessage(), hr, info);
  if (!automationError) {
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Spawn.ChildExited") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
      hr = kServerUnavailable;
    }
    info.description = bus::FromQString(name + QStringLiteral(": ") + reply.errorMessage());
  }
  if (error)
    *error = info;
  return hr;
}

HRESULT ClientSession::CreateObject(std::u16string_view progIdOrClsid, ObjectRef& object, ErrorInfo* error) {
  object.reset();
  QVariantList out;
  const HRESULT hr =
      CallMethod(QLatin1String(bus::kFactoryPath), QLatin1String(bus::kFactoryInterface),
                 QStringLiteral("CreateObject"), {bus::ToQString(std::u16string(progIdOrClsid))}, out, error);
  if (Failed(hr))
    return hr;
  if (out.size() != 1 || out.at(0).metaType() != QMetaType::fromType<QDBusObjectPath>())
    return kUnexpected;
  object = MakeObject<RemoteObject>(shared_from_this(), out.at(0).value<QDBusObjectPath>().path());
  return kOk;
}

}  // namespace quvadur
