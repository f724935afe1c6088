/*
 * Reads a file's identity and times through stat and judges, from the digits of a time, how coarse
 * the clock that stamped it was. A reading is trusted to reveal later changes only once the clock
 * has moved a whole step past both its times.
 */
#include "platform/files/FileState.h"

#include <sys/stat.h>

namespace plat {
namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;

int64_t Ns(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * kNsPerSecond + time.tv_nsec;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the clock, at `now`, has moved a whole step past `time`.
bool StepPast(const timespec& time, const timespec& now) {
  // The step is added, not rounded to: a time of 5 s on a two-second clock is trusted from a `now`
  // of 7 s on.
  return Ns(now) >= Ns(time) + TimeStepNs(time);
}

}  // namespace

bool FileState::operator==(const FileState& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

std::optional<FileState> FileStates::Of(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return std::nullopt;
  return FileState{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

timespec FileStates::Now() const {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

FileStates& SystemFileStates() {
  static FileStates states;
  return states;
}

int64_t TimeStepNs(const timespec& time) {
  if (time.tv_nsec == 0)
    return 2 * kNsPerSecond;
  int64_t step = 1;
  // tv_nsec 120000000 stops at 10 ms because it is no multiple of 100 ms; 500000000 reaches the
  // cap of 100 ms.
  while (step < kNsPerSecond / 10 && time.tv_nsec % (step * 10) == 0)
    step *= 10;
  return step;
}

bool TellsLaterChanges(const FileState& state, const timespec& now) {
  return StepPast(state.modified, now) && StepPast(state.changed, now);
}

}  // namespace plat
