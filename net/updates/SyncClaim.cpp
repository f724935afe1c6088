#include "net/updates/SyncClaim.h"

#include <atomic>

namespace net {

namespace {

// 0 while no sync runs, else the id of the claim that holds the flag. Ids are never reused.
std::atomic<uint64_t> g_syncHolder{0};
std::atomic<uint64_t> g_nextClaimId{1};

}  // namespace

SyncClaim& SyncClaim::operator=(SyncClaim&& other) noexcept {
  if (this != &other) {
    Release();
    m_nId = other.m_nId;
    other.m_nId = 0;
  }
  return *this;
}

SyncClaim SyncClaim::TryTake() {
  const uint64_t id = g_nextClaimId.fetch_add(1);
  uint64_t expected = 0;
  if (g_syncHolder.compare_exchange_strong(expected, id))
    return SyncClaim(id);
  return SyncClaim();
}

bool SyncClaim::IsHeld() const {
  return m_nId != 0 && g_syncHolder.load() == m_nId;
}

void SyncClaim::Release() {
  if (m_nId == 0)
    return;
  uint64_t expected = m_nId;
  g_syncHolder.compare_exchange_strong(expected, 0);
  m_nId = 0;
}

bool IsSyncRunning() {
  return g_syncHolder.load() != 0;
}

}  // namespace net
