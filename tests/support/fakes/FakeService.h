#pragma once
// A scriptable service peer on loopback: it accepts connections, reads each 28-byte header and its
// body, decodes the body's tables, records what it received and answers by script per message code.
// It speaks the wire with its own small encoder and decoder (not the program's codec), so the two
// check each other. Broker mode routes by message code to a check side and a sync side.
//
// Scripts can give a status with tables, a raw body, no answer, a reply split byte by byte or at a
// chosen byte, trailing bytes, a header length that differs from the body, or a delayed answer.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tvxtest {

// One table: rows of fields (wire bytes). A table without rows travels as a single 0x01.
using WireTable = std::vector<std::vector<std::string>>;

// The wire body of tables, and back. Decoding is lenient like a reader of the protocol: a body that
// does not start with 0x01 has no tables; an incomplete tail is dropped.
std::string EncodeBody(const std::vector<WireTable>& tables);
std::vector<WireTable> DecodeBody(const std::string& body);

struct ReceivedMessage {
  std::string header;  // the 28 raw bytes
  std::string adminCode;
  std::string msgCode;
  char signedFlag = 'F';
  char envelopedFlag = 'F';
  uint32_t length = 0;
  std::string body;               // as received, or the opened body when a protection opened it
  std::vector<WireTable> tables;  // decoded from the (opened) body
  // Set by a protection (SetProtection) for an enveloped request.
  bool opened = false;        // the envelope opened and its signature verified
  std::string sealedBody;     // the body as it arrived
  std::string signerSubject;  // the request's signer
  std::string sessionKey;     // what the reply is encrypted with
};

// A protection profile of the peer: opens an enveloped request in place (body, tables are then those
// of the opened body). Called on the connection's thread.
class FakeProtection {
 public:
  virtual ~FakeProtection() = default;
  virtual void Open(ReceivedMessage& msg) = 0;
};

struct Reply {
  enum class Split {
    Whole,
    ByteByByte,
    AtByte
  };

  bool answer = true;  // false: read the request and say nothing
  char status = '0';
  std::vector<WireTable> tables;
  std::optional<std::string> rawBody;      // sent instead of the tables' body when set
  std::optional<uint32_t> declaredLength;  // header length when it should differ from the body's
  std::string msgCode;                     // reply message code; empty: the request's
  std::string version = "D1.1";            // header bytes 0-3
  char signedFlag = 'F';
  char envelopedFlag = 'F';
  std::string trailing;  // bytes written right after the body
  Split split = Split::Whole;
  size_t splitAt = 0;  // AtByte: the first write ends before this byte of the whole reply
  int delayMs = 0;     // wait before answering
  // Replaces the body just before sending (a protection profile can envelope it here).
  std::function<std::string(const ReceivedMessage&, std::string body)> transform;

  static Reply Status(char status, std::vector<WireTable> tables = {});
  // Status '1' with one table of one row: [code, text].
  static Reply Failure(const std::string& code, const std::string& text);
  static Reply Silent();
};

// The service's answer to a check "N0100": status '2' with the findings the request carried (its third
// table, the local findings).
Reply EchoedFindings();
// The service's answer to a notice request "N1300" (whose one row is the institution code, the number
// of the last notice shown and the user type): one table of one notice for that institution, numbered
// one after the last one shown (a decimal text of the same width), of the user type asked for, with
// the registration date `regDate` (yyyymmdd), `title` and `content` (wire bytes).
Reply NoticeReply(const ReceivedMessage& request, const std::string& regDate, const std::string& title,
                  const std::string& content);
// Today's local date as yyyymmdd, the registration date of a notice the service publishes today.
std::string TodayYmd();

// The script and the record of one side of the service.
class FakeScript {
 public:
  void On(const std::string& msgCode, Reply reply);
  // Answers `msgCode` with what `make` builds from each request (replaces a fixed reply).
  void OnEach(const std::string& msgCode, std::function<Reply(const ReceivedMessage&)> make);
  // Answers `msgCode` with `reply` when field `column` of the first row of the request's first table
  // is `value` (a request type field). These replies come before those of On and the default; a
  // request that matches none of them falls back to those. OnEach still comes first.
  void OnField(const std::string& msgCode, size_t column, const std::string& value, Reply reply);
  void SetDefault(Reply reply);
  Reply ReplyFor(const ReceivedMessage& msg) const;

  void Record(const ReceivedMessage& msg);
  std::vector<ReceivedMessage> Received() const;
  size_t Count() const;
  // Readers of what was received, each in the order received: the messages of `msgCode`; the code of
  // every message; the first row of the first table of each message of `msgCode` (empty where it has
  // none); and the component and version each version request of a sync run (N0700) asked with, as
  // "component:version" ("?" for a request without them), only those of `component` when one is given.
  std::vector<ReceivedMessage> Received(const std::string& msgCode) const;
  std::vector<std::string> Codes() const;
  std::vector<std::vector<std::string>> FirstRows(const std::string& msgCode) const;
  std::vector<std::string> VersionsAsked(const std::string& component = "") const;
  // Waits (bounded) until at least n messages were received.
  bool WaitForCount(size_t n, int timeoutMs) const;
  // Waits (bounded) until `done` holds for the messages received so far.
  bool WaitUntil(const std::function<bool(const std::vector<ReceivedMessage>&)>& done, int timeoutMs) const;

 private:
  mutable std::mutex m_mu;
  mutable std::condition_variable m_cv;
  std::map<std::string, Reply> m_replies;
  std::map<std::string, std::function<Reply(const ReceivedMessage&)>> m_makers;
  struct FieldReply {
    std::string msgCode;
    size_t column = 0;
    std::string value;
    Reply reply;
  };
  std::vector<FieldReply> m_fieldReplies;  // the last one set for a field value replaces the earlier
  Reply m_default = Reply::Status('0');
  std::vector<ReceivedMessage> m_received;
};

class FakeService {
 public:
  // Message codes that the broker hands to the sync side.
  static bool IsSyncCode(const std::string& msgCode);

  // Listens on 127.0.0.1 at `port` (0: any free port) and answers with its own script.
  explicit FakeService(int port = 0);
  // Broker mode: routes each message to `checkSide` or `syncSide` by its message code. Both scripts
  // must outlive the service.
  FakeService(FakeScript& checkSide, FakeScript& syncSide, int port = 0);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  int Port() const { return m_port; }
  FakeScript& Script() { return m_own; }
  int Connections() const { return m_connections.load(); }
  // Refusing: the port listens no more, so a connect is refused at once (a service that cannot be
  // reached, as opposed to one that answers '3'); then it listens again on the same port.
  void SetRefusing(bool refusing);
  // Bodies longer than this are not read: the connection is closed.
  void SetMaxBodyLength(uint32_t bytes) { m_maxBody = bytes; }
  // Opens enveloped requests with `protection` (not owned; null: they stay as received). Set before
  // the first request.
  void SetProtection(FakeProtection* protection) { m_protection = protection; }

 private:
  void Listen(int port);
  void AcceptLoop();
  void Serve(int fd);
  // Joins the workers whose connections have ended (m_mu held).
  void ReapFinishedLocked();
  FakeScript& Route(const std::string& msgCode);

  FakeScript m_own;
  FakeScript* m_check = nullptr;
  FakeScript* m_sync = nullptr;
  int m_listenFd = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_connections{0};
  std::atomic<uint32_t> m_maxBody{64u << 20};
  std::atomic<FakeProtection*> m_protection{nullptr};
  std::thread m_acceptor;
  std::mutex m_listenMu;  // guards m_listenFd and m_refusing against the acceptor
  std::condition_variable m_listenChanged;
  bool m_refusing = false;
  std::mutex m_mu;
  std::condition_variable m_stopped;  // wakes a delayed answer when the service stops
  std::vector<int> m_clientFds;
  std::vector<std::thread> m_workers;
  std::vector<std::thread::id> m_finished;
};

// A loopback port whose connects neither succeed nor fail: its accept queue is kept full, so the
// kernel drops further connection attempts.
class BlackHole {
 public:
  BlackHole();
  ~BlackHole();
  int Port() const { return m_port; }

 private:
  int m_listenFd = -1;
  int m_port = 0;
  std::vector<int> m_fillers;
};

}  // namespace tvxtest
