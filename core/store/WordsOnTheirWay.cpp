#include "core/store/WordsOnTheirWay.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace core {

namespace {

struct Way {
  std::string key;
  WordsOnTheirWay::Prescription prescription;
  std::shared_ptr<plat::Event> ended;
};

std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}

// A resend hands over one word at a time, so this holds one entry, rarely two (a run given up while
// its last exchange still ends).
std::vector<Way>& Ways() {
  static std::vector<Way> ways;
  return ways;
}

// The events of the exchanges of `prescriptions` that have not ended.
std::vector<std::shared_ptr<plat::Event>> Pending(
    const std::vector<WordsOnTheirWay::Prescription>& prescriptions) {
  std::vector<std::shared_ptr<plat::Event>> pending;
  std::lock_guard lock(Mutex());
  for (const Way& way : Ways()) {
    if (std::find(prescriptions.begin(), prescriptions.end(), way.prescription) != prescriptions.end() &&
        !way.ended->TryWait())
      pending.push_back(way.ended);
  }
  return pending;
}

}  // namespace

std::shared_ptr<plat::Event> WordsOnTheirWay::Begin(const std::string& key,
                                                    const Prescription& prescription) {
  auto ended = std::make_shared<plat::Event>(true);
  std::lock_guard lock(Mutex());
  std::erase_if(Ways(), [&](const Way& way) { return way.key == key; });
  Ways().push_back({key, prescription, ended});
  return ended;
}

void WordsOnTheirWay::Forget(const std::string& key) {
  std::lock_guard lock(Mutex());
  std::erase_if(Ways(), [&](const Way& way) { return way.key == key; });
}

bool WordsOnTheirWay::WaitUntilNoneOf(const std::vector<Prescription>& prescriptions, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (const std::shared_ptr<plat::Event>& ended : Pending(prescriptions)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (ended->Wait(static_cast<int>(std::max<long long>(left.count(), 0))) != plat::WaitResult::Signaled)
      return false;
  }
  return true;
}

}  // namespace core
