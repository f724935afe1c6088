#pragma once
// A named lock that one process of the user holds at a time, the stand-in for a named mutex created
// with initial ownership: an advisory lock (flock) on the file "<name>.lock" in the user's runtime
// folder ($XDG_RUNTIME_DIR/quva, else the user's own folder /tmp/quva-<uid>). The lock belongs to the
// open file, so it is released when the holder releases it or ends, however it ends; two locks of the
// same name exclude each other also inside one process. The holder writes its process id into the
// file, so that one who finds the lock taken can say which process holds it.
#include <sys/types.h>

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
  // The process that holds the lock, as its file says: to be asked after TryAcquire found it Taken (a
  // holder that has ended leaves its id behind). 0 when unknown (the holder has not written it yet).
  pid_t Holder() const;

  // The lock file of a name; "" when no safe folder for it exists.
  static std::string PathFor(const std::string& name);

 private:
  std::string m_name;
  int m_fd = -1;
};

}  // namespace plat
