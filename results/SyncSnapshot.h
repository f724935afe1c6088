#pragma once
// What the result windows' update check reads of the component sync: the last outcome per component
// (the sync thread writes it; the windows read copies) and the update request the windows' worker
// starts. Both are shared between threads, so every read and write takes a lock and reads hand out
// copies.
#include <cstdint>
#include <mutex>
#include <string>

namespace results {

// The program's own component index.
inline constexpr int kProgramComponent = 1;

// One component's last sync outcome.
struct SyncOutcome {
  int32_t status = -1;  // -1 none yet; 1000 updated; 1003 update failed; 1004 already the latest
  std::u16string currentVersion;
  std::u16string newVersion;
  std::u16string key;
};

// The table of outcomes per component index 0 to 5, as the sync engine keeps it.
class SyncResultTable {
 public:
  virtual ~SyncResultTable() = default;
  // A copy of one slot; a fresh slot for an index outside the table.
  virtual SyncOutcome Get(int index) const = 0;
  // Every status -1 and every text empty.
  virtual void Reset() = 0;
};

// Installs the sync engine's table (null: none, every slot reads as never synchronised). The caller
// keeps ownership.
void SetSyncResultTable(SyncResultTable* table);

// Every outcome back to none; before a manual update check and before a scheduled sync.
void ResetSyncResults();
// Copies of the program slot's offered and current versions.
std::u16string GetNewProgramVersion();
std::u16string GetCurrentProgramVersion();

// The update request: the component the windows' update check works on and whether it finished.
struct UpdateRequestState {
  std::u16string key;
  int32_t index = 0;
  int32_t finished = 0;
};

class UpdateRequest {
 public:
  // A check of `key` (index `index`) starts: finished 0.
  void Start(std::u16string key, int32_t index);
  // The window's completion: finished 1.
  void Finish();
  UpdateRequestState Get() const;

 private:
  mutable std::mutex m_mutex;
  UpdateRequestState m_state;
};

extern UpdateRequest g_updateRequest;

}  // namespace results
