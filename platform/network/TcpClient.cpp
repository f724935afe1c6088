#include "platform/network/TcpClient.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/threads/WakeReceiver.h"

namespace plat {

namespace {

struct Endpoint {
  sockaddr_storage address{};
  socklen_t length = 0;
};

std::vector<Endpoint> EndpointsOf(const addrinfo* list, uint16_t port) {
  std::vector<Endpoint> out;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage))
      continue;
    Endpoint e;
    std::memcpy(&e.address, a->ai_addr, a->ai_addrlen);
    e.length = a->ai_addrlen;
    if (a->ai_family == AF_INET)
      reinterpret_cast<sockaddr_in*>(&e.address)->sin_port = htons(port);
    else
      reinterpret_cast<sockaddr_in6*>(&e.address)->sin6_port = htons(port);
    out.push_back(e);
  }
  return out;
}

// The addresses of `host` (AI_NUMERICHOST: only a numeric one, without asking any name service).
std::vector<Endpoint> Resolve(const std::string& host, uint16_t port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0)
    return {};
  std::vector<Endpoint> out = EndpointsOf(list, port);
  freeaddrinfo(list);
  return out;
}

// The numeric address and the port of an end; empty and 0 for an end not known.
void Describe(const Endpoint& end, std::string* text, int* port) {
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (end.length == 0 ||
      getnameinfo(reinterpret_cast<const sockaddr*>(&end.address), end.length, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  if (text)
    *text = host;
  if (port)
    *port = std::atoi(service);
}

// The outcome of a connect on `fd` once it is writable: 0 when it was made, else its error.
int ConnectError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
    return errno;
  return error;
}

// Whether a connection under way has already been made (a poll that does not wait).
bool StandsAlready(int fd) {
  pollfd p{fd, POLLOUT, 0};
  if (::poll(&p, 1, 0) != 1 || (p.revents & (POLLERR | POLLHUP)) != 0 || (p.revents & POLLOUT) == 0)
    return false;
  return ConnectError(fd) == 0;
}

// One name lookup, shared by the client and the lookup's thread. The thread hands its result over
// under the lock, and only while the client still wants it; it then wakes the receiver (a client
// driven by its loop) or the owner waiting on `answered` (a client driven by its owner). The client
// lets go (Close, a new Connect, its end) before the receiver goes, so nothing is ever posted to a
// receiver that is gone, and a wake-up still queued goes with it.
struct Lookup {
  std::mutex mu;
  std::condition_variable answered;
  bool wanted = true;
  bool done = false;
  QObject* receiver = nullptr;
  std::vector<Endpoint> found;
};

std::atomic<int> g_lookupsUnderWay{0};

}  // namespace

struct TcpClient::Impl {
  enum class State {
    Idle,
    Resolving,
    Connecting,
    Connected
  };

  Impl(Sink& s, Driving d) : sink(s), byOwner(d == Driving::ByOwner) {}
  ~Impl();

  void Prepare();
  void Abort();
  void StartLookup(const std::string& host, uint16_t port);
  void OnLookupDone(const std::shared_ptr<Lookup>& done);
  void TryNextEndpoint();
  void DeferFailure(ConnectFailure failure);
  void OnWritable();
  void OnReadable();
  void OnEstablished();
  void Flush();
  void Lost();
  // Turns a notifier (a client driven by its loop has them) on or off, aimed at `socket` when given.
  void Watch(QSocketNotifier* notifier, bool on, int socket = -1);
  void WaitForSocket(int timeoutMs);
  // Runs a sink callback; false when the sink closed, reconnected or destroyed this client meanwhile.
  template <class F>
  bool Call(F&& callback);

  Sink& sink;
  const bool byOwner;
  // ByOwner: a failure that the loop would have delivered a turn later, for the next wait.
  std::optional<ConnectFailure> pendingFailure;
  State state = State::Idle;
  int fd = -1;
  bool reading = true;
  // Moved on by every Connect and abort: an outcome posted for an older attempt is dropped.
  unsigned attempt = 0;
  std::vector<Endpoint> endpoints;
  size_t nextEndpoint = 0;
  bool socketMade = false;
  std::string unsent;
  size_t unsentOffset = 0;
  static constexpr size_t kRunBytes = 64 << 10;
  std::unique_ptr<char[]> inbox;  // what one read takes in
  std::shared_ptr<Lookup> lookup;
  std::unique_ptr<QObject> lookupReceiver;  // wakes this client when `lookup` has its answer
  // Made on the owning thread at the first Connect of a client driven by its loop; they deliver there.
  std::unique_ptr<QObject> context;
  std::unique_ptr<QSocketNotifier> readable;
  std::unique_ptr<QSocketNotifier> writable;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  int calling = 0;  // sink callbacks under way
  // The ends of the connection, from when it stands until it is closed. The peer's is the address it
  // was reached at; this machine's is asked of the kernel only when someone wants it.
  Endpoint peerEnd;
  mutable Endpoint localEnd;
  const Endpoint& LocalEnd() const;
};

const Endpoint& TcpClient::Impl::LocalEnd() const {
  if (localEnd.length == 0 && state == State::Connected) {
    socklen_t length = sizeof localEnd.address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&localEnd.address), &length) == 0)
      localEnd.length = length;
  }
  return localEnd;
}

TcpClient::Impl::~Impl() {
  *alive = false;
  if (calling > 0) {
    // Destroyed from one of its own callbacks: the notifier or posted call that runs it is still on
    // the stack, so the Qt objects go once it has returned.
    if (readable)
      readable.release()->deleteLater();
    if (writable)
      writable.release()->deleteLater();
    if (context) {
      // A failure of an earlier attempt that is still queued must not reach this gone client.
      QCoreApplication::removePostedEvents(context.get(), QEvent::MetaCall);
      context.release()->deleteLater();
    }
  }
}

template <class F>
bool TcpClient::Impl::Call(F&& callback) {
  const std::shared_ptr<bool> token = alive;
  const unsigned before = attempt;
  ++calling;
  callback();
  if (!*token)
    return false;
  --calling;
  return attempt == before;
}

void TcpClient::Impl::Prepare() {
  if (context || byOwner)
    return;
  context = std::make_unique<QObject>();
  readable = std::make_unique<QSocketNotifier>(QSocketNotifier::Read);
  writable = std::make_unique<QSocketNotifier>(QSocketNotifier::Write);
  QObject::connect(readable.get(), &QSocketNotifier::activated, context.get(), [this] { OnReadable(); });
  QObject::connect(writable.get(), &QSocketNotifier::activated, context.get(), [this] { OnWritable(); });
}

void TcpClient::Impl::Abort() {
  ++attempt;
  if (lookup) {
    std::lock_guard<std::mutex> g(lookup->mu);
    lookup->wanted = false;
    lookup->receiver = nullptr;
  }
  lookup.reset();
  lookupReceiver.reset();
  // The notifiers let go of the descriptor before it is closed.
  Watch(readable.get(), false);
  Watch(writable.get(), false);
  pendingFailure.reset();
  if (fd >= 0)
    ::close(fd);
  fd = -1;
  state = State::Idle;
  endpoints.clear();
  nextEndpoint = 0;
  socketMade = false;
  std::string().swap(unsent);
  unsentOffset = 0;
  peerEnd = Endpoint();
  localEnd = Endpoint();
}

void TcpClient::Impl::StartLookup(const std::string& host, uint16_t port) {
  auto job = std::make_shared<Lookup>();
  if (!byOwner) {
    lookupReceiver = std::make_unique<WakeReceiver>(job->mu, [this, job] { OnLookupDone(job); });
    job->receiver = lookupReceiver.get();
  }
  lookup = job;
  state = State::Resolving;
  ++g_lookupsUnderWay;
  try {
    std::thread([job, host, port] {
      std::vector<Endpoint> found = Resolve(host, port, 0);
      {
        std::lock_guard<std::mutex> g(job->mu);
        if (job->wanted) {
          job->found = std::move(found);
          job->done = true;
          if (job->receiver)
            QCoreApplication::postEvent(job->receiver, new QEvent(WakeReceiver::WakeType()));
          job->answered.notify_all();
        }
      }
      --g_lookupsUnderWay;
    }).detach();
  } catch (const std::system_error&) {
    --g_lookupsUnderWay;
    lookup.reset();
    state = State::Idle;
    DeferFailure(ConnectFailure::ConnectFailed);
  }
}

void TcpClient::Impl::OnLookupDone(const std::shared_ptr<Lookup>& done) {
  if (lookup != done)
    return;  // a lookup this client has let go of
  lookup.reset();
  {
    std::lock_guard<std::mutex> g(done->mu);
    endpoints = std::move(done->found);
  }
  nextEndpoint = 0;
  TryNextEndpoint();
}

void TcpClient::Impl::TryNextEndpoint() {
  while (nextEndpoint < endpoints.size()) {
    const Endpoint& e = endpoints[nextEndpoint++];
    const int s = ::socket(e.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
      continue;
    socketMade = true;
    const int started = ::connect(s, reinterpret_cast<const sockaddr*>(&e.address), e.length);
    if (started == 0 || errno == EINPROGRESS || errno == EINTR) {
      fd = s;
      state = State::Connecting;
      // A connection to this machine has usually been made by the time connect returns: it is taken
      // at once rather than a turn of the loop later.
      if (started == 0 || StandsAlready(fd)) {
        OnEstablished();
        return;
      }
      Watch(writable.get(), true, fd);
      return;
    }
    ::close(s);
  }
  const bool noSocket = !endpoints.empty() && !socketMade;
  state = State::Idle;
  DeferFailure(noSocket ? ConnectFailure::CreateFailed : ConnectFailure::ConnectFailed);
}

void TcpClient::Impl::DeferFailure(ConnectFailure failure) {
  if (byOwner) {
    pendingFailure = failure;
    return;
  }
  const unsigned failed = attempt;
  QMetaObject::invokeMethod(
      context.get(),
      [this, failed, failure] {
        if (attempt == failed)
          Call([&] { sink.OnConnectFailed(failure); });
      },
      Qt::QueuedConnection);
}

void TcpClient::Impl::OnWritable() {
  if (state == State::Connecting) {
    if (ConnectError(fd) == 0) {
      OnEstablished();
      return;
    }
    Watch(writable.get(), false);
    ::close(fd);
    fd = -1;
    TryNextEndpoint();
    return;
  }
  if (state == State::Connected)
    Flush();
}

void TcpClient::Impl::OnEstablished() {
  state = State::Connected;
  // Idle until a send leaves bytes over (it may not have watched this socket yet).
  Watch(writable.get(), false, fd);
  peerEnd = endpoints[nextEndpoint - 1];
  endpoints.clear();
  Watch(readable.get(), true, fd);
  Call([this] { sink.OnConnected(); });
}

// Hands the kernel what it takes of the unsent bytes; the notifier stays on while some are left. A
// failed connection is reported (and may end this client).
void TcpClient::Impl::Flush() {
  while (unsentOffset < unsent.size()) {
    const ssize_t n = ::send(fd, unsent.data() + unsentOffset, unsent.size() - unsentOffset, MSG_NOSIGNAL);
    if (n > 0) {
      unsentOffset += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return;
    Lost();
    return;
  }
  unsent.clear();
  unsentOffset = 0;
  Watch(writable.get(), false);
}

void TcpClient::Impl::OnReadable() {
  if (state != State::Connected)
    return;
  // Runs are read into the heap, not the stack: a worker's stack is fresh memory on every exchange,
  // and a large frame there would cost page faults on each one.
  if (!inbox)
    inbox = std::make_unique<char[]>(kRunBytes);
  char* run = inbox.get();
  for (;;) {
    const ssize_t n = ::recv(fd, run, kRunBytes, 0);
    if (n > 0) {
      // Bytes that come after StopReading are read and dropped, so a close still shows.
      if (reading && !Call([&] { sink.OnData(run, static_cast<size_t>(n)); }))
        return;
      if (static_cast<size_t>(n) < kRunBytes)
        return;  // all there was; the notifier comes back for more
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return;
    Lost();  // 0: the peer closed; below 0: the connection failed
    return;
  }
}

void TcpClient::Impl::Watch(QSocketNotifier* notifier, bool on, int socket) {
  if (!notifier)
    return;
  // Off before a new aim and on after it, so that it never watches a socket it was not meant to.
  if (!on)
    notifier->setEnabled(false);
  if (socket >= 0)
    notifier->setSocket(socket);
  if (on)
    notifier->setEnabled(true);
}

void TcpClient::Impl::WaitForSocket(int timeoutMs) {
  pollfd p{fd, 0, 0};
  if (state == State::Connecting)
    p.events = POLLOUT;
  else if (state == State::Connected)
    p.events = static_cast<short>(POLLIN | (unsentOffset < unsent.size() ? POLLOUT : 0));
  if (::poll(&p, p.events != 0 ? 1 : 0, timeoutMs) != 1)
    return;  // the time is out, or a signal came
  if (state == State::Connecting) {
    OnWritable();  // an error shows there as well
  } else if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    OnReadable();  // a lost connection shows there
  } else if ((p.revents & POLLOUT) != 0) {
    Flush();
  }
}

void TcpClient::Impl::Lost() {
  const bool wasConnected = state == State::Connected;
  Abort();
  if (wasConnected)
    Call([this] { sink.OnClosed(); });
}

TcpClient::TcpClient(Sink& sink, Driving driving) : m_d(std::make_unique<Impl>(sink, driving)) {}

TcpClient::~TcpClient() {
  Close();
}

void TcpClient::Connect(const std::string& host, int port) {
  m_d->Abort();
  m_d->Prepare();
  m_d->reading = true;
  if (!IsPort(port)) {
    // A port setting past the range would otherwise reach whatever listens at its low 16 bits.
    m_d->DeferFailure(ConnectFailure::ConnectFailed);
    return;
  }
  const auto p = static_cast<uint16_t>(port);
  m_d->endpoints = Resolve(host, p, AI_NUMERICHOST);
  if (!m_d->endpoints.empty() || host.empty()) {
    m_d->TryNextEndpoint();
    return;
  }
  m_d->StartLookup(host, p);
}

size_t TcpClient::Send(const char* data, size_t length) {
  Impl& d = *m_d;
  if (d.state != Impl::State::Connected)
    return 0;
  size_t offset = 0;
  if (d.unsentOffset == d.unsent.size()) {
    // Nothing waits before these bytes: the kernel gets them now, and only what it does not take yet
    // is kept, to go out when the socket is writable. A failed write is reported from the loop too,
    // never from within Send.
    d.unsent.clear();
    d.unsentOffset = 0;
    while (offset < length) {
      const ssize_t n = ::send(d.fd, data + offset, length - offset, MSG_NOSIGNAL);
      if (n > 0)
        offset += static_cast<size_t>(n);
      else if (!(n < 0 && errno == EINTR))
        break;
    }
    if (offset == length)
      return length;
  }
  d.unsent.append(data + offset, length - offset);
  d.Watch(d.writable.get(), true);
  return length;
}

void TcpClient::WaitAndDispatch(int timeoutMs) {
  Impl& d = *m_d;
  if (!d.byOwner)
    return;
  if (d.pendingFailure) {
    const ConnectFailure failure = *d.pendingFailure;
    d.pendingFailure.reset();
    d.Call([&] { d.sink.OnConnectFailed(failure); });
    return;
  }
  if (d.state == Impl::State::Resolving) {
    const std::shared_ptr<Lookup> job = d.lookup;
    {
      std::unique_lock<std::mutex> lk(job->mu);
      const auto answered = [&] {
        return job->done;
      };
      if (timeoutMs < 0)
        job->answered.wait(lk, answered);
      else if (!job->answered.wait_for(lk, std::chrono::milliseconds(timeoutMs), answered))
        return;
    }
    d.OnLookupDone(job);
    return;
  }
  d.WaitForSocket(timeoutMs < 0 ? -1 : timeoutMs);
}

void TcpClient::StopReading() {
  m_d->reading = false;
}

void TcpClient::Close() {
  m_d->reading = false;
  m_d->Abort();
}

bool TcpClient::IsConnected() const {
  return m_d->state == Impl::State::Connected;
}
std::string TcpClient::LocalAddress() const {
  std::string text;
  Describe(m_d->LocalEnd(), &text, nullptr);
  return text;
}
int TcpClient::LocalPort() const {
  int port = 0;
  Describe(m_d->LocalEnd(), nullptr, &port);
  return port;
}
std::string TcpClient::PeerAddress() const {
  std::string text;
  Describe(m_d->peerEnd, &text, nullptr);
  return text;
}
int TcpClient::PeerPort() const {
  int port = 0;
  Describe(m_d->peerEnd, nullptr, &port);
  return port;
}

int TcpClient::LookupsUnderWay() {
  return g_lookupsUnderWay.load();
}

}  // namespace plat
