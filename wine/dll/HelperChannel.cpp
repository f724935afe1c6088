#include "wine/dll/HelperChannel.h"

#include <objbase.h>
#include <ws2tcpip.h>

#include <string>

#include "wine/dll/ModuleState.h"
#include "wine/dll/SectionLock.h"
#include "wine/wire/BridgeWire.h"

namespace bridge {

namespace {

std::atomic<HelperChannel*> g_channel{nullptr};

// How long a starting helper may take to say hello.
constexpr DWORD kHelloTimeoutMs = 60000;
// How often the connection is tried before an unknown peer is taken for someone racing for it.
constexpr int kAcceptTries = 16;

// Waits for `handle`, serving the thread's messages when it is an apartment's (COM's own modal wait);
// on a thread without COM, a plain wait. True when it was signalled within `timeoutMs`.
bool WaitServing(HANDLE handle, DWORD timeoutMs) {
  DWORD index = 0;
  const HRESULT hr = CoWaitForMultipleHandles(0, timeoutMs, 1, &handle, &index);
  if (hr == S_OK)
    return true;
  if (hr == RPC_S_CALLPENDING)
    return false;
  const DWORD plain = WaitForSingleObject(handle, timeoutMs);
  return plain == WAIT_OBJECT_0 || plain == WAIT_ABANDONED;
}

// The path of tarvenix-wine-helper: in the folder above the library's own.
std::wstring HelperPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(ModuleHandle(), path.data(), static_cast<DWORD>(path.size()));
    if (n == 0)
      return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  // A library outside every drive of the prefix (one without Z:, say) is named by Wine "unix\..." (its
  // NT name without the \??\ before it), which a start takes as a path in the current folder; the same
  // file is \\?\unix\....
  const bool drive = path.size() >= 2 && path[1] == L':';
  if (!drive && path.compare(0, 1, L"\\") != 0)
    path.insert(0, L"\\\\?\\");
  for (int i = 0; i < 2; ++i) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
      return {};
    path.resize(slash);
  }
  return path + L"\\tarvenix-wine-helper";
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

SOCKET NewSocket() {
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

// A connected pair on loopback: `ours` and `theirs`, whose peer is `ours`. The listener lives only until
// the pair is made, and a connection from anyone else that came first is closed, never used.
bool ConnectedPair(SOCKET& ours, SOCKET& theirs) {
  ours = theirs = INVALID_SOCKET;
  SOCKET listener = NewSocket();
  if (listener == INVALID_SOCKET)
    return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, kAcceptTries) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    closesocket(listener);
    return false;
  }
  ours = NewSocket();
  sockaddr_in local{};
  length = sizeof local;
  if (ours == INVALID_SOCKET || connect(ours, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(ours, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    closesocket(listener);
    if (ours != INVALID_SOCKET)
      closesocket(ours);
    ours = INVALID_SOCKET;
    return false;
  }
  // Our connection is in the listener's queue now; whoever got there before is turned away.
  for (int i = 0; i < kAcceptTries && theirs == INVALID_SOCKET; ++i) {
    sockaddr_in peer{};
    length = sizeof peer;
    SOCKET accepted = accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
    if (accepted == INVALID_SOCKET)
      break;
    if (length == sizeof peer && SameAddress(peer, local))
      theirs = accepted;
    else
      closesocket(accepted);
  }
  closesocket(listener);
  if (theirs == INVALID_SOCKET) {
    closesocket(ours);
    ours = INVALID_SOCKET;
    return false;
  }
  const BOOL on = TRUE;
  setsockopt(ours, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return true;
}

// Starts the helper with `socket` as its standard input (Wine hands a Linux program the socket itself).
bool StartHelper(SOCKET socket) {
  const std::wstring helper = HelperPath();
  if (helper.empty())
    return false;
  std::wstring commandLine = L"\"" + helper + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = reinterpret_cast<HANDLE>(socket);
  startup.hStdOutput = nullptr;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

// The caller's turn at the connection, waited for with its messages served; a thread that holds the
// turn already (a call made while it waits for an answer) gets none.
class HelperChannel::CallTurn {
 public:
  explicit CallTurn(HelperChannel& channel) : m_channel(channel) {
    const DWORD self = GetCurrentThreadId();
    if (channel.m_turnOwner.load() == self)
      return;
    if (!WaitServing(channel.m_turn, INFINITE))
      return;
    channel.m_turnOwner.store(self);
    m_held = true;
  }
  ~CallTurn() {
    if (!m_held)
      return;
    m_channel.m_turnOwner.store(0);
    ReleaseMutex(m_channel.m_turn);
  }
  CallTurn(const CallTurn&) = delete;
  CallTurn& operator=(const CallTurn&) = delete;
  bool held() const { return m_held; }

 private:
  HelperChannel& m_channel;
  bool m_held = false;
};

HelperChannel::HelperChannel() {
  InitializeCriticalSection(&m_writeLock);
  m_turn = CreateMutexW(nullptr, FALSE, nullptr);
  m_socketEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

HelperChannel& HelperChannel::Instance() {
  HelperChannel* channel = g_channel.load();
  if (channel)
    return *channel;
  auto* made = new HelperChannel;
  if (!g_channel.compare_exchange_strong(channel, made)) {
    // Another thread made it first; this one's handles go with it.
    DeleteCriticalSection(&made->m_writeLock);
    CloseHandle(made->m_turn);
    CloseHandle(made->m_socketEvent);
    delete made;
    return *channel;
  }
  return *made;
}

bool HelperChannel::Made() {
  return g_channel.load() != nullptr;
}

HRESULT HelperChannel::Open(uint32_t& generation) {
  CallTurn turn(*this);
  if (!turn.held())
    return RPC_E_SERVERCALL_RETRYLATER;
  if (m_socket == INVALID_SOCKET) {
    const HRESULT hr = Start();
    if (FAILED(hr))
      return hr;
  }
  generation = m_generation;
  return S_OK;
}

HRESULT HelperChannel::Start() {
  if (!m_winsock) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
      return CO_E_SERVER_EXEC_FAILURE;
    m_winsock = true;
  }
  SOCKET ours, theirs;
  if (!ConnectedPair(ours, theirs))
    return CO_E_SERVER_EXEC_FAILURE;
  const bool started = StartHelper(theirs);
  closesocket(theirs);
  if (!started || WSAEventSelect(ours, m_socketEvent, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    closesocket(ours);
    return CO_E_SERVER_EXEC_FAILURE;
  }
  {
    SectionLock lock(m_writeLock);
    m_socket = ours;
    m_generation = ++m_started;
  }
  m_received.clear();
  std::vector<uint8_t> body;
  Hello hello;
  if (!ReadFrame(body, kHelloTimeoutMs) || !Parse(body.data(), body.size(), hello) || hello.magic != kMagic ||
      hello.version != kProtocolVersion) {
    Close();
    return CO_E_SERVER_EXEC_FAILURE;
  }
  return S_OK;
}

HRESULT HelperChannel::Exchange(uint32_t generation, const std::vector<uint8_t>& frame,
                                std::vector<uint8_t>& reply) {
  CallTurn turn(*this);
  if (!turn.held())
    return RPC_E_SERVERCALL_RETRYLATER;
  if (m_socket == INVALID_SOCKET || generation != m_generation)
    return RPC_E_DISCONNECTED;
  if (!WriteFrame(frame, generation) || !ReadFrame(reply, INFINITE)) {
    Close();
    return RPC_E_DISCONNECTED;
  }
  return S_OK;
}

void HelperChannel::Post(uint32_t generation, std::vector<uint8_t> frame) {
  SectionLock lock(m_writeLock);
  if (m_writer == GetCurrentThreadId()) {
    // Released by a message this thread serves while it writes a request: sent now, the frame would
    // land inside the request's bytes.
    m_deferred.push_back({generation, std::move(frame)});
    return;
  }
  Send(frame, generation, false);
}

void HelperChannel::Close() {
  SectionLock lock(m_writeLock);
  if (m_socket != INVALID_SOCKET) {
    closesocket(m_socket);
    m_socket = INVALID_SOCKET;
  }
}

bool HelperChannel::WriteFrame(const std::vector<uint8_t>& frame, uint32_t generation) {
  SectionLock lock(m_writeLock);
  m_writer = GetCurrentThreadId();
  const bool ok = Send(frame, generation, true);
  m_writer = 0;
  // What the messages served meanwhile released follows, in the order it was released.
  std::vector<Deferred> deferred;
  deferred.swap(m_deferred);
  for (const Deferred& release : deferred)
    Send(release.frame, release.generation, false);
  return ok;
}

bool HelperChannel::Send(const std::vector<uint8_t>& frame, uint32_t generation, bool waitForRoom) {
  size_t done = 0;
  // A frame for the objects of a helper that has gone goes nowhere (a later helper's numbers are others).
  bool ok = m_socket != INVALID_SOCKET && generation == m_generation;
  while (ok && done < frame.size()) {
    const int chunk = static_cast<int>(std::min<size_t>(frame.size() - done, 1 << 20));
    const int n = send(m_socket, reinterpret_cast<const char*>(frame.data() + done), chunk, 0);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
      // The helper is reading; a request waits for room serving messages, a release only briefly.
      if (waitForRoom)
        WaitServing(m_socketEvent, 100);
      else
        Sleep(1);
    } else {
      ok = false;
    }
  }
  return ok;
}

bool HelperChannel::ReadFrame(std::vector<uint8_t>& body, DWORD timeoutMs) {
  // What comes is taken in pieces as large as the socket holds, and a frame from the front of it: an
  // answer costs one wait and one read, most often (each a trip to Wine's server).
  const ULONGLONG deadline = timeoutMs == INFINITE ? 0 : GetTickCount64() + timeoutMs;
  for (;;) {
    if (m_received.size() >= 4) {
      uint8_t header[4];
      std::copy_n(m_received.begin(), 4, header);
      const uint32_t length = FrameLength(header);
      if (length == 0)
        return false;
      if (m_received.size() - 4 >= length) {
        body.assign(m_received.begin() + 4, m_received.begin() + 4 + length);
        m_received.erase(m_received.begin(), m_received.begin() + 4 + length);
        return true;
      }
    }
    // Nothing more has come before the socket says so (a read re-arms its signal while bytes remain).
    DWORD wait = INFINITE;
    if (deadline != 0) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline)
        return false;
      wait = static_cast<DWORD>(deadline - now);
    }
    if (!WaitServing(m_socketEvent, wait))
      continue;
    char piece[1 << 16];
    const int n = recv(m_socket, piece, sizeof piece, 0);
    if (n > 0)
      m_received.insert(m_received.end(), piece, piece + n);
    else if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
      return false;
  }
}

}  // namespace bridge
