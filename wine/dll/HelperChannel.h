#pragma once
// The library's one connection to its helper, for the whole process: the native program
// tarvenix-wine-helper, which lies in the folder above the library's and which the library starts (Wine
// runs a Linux program as a process of its own) with one end of a loopback TCP connection as the
// helper's standard input. Nothing listens for it: the connection is made before the helper starts, and
// the end handed over is the one whose peer is the library's own socket. When the billing program ends,
// however it ends, its end closes and the helper ends with it.
//
// Requests go one at a time; a thread waiting for its answer serves its window messages meanwhile, as
// COM does for an apartment's outgoing call, so that the billing program's windows stay alive while a
// member keeps a window of the program open. Frames go one at a time too, each whole: a release that a
// message served during the writing of a request makes is sent after that request.
#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace bridge {

class HelperChannel {
 public:
  // The process's channel (made on first use, never destroyed: the process's end closes its socket).
  static HelperChannel& Instance();
  // Whether the channel was ever made (the library's unload then closes it).
  static bool Made();

  // Starts the helper when none serves the process (CO_E_SERVER_EXEC_FAILURE when it cannot be
  // started). `generation` names the helper now serving: objects keep it, since a helper that has
  // gone took their server objects with it.
  HRESULT Open(uint32_t& generation);
  // Sends a request frame and reads its reply's body. RPC_E_DISCONNECTED when the helper of
  // `generation` is gone; RPC_E_SERVERCALL_RETRYLATER for a call made on a thread that is itself waiting
  // for an answer (a message it served while waiting called again).
  HRESULT Exchange(uint32_t generation, const std::vector<uint8_t>& frame, std::vector<uint8_t>& reply);
  // Sends a frame that has no reply (a release); nothing when the helper of `generation` is gone. Made
  // while the same thread writes a request (by a message it serves meanwhile), it follows that request.
  void Post(uint32_t generation, std::vector<uint8_t> frame);
  // Closes the connection: the helper ends and its server objects are released.
  void Close();

 private:
  HelperChannel();

  class CallTurn;
  struct Deferred {
    uint32_t generation;
    std::vector<uint8_t> frame;
  };
  HRESULT Start();
  bool WriteFrame(const std::vector<uint8_t>& frame, uint32_t generation);
  bool Send(const std::vector<uint8_t>& frame, uint32_t generation, bool waitForRoom);
  bool ReadFrame(std::vector<uint8_t>& body, DWORD timeoutMs);

  CRITICAL_SECTION m_writeLock;      // frames are written whole; the socket is closed under it
  DWORD m_writer = 0;                // the thread writing a request now (under the lock)
  std::vector<Deferred> m_deferred;  // releases its messages made meanwhile (under the lock)
  HANDLE m_turn;                     // one exchange at a time: a mutex, waited for with messages served
  std::atomic<DWORD> m_turnOwner{0};
  HANDLE m_socketEvent;             // the socket's reads, writes and close
  std::vector<uint8_t> m_received;  // what came and is not yet taken as a frame (the turn's holder's)
  SOCKET m_socket = INVALID_SOCKET;
  uint32_t m_generation = 0;  // of the open socket
  uint32_t m_started = 0;     // helpers started so far
  bool m_winsock = false;
};

}  // namespace bridge
