#pragma once
// The client side of the automation service, for billing software: a session is one private
// connection to the session bus; it creates objects of the resident program, which come back as
// RemoteObject references. A call blocks until the member answers, or until the session's call
// time-out has passed: then it returns kCallTimedOut (RPC_E_TIMEOUT, 0x8001011F), and the answer that
// may still come is dropped (what the member did, it did). The time-out is long by default
// (kDefaultCallTimeout, 30 minutes), because a member may keep a modal window open for as long as the
// user needs: a check's result window, the certificate login, a look-up. A caller changes it with
// SetCallTimeout, for the calls that follow on that session; kNoCallTimeout waits without bound.
//
// An object's calls go to the run of the server that made it (its unique bus name), never to the
// well-known name: a restarted server numbers its objects afresh, so an object of an ended run must not
// reach the new run's object of the same path. After a restart such an object answers kDisconnected
// (RPC_E_DISCONNECTED, 0x80010108) at once, and dropping it touches nothing of the new run.
//
// The calling program needs no application object and no event loop of its own: a plain main()
// works (the bus library runs its connection on a thread of its own). It does compile against the
// Qt 6 Core and DBus headers (QString names) and links libquvadur-client, which brings both.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <chrono>
#include <memory>
#include <string_view>

#include "automation/ErrorInfo.h"
#include "automation/ObjectRef.h"

namespace quvadur {

using automation::ErrorInfo;
using automation::HRESULT;
using automation::ObjectRef;

class ClientSession : public std::enable_shared_from_this<ClientSession> {
 public:
  // Connects to the session bus; `serviceName` is the server's well-known name.
  static std::shared_ptr<ClientSession> Connect(const QString& serviceName);
  // Connects to the bus at `address` (a private bus, for instance).
  static std::shared_ptr<ClientSession> ConnectToAddress(const QString& address, const QString& serviceName);
  ~ClientSession();
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  // Far longer than anyone keeps a window of a check open: a call not answered by then, the program
  // serves nobody, or the user has gone.
  static constexpr std::chrono::milliseconds kDefaultCallTimeout = std::chrono::minutes(30);
  // Waits for the answer however long it takes.
  static constexpr std::chrono::milliseconds kNoCallTimeout = std::chrono::milliseconds::max();

  // The time-out of the calls that follow (at least 1 ms; from about 24 days on, without bound).
  void SetCallTimeout(std::chrono::milliseconds timeout) { m_callTimeout = timeout; }
  std::chrono::milliseconds CallTimeout() const { return m_callTimeout; }

  bool IsConnected() const { return m_connection.isConnected(); }
  const QString& serviceName() const { return m_serviceName; }
  QDBusConnection& connection() { return m_connection; }

  // Creates an object by ProgID or CLSID (the bus starts the server when it is not running).
  HRESULT CreateObject(std::u16string_view progIdOrClsid, ObjectRef& object, ErrorInfo* error = nullptr);

  // Sends a call to the server's well-known name and waits for its answer, at most the call time-out;
  // a failure (kCallTimedOut when the time-out passed) is turned into an automation result code and
  // error information.
  HRESULT CallMethod(const QString& path, const QString& interface, const QString& member,
                     const QVariantList& args, QVariantList& out, ErrorInfo* error);
  // The same, sent to `server`, the unique bus name of one run of the server (RemoteObject::ServerName()),
  // and never starting one: once that run has ended, kDisconnected.
  HRESULT CallMethodAt(const QString& server, const QString& path, const QString& interface,
                       const QString& member, const QVariantList& args, QVariantList& out, ErrorInfo* error);

 private:
  ClientSession(QDBusConnection connection, QString connectionName, QString serviceName);
  // `sender`, when given, receives the unique name of the connection that answered.
  HRESULT Call(QDBusMessage call, QVariantList& out, ErrorInfo* error, QString* sender = nullptr);

  QDBusConnection m_connection;
  QString m_connectionName;
  QString m_serviceName;
  std::chrono::milliseconds m_callTimeout = kDefaultCallTimeout;
};

}  // namespace quvadur
