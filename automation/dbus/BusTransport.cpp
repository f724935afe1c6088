#include "automation/dbus/BusTransport.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

#include "automation/dbus/BusNames.h"
#include "automation/dbus/BusPath.h"
#include "automation/dbus/CallQueue.h"
#include "automation/dbus/InterfaceXml.h"
#include "automation/dbus/WireVariant.h"
#include "platform/text/Text.h"

namespace automation::bus {
namespace {

// Header, names and reply serial of any message, at their longest.
constexpr uint64_t kMessageOverhead = 1024;

uint64_t TextBytes(const QString& text) {
  return 8 + 3 * static_cast<uint64_t>(text.size());
}

ErrorInfo Described(const char16_t* description) {
  ErrorInfo error;
  error.description = description;
  return error;
}

std::u16string Number(uint64_t value) {
  return plat::Utf8ToUtf16(std::to_string(value));
}

}  // namespace

BusTransport::BusTransport(QDBusConnection connection, const BusLimits& limits, CallQueue& calls)
    : m_connection(std::move(connection)), m_limits(limits), m_calls(calls) {
  RegisterWireTypes();
}

BusTransport::~BusTransport() {
  // QtDBus watches its registered objects' destruction with a blocking call to its own thread,
  // which is this one. The server has unregistered and unsubscribed this object before it goes.
  disconnect(this, &QObject::destroyed, nullptr, nullptr);
}

QString BusTransport::introspect(const QString& path) const {
  if (path == QLatin1String(kFactoryPath))
    return FactoryInterfaceXml();
  uint64_t id = 0;
  if (ParseExportPath(path, id))
    return ObjectInterfaceXml();
  return {};
}

bool BusTransport::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  if (message.type() != QDBusMessage::MethodCallMessage)
    return false;
  const QString path = message.path();
  uint64_t objectId = 0;
  const bool factory = path == QLatin1String(kFactoryPath);
  if (!factory && !ParseExportPath(path, objectId))
    return false;  // QtDBus answers "unknown object"
  const QString name = message.service();
  Client& client = ClientOf(name);
  BusCall call;
  call.objectId = objectId;
  const bool known = Classify(message, call);
  if (known && call.kind == BusCall::Kind::Release) {
    QueueRelease(message, client, call);
    return true;
  }
  // Past twice its share of unread replies a client is sent nothing at all, not even errors.
  if (client.Unread() >= 2 * m_limits.unreadBytes) {
    StartCheck(name, client);
    return true;
  }
  if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable") &&
      message.member() == QLatin1String("Introspect")) {
    QString xml =
        IntrospectionDocumentStart() +
        QStringLiteral(
            "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
            "    <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method>\n"
            "  </interface>\n");
    xml += introspect(path);
    if (factory)
      xml += QStringLiteral("  <node name=\"Object\"/>\n");
    xml += QStringLiteral("</node>\n");
    Send(name, message, message.createReply(xml), kMessageOverhead + TextBytes(xml));
    return true;
  }

  if (!known) {
    Send(name, message,
         message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method or signature")),
         kMessageOverhead);
    return true;
  }
  if (!Admit(message, client))
    return true;

  uint64_t bytes = 0;
  ErrorInfo error;
  const HRESULT hr = Decode(message, call, bytes, error);
  if (Failed(hr)) {
    SendError(name, message, hr, error);
    return true;
  }
  if (m_heldBytes + bytes > m_limits.heldBytes) {
    SendError(name, message, kRetryLater,
              Described(u"the server is holding too many calls; call again later"));
    return true;
  }
  m_heldBytes += bytes;
  ++client.calls;
  Queue(name, call, Pending{message, name, bytes});
  return true;
}

// A release frees what the limits protect, so none of them refuses it: neither the client's share of
// waiting calls or of unread replies, nor what the server holds for all clients (a client that drops
// hundreds of objects at once never reads the answers, and refused releases would keep the objects
// for the program's life). Nor does it take a share of the calls, so a call right behind it is served.
// What bounds the releases is the objects a client may hold: one release for each is all it can send.
void BusTransport::QueueRelease(const QDBusMessage& message, Client& client, BusCall& call) {
  const QString name = message.service();
  if (client.releases >= m_limits.objectsPerClient) {
    SendError(name, message, kQuotaExceeded, Described(u"the client releases more objects than it may hold"));
    return;
  }
  ++client.releases;
  // Nothing of a message whose answer nobody waits for is kept.
  Queue(name, call, Pending{message.isReplyRequired() ? message : QDBusMessage(), name, 0, true});
}

void BusTransport::Queue(const QString& name, BusCall& call, Pending pending) {
  call.handle = m_nextHandle++;
  call.client = name;
  call.bytes = pending.bytes;
  m_pending[call.handle] = std::move(pending);
  m_calls.Push(std::move(call));
}

bool BusTransport::Classify(const QDBusMessage& message, BusCall& call) {
  const QString iface = message.interface();
  const QString member = message.member();
  const QString signature = message.signature();
  if (call.objectId == 0) {
    call.kind = BusCall::Kind::Create;
    return (iface.isEmpty() || iface == QLatin1String(kFactoryInterface)) &&
           member == QLatin1String("CreateObject") && signature == QLatin1String("s");
  }
  if (!iface.isEmpty() && iface != QLatin1String(kObjectInterface))
    return false;
  if (member == QLatin1String("Release") && signature.isEmpty()) {
    call.kind = BusCall::Kind::Release;
  } else if (member == QLatin1String("GetIDsOfNames") && signature == QLatin1String("as")) {
    call.kind = BusCall::Kind::Names;
  } else if (member == QLatin1String("Invoke") && signature == QLatin1String("iua(qv)")) {
    call.kind = BusCall::Kind::Invoke;
  } else {
    return false;
  }
  return true;
}

// A client that has not read what it was sent gets no more until it does: "retry later" (small, so
// that it learns why) instead of running its call.
bool BusTransport::Admit(const QDBusMessage& message, Client& client) {
  const QString name = message.service();
  if (client.Unread() >= m_limits.unreadBytes) {
    StartCheck(name, client);
    SendError(name, message, kRetryLater,
              Described(u"the client has not read its earlier replies; read them and call again"));
    return false;
  }
  if (client.calls >= m_limits.callsPerClient) {
    SendError(name, message, kRetryLater,
              Described(u"too many calls of this client are waiting; call again later"));
    return false;
  }
  return true;
}

HRESULT BusTransport::Decode(const QDBusMessage& message, BusCall& call, uint64_t& bytes,
                             ErrorInfo& error) const {
  const QVariantList in = message.arguments();
  const auto tooLarge = [&](int32_t argIndex) {
    error.argIndex = argIndex;
    error.description = u"the argument is larger than the server accepts (text " +
                        Number(m_limits.textLength) + u" characters, call " + Number(m_limits.callBytes) +
                        u" bytes)";
    return kTooLarge;
  };
  bytes = kMessageOverhead;
  switch (call.kind) {
    case BusCall::Kind::Create: {
      const QString progId = in.at(0).toString();
      if (progId.size() > static_cast<qsizetype>(m_limits.textLength))
        return tooLarge(0);
      bytes += TextBytes(progId);
      call.progId = FromQString(progId);
      return kOk;
    }
    case BusCall::Kind::Release:
    case BusCall::Kind::ClientGone:
      return kOk;
    case BusCall::Kind::Names: {
      const QStringList names = in.at(0).toStringList();
      for (const QString& name : names) {
        bytes += TextBytes(name);
        if (name.size() > static_cast<qsizetype>(m_limits.textLength) || bytes > m_limits.callBytes)
          return tooLarge(0);
      }
      call.names.reserve(static_cast<size_t>(names.size()));
      for (const QString& name : names)
        call.names.push_back(FromQString(name));
      return kOk;
    }
    case BusCall::Kind::Invoke: {
      call.dispid = in.at(0).toInt();
      call.flags = static_cast<uint16_t>(in.at(1).toUInt());
      DecodeBudget budget(m_limits.callBytes, m_limits.textLength);
      BusPathMapper mapper;
      int32_t failed = -1;
      const HRESULT hr =
          DecodeArguments(in.at(2).value<QDBusArgument>(), mapper, budget, call.args, call.byRef, failed);
      if (hr == kTooLarge)
        return tooLarge(failed);
      if (Failed(hr)) {
        error.argIndex = failed;
        error.description = u"argument has no value of its declared type";
        return hr;
      }
      bytes += m_limits.callBytes - budget.left();
      return kOk;
    }
  }
  return kUnexpected;
}

void BusTransport::Answer(const BusAnswer& answer) {
  auto found = m_pending.find(answer.handle);
  if (found == m_pending.end())
    return;
  Pending pending = std::move(found->second);
  m_pending.erase(found);
  m_heldBytes -= pending.bytes;
  auto client = m_clients.find(pending.client);
  if (client == m_clients.end())
    return;  // the client has left the bus; nobody to answer
  if (pending.release)
    --client->second.releases;
  else
    --client->second.calls;
  if (!pending.call.isReplyRequired())
    return;  // nobody waits for the answer
  // Calls it sent before it stopped reading still end here: past its share the client gets no
  // answer at all, at its share no results (failures and answers without data are small).
  const uint64_t unread = client->second.Unread();
  if (unread >= m_limits.unreadBytes) {
    StartCheck(pending.client, client->second);
    if (unread >= 2 * m_limits.unreadBytes)
      return;
    if (Succeeded(answer.hr) && answer.form == BusAnswer::Form::Invoke) {
      SendError(pending.client, pending.call, kQuotaExceeded,
                Described(u"the result is not sent: the client has not read its earlier replies"));
      return;
    }
  }
  if (Failed(answer.hr)) {
    SendError(pending.client, pending.call, answer.hr, answer.error);
    return;
  }
  switch (answer.form) {
    case BusAnswer::Form::Empty:
      Send(pending.client, pending.call, pending.call.createReply(), kMessageOverhead);
      return;
    case BusAnswer::Form::Path:
      Send(pending.client, pending.call,
           pending.call.createReply(QVariant::fromValue(QDBusObjectPath(answer.path))),
           kMessageOverhead + TextBytes(answer.path));
      return;
    case BusAnswer::Form::Ids: {
      const QList<qint32> ids(answer.ids.begin(), answer.ids.end());
      Send(pending.client, pending.call, pending.call.createReply(QVariant::fromValue(ids)),
           kMessageOverhead + 4 * static_cast<uint64_t>(ids.size()));
      return;
    }
    case BusAnswer::Form::Invoke:
      break;
  }
  // A reply larger than the bus carries would get the server dropped from the bus: measure first.
  std::vector<const Variant*> values{&answer.result};
  for (const auto& written : answer.refs)
    values.push_back(&written.second);
  const uint64_t size = EncodedMessageSize(values);
  if (size > m_limits.replyBytes) {
    ErrorInfo error = Described(u"the result is larger than a reply may be");
    if (size != kNoFit)
      error.description += u" (" + Number(size) + u" bytes, limit " + Number(m_limits.replyBytes) + u")";
    SendError(pending.client, pending.call, kQuotaExceeded, error);
    return;
  }
  BusPathMapper mapper;
  WireValue result;
  HRESULT hr = Encode(answer.result, mapper, result);
  WireRefMap refs;
  for (size_t i = 0; Succeeded(hr) && i < answer.refs.size(); ++i) {
    WireValue written;
    hr = Encode(answer.refs[i].second, mapper, written);
    refs.insert(answer.refs[i].first, written);
  }
  if (Failed(hr)) {
    SendError(pending.client, pending.call, hr, Described(u"a result has no form on the bus"));
    return;
  }
  Send(pending.client, pending.call,
       pending.call.createReply({QVariant::fromValue(result), QVariant::fromValue(refs)}), size);
}

void BusTransport::Send(const QString& name, const QDBusMessage& call, const QDBusMessage& reply,
                        uint64_t bytes) {
  if (!call.isReplyRequired())
    return;
  m_connection.send(reply);
  auto found = m_clients.find(name);
  if (found == m_clients.end())
    return;
  Client& client = found->second;
  client.sent += bytes;
  if (client.Unread() >= m_limits.unreadBytes / 2)
    StartCheck(name, client);
}

void BusTransport::SendError(const QString& name, const QDBusMessage& call, HRESULT hr,
                             const ErrorInfo& error) {
  const QString text = FormatAutomationError(hr, error);
  Send(name, call, call.createErrorReply(QLatin1String(kAutomationError), text),
       kMessageOverhead + TextBytes(text));
}

// Asks how much of what was sent the client has not read yet: the bus's statistics tell the bytes
// waiting in its queue for the client; a bus without them is asked nothing, the client is pinged
// instead (its answer comes after it has read everything sent before the ping).
void BusTransport::StartCheck(const QString& name, Client& client) {
  if (client.checking)
    return;
  client.checking = true;
  client.sentAtCheck = client.sent;
  const bool stats = m_statsAvailable;
  QDBusMessage probe =
      stats ? QDBusMessage::createMethodCall(
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus.Debug.Stats"), QStringLiteral("GetConnectionStats"))
            : QDBusMessage::createMethodCall(name, QStringLiteral("/"),
                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                             QStringLiteral("Ping"));
  if (stats)
    probe << name;
  probe.setAutoStartService(false);
  auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(probe), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, name, stats](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            OnChecked(name, stats, done->reply());
          });
}

void BusTransport::OnChecked(const QString& name, bool stats, const QDBusMessage& reply) {
  auto found = m_clients.find(name);
  if (found == m_clients.end())
    return;
  Client& client = found->second;
  client.checking = false;
  if (stats) {
    if (reply.type() == QDBusMessage::ReplyMessage) {
      const QVariantMap values = qdbus_cast<QVariantMap>(reply.arguments().value(0));
      const QVariant outgoing = values.value(QStringLiteral("OutgoingBytes"));
      if (outgoing.isValid()) {
        client.unreadAtCheck = outgoing.toULongLong();
        return;
      }
    } else if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
      return;  // gone; its NameOwnerChanged follows
    }
    m_statsAvailable = false;
    StartCheck(name, client);
    return;
  }
  // Any answer of the client itself, even an error, comes after what it had read before.
  if (reply.type() == QDBusMessage::ReplyMessage ||
      (reply.type() == QDBusMessage::ErrorMessage && reply.service() == name))
    client.unreadAtCheck = 0;
}

BusTransport::Client& BusTransport::ClientOf(const QString& name) {
  auto [found, added] = m_clients.try_emplace(name);
  if (added)
    m_clientCount.store(static_cast<int>(m_clients.size()));
  return found->second;
}

void BusTransport::OnNameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
  if (!newOwner.isEmpty() || !name.startsWith(QLatin1Char(':')))
    return;
  if (m_clients.erase(name) == 0)
    return;
  m_clientCount.store(static_cast<int>(m_clients.size()));
  // After every call of the client, which were queued before its departure was signalled.
  BusCall gone;
  gone.kind = BusCall::Kind::ClientGone;
  gone.client = name;
  m_calls.Push(std::move(gone));
}

}  // namespace automation::bus
