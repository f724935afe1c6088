/*
 * Runs a scriptable service peer on loopback. An acceptor thread starts one worker per connection,
 * and that worker reads each header and body, decodes the tables, records the message in the
 * script its code routes to and writes that script's reply. FakeScript guards its replies and its
 * record with one mutex and wakes waiters on each record. The destructor stops the acceptor first,
 * then shuts down the client sockets, wakes delayed answers and joins the workers.
 */
#include "tests/support/fakes/FakeService.h"

#include <algorithm>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace tvxtest {

namespace {

constexpr char kBegin = 0x01;
constexpr char kFieldEnd = 0x10;
constexpr size_t kHeaderSize = 28;

// recv may return fewer bytes than asked, so it loops; a closed peer or an error gives false,
// which ends the connection.
bool ReadExactly(int fd, char* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::recv(fd, out + got, n - got, 0);
    if (r <= 0)
      return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// MSG_NOSIGNAL makes writing to a vanished peer return an error instead of raising SIGPIPE, which
// would end the test process.
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w <= 0)
      return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

std::string Fixed(const std::string& text, size_t size) {
  std::string out = text.substr(0, size);
  out.resize(size, ' ');
  return out;
}

// Port 0 lets the kernel choose, and getsockname reports the port bound; SO_REUSEADDR lets
// SetRefusing bind the same port again.
int ListenLoopback(int port, int backlog, int* boundPort) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    throw std::runtime_error("socket failed");
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot listen on the loopback port");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *boundPort = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

// Each non-empty table starts with a three-digit row count and a two-digit column count taken from
// its last row, so one row ["a", "b"] encodes as 0x01 "00102" a 0x10 b 0x10 0x01. A table with no
// rows adds only its closing 0x01.
std::string EncodeBody(const std::vector<WireTable>& tables) {
  std::string out(1, kBegin);
  for (const auto& table : tables) {
    if (!table.empty()) {
      char counts[8];
      std::snprintf(counts, sizeof counts, "%03d%02d", static_cast<int>(table.size()),
                    static_cast<int>(table.back().size()));
      out += counts;
      for (const auto& row : table)
        for (const auto& field : row) {
          out += field;
          out += kFieldEnd;
        }
    }
    out += kBegin;
  }
  return out;
}

std::vector<WireTable> DecodeBody(const std::string& body) {
  std::vector<WireTable> tables;
  if (body.empty() || body[0] != kBegin)
    return tables;
  size_t pos = 1;
  // Each run between two 0x01 bytes is one table; a run shorter than the five count digits, such
  // as an empty table's, gives no rows.
  while (pos < body.size()) {
    const size_t end = body.find(kBegin, pos);
    if (end == std::string::npos)
      break;  // incomplete tail
    const std::string run = body.substr(pos, end - pos);
    pos = end + 1;
    WireTable table;
    if (run.size() >= 5) {
      const int rows = std::atoi(run.substr(0, 3).c_str());
      const int cols = std::atoi(run.substr(3, 2).c_str());
      size_t p = 5;
      for (int r = 0; r < rows; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < cols; ++c) {
          const size_t stop = run.find(kFieldEnd, p);
          // A last field without its 0x10 takes the rest of the run, and later fields come out
          // empty, so each row keeps `cols` fields.
          if (stop == std::string::npos) {
            row.push_back(p < run.size() ? run.substr(p) : std::string());
            p = run.size();
          } else {
            row.push_back(run.substr(p, stop - p));
            p = stop + 1;
          }
        }
        table.push_back(std::move(row));
      }
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

Reply Reply::Status(char status, std::vector<WireTable> tables) {
  Reply r;
  r.status = status;
  r.tables = std::move(tables);
  return r;
}

Reply Reply::Failure(const std::string& code, const std::string& text) {
  return Status('1', {WireTable{{code, text}}});
}

// Serve still records the request, writes nothing and goes on to read the next one.
Reply Reply::Silent() {
  Reply r;
  r.answer = false;
  return r;
}

Reply EchoedFindings() {
  Reply findings = Reply::Status('2');
  // The reply's own encoded body is discarded; a request with fewer than three tables echoes one
  // empty table.
  findings.transform = [](const ReceivedMessage& msg, std::string) {
    return EncodeBody({msg.tables.size() >= 3 ? msg.tables[2] : WireTable()});
  };
  return findings;
}

Reply NoticeReply(const ReceivedMessage& request, const std::string& regDate, const std::string& title,
                  const std::string& content) {
  std::vector<std::string> asked;
  if (!request.tables.empty() && !request.tables[0].empty())
    asked = request.tables[0][0];
  // Missing fields become empty, so a request with no tables gets number zeros-plus-one and user
  // type "U".
  asked.resize(3);
  std::string number = asked[1].empty() ? std::string(11, '0') : asked[1];
  // One more, as decimal text: carry from the last digit on.
  size_t i = number.size();
  // Example: "00000000199" becomes "00000000200", and "999" grows to "1000".
  while (i > 0 && number[i - 1] == '9')
    number[--i] = '0';
  if (i == 0)
    number.insert(number.begin(), '1');
  else
    ++number[i - 1];
  const std::string userType = asked[2].empty() ? "U" : asked[2];
  return Reply::Status('0', {WireTable{{asked[0], number, userType, regDate, title, content}}});
}

std::string TodayYmd() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

// ReplyFor consults makers first, so the maker of this code is dropped to let the fixed reply take
// effect; OnEach drops a fixed reply the same way.
void FakeScript::On(const std::string& msgCode, Reply reply) {
  std::lock_guard<std::mutex> g(m_mu);
  m_makers.erase(msgCode);
  m_replies[msgCode] = std::move(reply);
}

void FakeScript::OnEach(const std::string& msgCode, std::function<Reply(const ReceivedMessage&)> make) {
  std::lock_guard<std::mutex> g(m_mu);
  m_replies.erase(msgCode);
  m_makers[msgCode] = std::move(make);
}

// An entry with the same code, column and value is replaced by appending the new one; ReplyFor
// takes the first match.
void FakeScript::OnField(const std::string& msgCode, size_t column, const std::string& value, Reply reply) {
  std::lock_guard<std::mutex> g(m_mu);
  std::erase_if(m_fieldReplies, [&](const FieldReply& f) {
    return f.msgCode == msgCode && f.column == column && f.value == value;
  });
  m_fieldReplies.push_back({msgCode, column, value, std::move(reply)});
}

void FakeScript::SetDefault(Reply reply) {
  std::lock_guard<std::mutex> g(m_mu);
  m_default = std::move(reply);
}

// The maker is copied and the lock released before it runs, so it can call back into this script
// without deadlock.
Reply FakeScript::ReplyFor(const ReceivedMessage& msg) const {
  std::unique_lock<std::mutex> g(m_mu);
  if (auto maker = m_makers.find(msg.msgCode); maker != m_makers.end()) {
    const auto make = maker->second;
    g.unlock();
    return make(msg);
  }
  for (const FieldReply& f : m_fieldReplies) {
    // Field replies look only at the first row of the first table, so a request without that row
    // skips them.
    if (f.msgCode != msg.msgCode || msg.tables.empty() || msg.tables[0].empty())
      continue;
    const std::vector<std::string>& row = msg.tables[0][0];
    if (f.column < row.size() && row[f.column] == f.value)
      return f.reply;
  }
  auto it = m_replies.find(msg.msgCode);
  return it != m_replies.end() ? it->second : m_default;
}

void FakeScript::Record(const ReceivedMessage& msg) {
  {
    std::lock_guard<std::mutex> g(m_mu);
    m_received.push_back(msg);
  }
  m_cv.notify_all();
}

// A copy taken under the lock; the readers below filter this snapshot.
std::vector<ReceivedMessage> FakeScript::Received() const {
  std::lock_guard<std::mutex> g(m_mu);
  return m_received;
}

size_t FakeScript::Count() const {
  std::lock_guard<std::mutex> g(m_mu);
  return m_received.size();
}

std::vector<ReceivedMessage> FakeScript::Received(const std::string& msgCode) const {
  std::vector<ReceivedMessage> out;
  for (const ReceivedMessage& m : Received()) {
    if (m.msgCode == msgCode)
      out.push_back(m);
  }
  return out;
}

std::vector<std::string> FakeScript::Codes() const {
  std::vector<std::string> out;
  for (const ReceivedMessage& m : Received())
    out.push_back(m.msgCode);
  return out;
}

std::vector<std::vector<std::string>> FakeScript::FirstRows(const std::string& msgCode) const {
  std::vector<std::vector<std::string>> out;
  for (const ReceivedMessage& m : Received(msgCode))
    out.push_back(m.tables.empty() || m.tables[0].empty() ? std::vector<std::string>() : m.tables[0][0]);
  return out;
}

// Columns 2 and 3 hold the component and the version, so C and 7 there give "C:7"; a short row
// counts only without a filter.
std::vector<std::string> FakeScript::VersionsAsked(const std::string& component) const {
  std::vector<std::string> out;
  for (const std::vector<std::string>& row : FirstRows("N0700")) {
    if (row.size() < 4) {
      if (component.empty())
        out.push_back("?");
    } else if (component.empty() || row[2] == component) {
      out.push_back(row[2] + ":" + row[3]);
    }
  }
  return out;
}

bool FakeScript::WaitForCount(size_t n, int timeoutMs) const {
  return WaitUntil([n](const std::vector<ReceivedMessage>& received) { return received.size() >= n; },
                   timeoutMs);
}

// `done` runs with m_mu held, so it must not call this script's locking methods; false means the
// timeout passed first.
bool FakeScript::WaitUntil(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                           int timeoutMs) const {
  std::unique_lock<std::mutex> lk(m_mu);
  return m_cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return done(m_received); });
}

bool FakeService::IsSyncCode(const std::string& msgCode) {
  return msgCode == "N0700" || msgCode == "N0800";
}

FakeService::FakeService(int port) {
  Listen(port);
}

FakeService::FakeService(FakeScript& checkSide, FakeScript& syncSide, int port)
    : m_check(&checkSide), m_sync(&syncSide) {
  Listen(port);
}

void FakeService::Listen(int port) {
  m_listenFd = ListenLoopback(port, 16, &m_port);
  m_acceptor = std::thread([this] { AcceptLoop(); });
}

// Listening again binds a new socket to the saved port and wakes the acceptor, which waits on
// m_listenChanged for it.
void FakeService::SetRefusing(bool refusing) {
  std::lock_guard<std::mutex> g(m_listenMu);
  if (refusing == m_refusing || m_stopping)
    return;
  m_refusing = refusing;
  if (refusing) {
    // Nothing listens from now on; the acceptor closes the socket once its accept returns.
    ::shutdown(m_listenFd, SHUT_RDWR);
  } else {
    int port = 0;
    m_listenFd = ListenLoopback(m_port, 16, &port);
  }
  m_listenChanged.notify_all();
}

// m_stopping is set under m_listenMu so the acceptor sees it, and the shutdown wakes a blocked
// accept4, so the join can finish before the close.
FakeService::~FakeService() {
  {
    std::lock_guard<std::mutex> g(m_listenMu);
    m_stopping = true;
    if (m_listenFd >= 0)
      ::shutdown(m_listenFd, SHUT_RDWR);
    m_listenChanged.notify_all();
  }
  m_acceptor.join();
  if (m_listenFd >= 0)
    ::close(m_listenFd);
  // Shutting down the client sockets ends each worker's recv. The workers are joined without m_mu,
  // which each worker takes as it ends, and they leave their descriptors in m_clientFds to be
  // closed last.
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> g(m_mu);
    for (int fd : m_clientFds)
      ::shutdown(fd, SHUT_RDWR);
    workers.swap(m_workers);
  }
  m_stopped.notify_all();
  for (auto& t : workers)
    t.join();
  for (int fd : m_clientFds)
    ::close(fd);
}

FakeScript& FakeService::Route(const std::string& msgCode) {
  if (!m_check)
    return m_own;
  return IsSyncCode(msgCode) ? *m_sync : *m_check;
}

void FakeService::AcceptLoop() {
  for (;;) {
    // The socket is read under the lock on each pass, because SetRefusing may have replaced it.
    int listenFd = -1;
    {
      std::lock_guard<std::mutex> g(m_listenMu);
      listenFd = m_listenFd;
    }
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (m_stopping)
        return;
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      // A failure on the current socket while not refusing means the listener is broken, so the
      // loop ends.
      std::unique_lock<std::mutex> g(m_listenMu);
      if (listenFd == m_listenFd && !m_refusing)
        return;
      // Refused since: the old socket goes, and the loop waits for the port to listen again.
      ::close(listenFd);
      // This is cleared only if no new socket replaced it; if listening resumed already, the wait
      // returns at once.
      if (listenFd == m_listenFd)
        m_listenFd = -1;
      m_listenChanged.wait(g, [this] { return m_listenFd >= 0 || m_stopping; });
      if (m_stopping)
        return;
      continue;
    }
    // Disables Nagle's delay so that each write, including the byte-by-byte ones, goes out at
    // once.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Under m_mu, the destructor either finds this socket in m_clientFds or this loop sees
    // m_stopping.
    std::lock_guard<std::mutex> g(m_mu);
    if (m_stopping) {
      ::close(fd);
      return;
    }
    ++m_connections;
    // A thread cannot join itself, so ended workers are joined here, on the next connection.
    ReapFinishedLocked();
    m_clientFds.push_back(fd);
    m_workers.emplace_back([this, fd] {
      Serve(fd);
      // A connection the peer ended is closed at once, so a long run of short connections (a
      // benchmark) holds neither descriptors nor threads.
      std::lock_guard<std::mutex> lock(m_mu);
      if (m_stopping)
        return;  // the destructor closes what is left
      // Erasing the descriptor keeps the destructor from closing it twice, and the recorded id
      // lets the next accept join this thread.
      m_clientFds.erase(std::find(m_clientFds.begin(), m_clientFds.end(), fd));
      ::close(fd);
      m_finished.push_back(std::this_thread::get_id());
    });
  }
}

void FakeService::ReapFinishedLocked() {
  for (const std::thread::id id : m_finished) {
    auto it = std::find_if(m_workers.begin(), m_workers.end(),
                           [id](const std::thread& t) { return t.get_id() == id; });
    if (it != m_workers.end()) {
      it->join();  // it has left Serve; only its last statements remain
      m_workers.erase(it);
    }
  }
  m_finished.clear();
}

void FakeService::Serve(int fd) {
  for (;;) {
    ReceivedMessage msg;
    msg.header.resize(kHeaderSize);
    if (!ReadExactly(fd, msg.header.data(), kHeaderSize))
      return;
    // Bytes 6-13 hold the admin code, 14-18 the message code, 21-22 the flags and 24-27 the
    // big-endian body length, so 00 00 01 02 gives 258.
    const auto* h = reinterpret_cast<const unsigned char*>(msg.header.data());
    msg.adminCode = msg.header.substr(6, 8);
    msg.msgCode = msg.header.substr(14, 5);
    msg.signedFlag = msg.header[21];
    msg.envelopedFlag = msg.header[22];
    msg.length = (uint32_t{h[24]} << 24) | (uint32_t{h[25]} << 16) | (uint32_t{h[26]} << 8) | h[27];
    if (msg.length > m_maxBody)
      return;
    msg.body.resize(msg.length);
    if (msg.length > 0 && !ReadExactly(fd, msg.body.data(), msg.length))
      return;
    // An enveloped request that has no protection, or that the protection could not open, is
    // recorded with no tables.
    if (msg.envelopedFlag != 'T') {
      msg.tables = DecodeBody(msg.body);
    } else if (FakeProtection* protection = m_protection.load()) {
      msg.sealedBody = msg.body;
      protection->Open(msg);
      if (msg.opened)
        msg.tables = DecodeBody(msg.body);
    }

    // The request is recorded before its reply is chosen, so WaitForCount sees Silent or delayed
    // requests too.
    FakeScript& script = Route(msg.msgCode);
    script.Record(msg);
    Reply reply = script.ReplyFor(msg);
    if (!reply.answer)
      continue;
    if (reply.delayMs > 0) {
      // The wait is on m_stopped, so the destructor can cut the delay short, and the connection
      // then ends without an answer.
      std::unique_lock<std::mutex> lk(m_mu);
      if (m_stopped.wait_for(lk, std::chrono::milliseconds(reply.delayMs),
                             [this] { return m_stopping.load(); }))
        return;
    }

    std::string body = reply.rawBody ? *reply.rawBody : EncodeBody(reply.tables);
    if (reply.transform)
      body = reply.transform(msg, std::move(body));
    // The length is that of the transformed body unless declaredLength is set, and `trailing` is
    // never counted.
    const uint32_t length = reply.declaredLength ? *reply.declaredLength : static_cast<uint32_t>(body.size());
    // The fields add up to 28 bytes: a 4-byte version, '0', status, an 8-byte admin code, a 5-byte
    // code, "00", two flags, 'F' and a 4-byte length.
    std::string out = Fixed(reply.version, 4);
    out += '0';
    out += reply.status;
    out += Fixed(msg.adminCode, 8);
    out += Fixed(reply.msgCode.empty() ? msg.msgCode : reply.msgCode, 5);
    out += "00";
    out += reply.signedFlag;
    out += reply.envelopedFlag;
    out += 'F';
    out += static_cast<char>(length >> 24);
    out += static_cast<char>(length >> 16);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(length);
    out += body;
    out += reply.trailing;

    bool ok = true;
    switch (reply.split) {
      case Reply::Split::Whole:
        ok = WriteAll(fd, out.data(), out.size());
        break;
      case Reply::Split::ByteByByte:
        for (size_t i = 0; ok && i < out.size(); ++i)
          ok = WriteAll(fd, out.data() + i, 1);
        break;
      case Reply::Split::AtByte: {
        // splitAt is clamped, so 10 sends bytes 0-9 and then the rest, and a value past the end
        // sends everything at once.
        const size_t at = std::min(reply.splitAt, out.size());
        ok = WriteAll(fd, out.data(), at) && WriteAll(fd, out.data() + at, out.size() - at);
        break;
      }
    }
    if (!ok)
      return;
  }
}

BlackHole::BlackHole() {
  m_listenFd = ListenLoopback(0, 0, &m_port);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(m_port));
  // Never accepted: these fill the accept queue, after which new SYNs are dropped.
  for (int i = 0; i < 3; ++i) {
    // Non-blocking, so each connect returns at once while its handshake lands in the never-drained
    // accept queue.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
      break;
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    m_fillers.push_back(fd);
  }
}

BlackHole::~BlackHole() {
  for (int fd : m_fillers)
    ::close(fd);
  ::close(m_listenFd);
}

}  // namespace tvxtest
