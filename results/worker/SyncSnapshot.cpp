/*
 * Thin accessors over the sync thread's result table, plus a mutex-guarded record of the current
 * update request. Every read returns a copy, so callers never hold a reference into shared state.
 */
#include "results/worker/SyncSnapshot.h"

#include "core/settings/DurCfg.h"
#include "net/updates/DbThread.h"

namespace results {

// One process-wide instance, shared by the result windows' worker and their completion.
UpdateRequest g_updateRequest;

void ResetSyncResults() {
  net::g_syncResult.Reset();
}

std::u16string GetNewProgramVersion() {
  return net::g_syncResult.Get(core::CDurCfg::kProgram).newVersion;
}

std::u16string GetCurrentProgramVersion() {
  return net::g_syncResult.Get(core::CDurCfg::kProgram).currentVersion;
}

void UpdateRequest::Start(std::u16string key, int32_t index) {
  std::lock_guard lock(m_mutex);
  m_state.key = std::move(key);
  m_state.index = index;
  // A new start always clears finished, even if the previous request never finished.
  m_state.finished = 0;
}

void UpdateRequest::Finish() {
  std::lock_guard lock(m_mutex);
  m_state.finished = 1;
}

UpdateRequestState UpdateRequest::Get() const {
  std::lock_guard lock(m_mutex);
  // Returns a copy taken under the lock, so key, index and finished are read together.
  return m_state;
}

}  // namespace results
