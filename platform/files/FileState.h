#pragma once
// What tells one state of a file from another, and when a state read once can be trusted to tell every
// later change of the file, so that what was read in it may be used again.
//
// A file's times are stamped by its file system's clock in that file system's own steps: a fraction of a
// tick on most Linux file systems, whole seconds on ext4 with small inodes and on many network shares, two
// seconds for FAT's modification time, hundredths on exFAT. Two changes within one step leave the same
// times, and a file replaced by a new one can get the inode number its predecessor freed; so a state
// (device, inode, size, times) tells later changes apart only once the file system's clock has moved a
// whole step past its times. The step is not told by the system; it shows in the times themselves (see
// TimeStepNs).
//
// Thread safe. Paths are UTF-8.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace plat {

struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};  // the contents' last change
  timespec changed{};   // the last change of contents, name or attributes

  bool operator==(const FileState& other) const;
};

// Where a reader learns the state of a file and the present time of the clock that stamps file times;
// the system's by default (SystemFileStates). Tests of file systems with coarse times give their own.
class FileStates {
 public:
  virtual ~FileStates() = default;
  // The file's state; nullopt when it is missing or cannot be reached.
  virtual std::optional<FileState> Of(const std::string& path) const;
  // The time a change made now would be stamped with before its file system cuts it to its step: the
  // kernel's coarse real-time clock, which can be up to a tick behind the precise one. (A network share
  // stamps with its server's clock, which is trusted to agree with this one.)
  virtual timespec Now() const;
};

FileStates& SystemFileStates();

// The step of the clock that can have stamped `time`, as its digits show: two seconds for a time without
// a fraction of a second (FAT's modification times come in even seconds, other coarse file systems'
// in whole ones), otherwise the largest power of ten nanoseconds, up to a tenth of a second, that divides
// the fraction (hundredths on exFAT; a nanosecond for a fine clock's times).
int64_t TimeStepNs(const timespec& time);

// Whether any change of the file made after `now` (the file system's clock, as FileStates::Now gave it
// before the file was read) is sure to leave a state other than `state`: the clock has moved at least a
// whole step past both its times, so such a change is stamped later than either.
bool TellsLaterChanges(const FileState& state, const timespec& now);

}  // namespace plat
