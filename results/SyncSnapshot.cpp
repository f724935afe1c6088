/*
 * Keeps the sync engine's table behind an atomic pointer and the update request behind a mutex.
 * The free functions load the pointer on each call and read copies from the table. When no table
 * is installed, results read as empty.
 */
#include "results/SyncSnapshot.h"

#include <atomic>

namespace results {

UpdateRequest g_updateRequest;

namespace {
// The pointer is atomic so one thread can install the table while another reads it without a lock.
// The table itself stays owned by the caller.
std::atomic<SyncResultTable*> g_table{nullptr};
}  // namespace

void SetSyncResultTable(SyncResultTable* table) {
  g_table.store(table);
}

void ResetSyncResults() {
  // With no table installed there is nothing to reset.
  if (SyncResultTable* table = g_table.load())
    table->Reset();
}

std::u16string GetNewProgramVersion() {
  SyncResultTable* table = g_table.load();
  // With no table this is an empty string, the same as a slot that was never synchronised.
  return table != nullptr ? table->Get(kProgramComponent).newVersion : std::u16string();
}

std::u16string GetCurrentProgramVersion() {
  SyncResultTable* table = g_table.load();
  return table != nullptr ? table->Get(kProgramComponent).currentVersion : std::u16string();
}

void UpdateRequest::Start(std::u16string key, int32_t index) {
  std::lock_guard lock(m_mutex);
  m_state.key = std::move(key);
  m_state.index = index;
  // Each new start clears finished, so Get shows 0 until Finish runs. The lock keeps key, index
  // and flag changing together.
  m_state.finished = 0;
}

void UpdateRequest::Finish() {
  std::lock_guard lock(m_mutex);
  m_state.finished = 1;
}

UpdateRequestState UpdateRequest::Get() const {
  std::lock_guard lock(m_mutex);
  return m_state;
}

}  // namespace results
