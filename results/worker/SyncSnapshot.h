#pragma once
// What the result windows' update check reads of the component sync: copies of the program's last
// sync outcome (the sync thread keeps the table, net::g_syncResult, under its own lock) and the update
// request that the windows' worker starts and their completion finishes. Both are shared between
// threads, so every read and write takes a lock and reads hand out copies.
#include <cstdint>
#include <mutex>
#include <string>

namespace results {

// Every component's outcome back to none (status -1, texts empty); before a manual update check and
// before a scheduled sync.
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
  // A check of `key` (component index `index`) starts: finished 0.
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
