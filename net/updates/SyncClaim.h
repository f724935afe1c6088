#pragma once
// The process-wide sync-running flag, held as a claim. Every starter of a component sync (the main
// frame's sync run, the scheduler, the tray, the history window, a result window's update check) takes
// the claim before it starts anything and refuses while another holds it. Taking is one
// compare-exchange, so two starters can never both win; releasing clears the flag only while this
// claim is the one that holds it, so a holder that gives up late (a completion after its time-out, a
// window that ends after a failure) can never clear the flag that a newer run has taken since.
//
// A SyncClaim is the holder's token: it is released by Release() or by its destruction, by whoever owns
// the token at that moment (the thread that took it or the one it was handed to). Building or showing
// a window never touches the flag; only a start takes it.
//   net::SyncClaim claim = net::SyncClaim::TryTake();
//   if (!claim.IsHeld()) return 12007;   // another sync or update is running
//   ... keep `claim` for the whole run; let it go when the run ends, however it ends.
#include <cstdint>

namespace net {

class SyncClaim {
 public:
  // A token that holds nothing.
  SyncClaim() = default;
  ~SyncClaim() { Release(); }
  SyncClaim(SyncClaim&& other) noexcept : m_nId(other.m_nId) { other.m_nId = 0; }
  SyncClaim& operator=(SyncClaim&& other) noexcept;
  SyncClaim(const SyncClaim&) = delete;
  SyncClaim& operator=(const SyncClaim&) = delete;

  // Takes the flag when it is free; the token holds nothing when another claim has it.
  static SyncClaim TryTake();

  // True while this token holds the flag.
  bool IsHeld() const;
  // Clears the flag when this token holds it; nothing otherwise. The token then holds nothing.
  void Release();

 private:
  explicit SyncClaim(uint64_t id) : m_nId(id) {}
  uint64_t m_nId = 0;
};

// True while any claim holds the flag (a sync or an update check runs).
bool IsSyncRunning();

}  // namespace net
