#pragma once
// The bus side of the automation server. It lives on the thread that runs the bus connection (the
// one QtDBus keeps for all connections of the process), never on the program's thread, so that
//  - every message received is checked and decoded where it was read, and freed there too (a call
//    that runs, once it is answered): the bus library resumes reading a connection only when a
//    message is freed on that thread, so the program's thread never holds one;
//  - a call over its limits, or from a client that has used up its share, is answered at once
//    without costing the program's thread anything; a release never is (it frees what the limits
//    protect), and it takes no share of the client's calls;
//  - what is sent to each client is counted, and a client that does not read its replies is
//    answered "retry later", then no more, before its unread replies can fill the bus's queue for
//    the server (the bus stops reading from a sender whose messages it holds past its limit, and
//    then no client would be answered).
// Accepted calls go to the program's thread through a CallQueue; their answers come back through
// Answer() and are encoded, checked against the reply limit and sent here.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "automation/dbus/BusCall.h"
#include "automation/dbus/BusLimits.h"

namespace automation::bus {

class CallQueue;

class BusTransport : public QDBusVirtualObject {
  Q_OBJECT
 public:
  BusTransport(QDBusConnection connection, const BusLimits& limits, CallQueue& calls);
  ~BusTransport() override;

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  // Bus thread: sends the answer to a call that went to the program's thread.
  void Answer(const BusAnswer& answer);

  // Any thread: clients this side keeps state for (they are forgotten when they leave the bus).
  int ClientCount() const { return m_clientCount.load(); }

 public Q_SLOTS:
  void OnNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

 private:
  struct Client {
    uint32_t calls = 0;          // received, not yet answered (releases apart)
    uint32_t releases = 0;       // releases received, not yet run
    uint64_t sent = 0;           // encoded bytes of every reply sent to it
    uint64_t sentAtCheck = 0;    // `sent` when the last check of its queue was asked for
    uint64_t unreadAtCheck = 0;  // what that check found not yet read
    bool checking = false;
    uint64_t Unread() const { return unreadAtCheck + (sent - sentAtCheck); }
  };
  struct Pending {
    QDBusMessage call;  // none for a release whose answer nobody waits for
    QString client;
    uint64_t bytes = 0;
    bool release = false;
  };

  bool Classify(const QDBusMessage& message, BusCall& call);
  void QueueRelease(const QDBusMessage& message, Client& client, BusCall& call);
  void Queue(const QString& name, BusCall& call, Pending pending);
  bool Admit(const QDBusMessage& message, Client& client);
  HRESULT Decode(const QDBusMessage& message, BusCall& call, uint64_t& bytes, ErrorInfo& error) const;
  void Send(const QString& name, const QDBusMessage& call, const QDBusMessage& reply, uint64_t bytes);
  void SendError(const QString& name, const QDBusMessage& call, HRESULT hr, const ErrorInfo& error);
  void StartCheck(const QString& name, Client& client);
  void OnChecked(const QString& name, bool stats, const QDBusMessage& reply);
  Client& ClientOf(const QString& name);

  QDBusConnection m_connection;
  const BusLimits m_limits;
  CallQueue& m_calls;
  std::unordered_map<QString, Client> m_clients;
  std::atomic<int> m_clientCount{0};
  std::map<uint64_t, Pending> m_pending;
  uint64_t m_nextHandle = 1;
  uint64_t m_heldBytes = 0;
  bool m_statsAvailable = true;  // the bus answers how much a client has not read yet
};

}  // namespace automation::bus
