#include "automation/client/ClientSession.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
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

// How much earlier than asked the bus library's timer may fire: it runs as a coarse timer of the
// connection's event loop, which may end up to 5% early, and our clock is read apart from it.
qint64 TimerSlackMs(int timeout) {
  return timeout / 20 + 10;
}

// The session's time-out as the bus library takes it.
int BusTimeout(std::chrono::milliseconds timeout) {
  if (timeout.count() >= kNoTimeout)
    return kNoTimeout;
  return timeout.count() < 1 ? 1 : static_cast<int>(timeout.count());
}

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
  const int timeout = BusTimeout(m_callTimeout);
  QElapsedTimer waited;
  waited.start();
  const QDBusMessage reply = m_connection.call(call, QDBus::Block, timeout);
  if (reply.type() == QDBusMessage::ReplyMessage) {
    out = reply.arguments();
    return kOk;
  }
  ErrorInfo info;
  HRESULT hr = kFail;
  // The bus library says NoReply both when the time-out passed and when the server left without an
  // answer; only the time waited tells them apart.
  if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") && timeout != kNoTimeout &&
      waited.elapsed() + TimerSlackMs(timeout) >= timeout) {
    info.description = u"no answer within " + bus::FromQString(QString::number(timeout)) + u" ms";
    if (error)
      *error = info;
    return kCallTimedOut;
  }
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
