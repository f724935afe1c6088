#pragma once
// A named lock that one process of the user holds at a time, the stand-in for a named mutex created
// with initial ownership: an advisory lock (flock) on the file "<name>.lock" in the user's runtime
// folder ($XDG_RUNTIME_DIR/quva, else the user's own folder /tmp/quva-<uid>). The lock belongs to the
// open file, so it is released when the holder releases it or ends, however it ends; two locks of the
// same name exclude each other also inside one process.
#include <string>

namespace plat {

class InstanceLock {
 public:
  enum class Result {
    Acquired,  // this object holds the lock now (also when it held it before)
    Taken,     // another holder has it
    Failed     // the lock file cannot be opened
  };

  explicit InstanceLock(std::string name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // One attempt, never waits.
  Result TryAcquire();
  void Release();
  bool IsHeld() const { return m_fd >= 0; }

  // The lock file of a name; "" when no safe folder for it exists.
  static std::string PathFor(const std::string& name);

 private:
  std::string m_name;
  int m_fd = -1;
};

}  // namespace plat
