#include "automation/client/ClientSession.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QUuid>
#include <climits>
#include <string>
#include <string_view>

#include "automation/client/RemoteObject.h"
#include "automation/dbus/BusLimits.h"
#include "automation/dbus/BusNames.h"
#include "automation/dbus/ConnectionLimits.h"
#include "automation/dbus/WireVariant.h"

namespace quvadur {

using namespace automation;

namespace {

// What a billing program reads when the program the bus started for it ended without serving.
constexpr std::u16string_view kStartFailedText =
    u"DUR 점검 프로그램(tarvenix)을 시작하지 못했습니다. 이미 실행 중인 tarvenix가 멈추어 있거나 다른 "
    u"로그인 세션에서 실행 중이면 이 청구 프로그램에 응답할 수 없습니다. 그 tarvenix를 끝내거나 "
    u"로그아웃 후 다시 로그인한 뒤 다시 시도하십시오. 끝내는 명령과 다른 원인은 프로그램 폴더의 log 폴더에 "
    u"있는 오늘 로그에 적혀 있습니다.";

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
  QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, path, interface, member);
  call.setArguments(args);
  return Call(std::move(call), out, error);
}

HRESULT ClientSession::CallMethodAt(const QString& server, const QString& path, const QString& interface,
                                    const QString& member, const QVariantList& args, QVariantList& out,
                                    ErrorInfo* error) {
  QDBusMessage call = QDBusMessage::createMethodCall(server, path, interface, member);
  call.setArguments(args);
  // A run that has ended is not started again: the bus answers at once that its name has no owner.
  call.setAutoStartService(false);
  return Call(std::move(call), out, error);
}

HRESULT ClientSession::Call(QDBusMessage call, QVariantList& out, ErrorInfo* error, QString* sender) {
  if (!m_connection.isConnected())
    return kServerUnavailable;
  const int timeout = BusTimeout(m_callTimeout);
  QElapsedTimer waited;
  waited.start();
  const QDBusMessage reply = m_connection.call(call, QDBus::Block, timeout);
  if (reply.type() == QDBusMessage::ReplyMessage) {
    out = reply.arguments();
    if (sender)
      *sender = reply.service();
    return kOk;
  }
  ErrorInfo info;
  HRESULT hr = kFail;
  const QString name = reply.errorName();
  // The bus library says NoReply both when the time-out passed and when the server left without an
  // answer; only the time waited tells them apart.
  if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") && timeout != kNoTimeout &&
      waited.elapsed() + TimerSlackMs(timeout) >= timeout) {
    info.description = u"no answer within " + bus::FromQString(QString::number(timeout)) + u" ms";
    if (error)
      *error = info;
    return kCallTimedOut;
  }
  // A unique name has no owner once its connection has gone: the run that made the object has ended.
  if (call.service().startsWith(QLatin1Char(':')) &&
      (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
       name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))) {
    info.description =
        u"the object's server has ended (tarvenix was restarted or stopped since the object was made); "
        u"create the object again";
    if (error)
      *error = info;
    return kDisconnected;
  }
  const bool automationError = name == QLatin1String(bus::kAutomationError) &&
                               bus::ParseAutomationError(reply.errorMessage(), hr, info);
  if (!automationError) {
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Spawn.ChildExited") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
      hr = kServerUnavailable;
    }
    info.description = bus::FromQString(name + QStringLiteral(": ") + reply.errorMessage());
    // The copy the bus started for this call ended without serving: most often because another copy
    // holds the instance lock but serves no billing program of this session (stopped, or left from an
    // earlier session). Said to the user, in Korean, with what to do; the bus's words follow.
    if (name == QLatin1String("org.freedesktop.DBus.Error.Spawn.ChildExited"))
      info.description = std::u16string(kStartFailedText) + u" (" + info.description + u")";
  }
  if (error)
    *error = info;
  return hr;
}

HRESULT ClientSession::CreateObject(std::u16string_view progIdOrClsid, ObjectRef& object, ErrorInfo* error) {
  object.reset();
  QDBusMessage call =
      QDBusMessage::createMethodCall(m_serviceName, QLatin1String(bus::kFactoryPath),
                                     QLatin1String(bus::kFactoryInterface), QStringLiteral("CreateObject"));
  call.setArguments({bus::ToQString(std::u16string(progIdOrClsid))});
  QVariantList out;
  QString server;  // the run that made the object, which alone serves its path
  const HRESULT hr = Call(std::move(call), out, error, &server);
  if (Failed(hr))
    return hr;
  if (out.size() != 1 || out.at(0).metaType() != QMetaType::fromType<QDBusObjectPath>())
    return kUnexpected;
  // A connection without a bus between (peer to peer) names no sender: there is one server only.
  if (server.isEmpty())
    server = m_serviceName;
  object = MakeObject<RemoteObject>(shared_from_this(), server, out.at(0).value<QDBusObjectPath>().path());
  return kOk;
}

}  // namespace quvadur
